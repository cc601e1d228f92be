/*
 * Holds parseRequest and requestArguments to being each other's inverse. Known argument lists are
 * read into typed requests, requests are written out and read back, and randomly edited lists must
 * be refused or written back unchanged. Profile rows are pointers to entries of commandTable, so
 * comparing them compares which entry was chosen, in order. The last test checks the table's
 * names, on which finding a row by name depends.
 */
#include "privileged/request.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "privileged/answer.h"

namespace telvix::privileged {
namespace {

using Args = std::vector<std::string>;

TEST(Request, ReadsTheFixedRequests) {
    const auto profileRows = parseRequest(Args{"profile", "dmidecode-bios", "uname"});
    ASSERT_TRUE(profileRows) << profileRows.error();
    const auto& rows = std::get<ProfileRequest>(*profileRows).rows;
    ASSERT_EQ(rows.size(), 2u);
    // The list carries just the row's name; the program and its arguments come from the table.
    // Here "dmidecode-bios" becomes dmidecode with "-t bios".
    EXPECT_EQ(rows[0]->program, "dmidecode");
    EXPECT_EQ(rows[0]->args, (std::vector<std::string>{"-t", "bios"}));
    EXPECT_EQ(rows[1]->program, "uname");

    const auto signal = parseRequest(Args{"process", "signal", "4321", "98765", "KILL"});
    ASSERT_TRUE(signal) << signal.error();
    EXPECT_EQ(std::get<SignalRequest>(*signal).key, (process::ProcessKey{4321, 98765}));
    EXPECT_EQ(std::get<SignalRequest>(*signal).signal, process::Signal::Kill);

    const auto nice = parseRequest(Args{"process", "nice", "7", "0", "-20"});
    ASSERT_TRUE(nice) << nice.error();
    EXPECT_EQ(std::get<NiceRequest>(*nice).nice, -20);
}

TEST(Request, ArgumentsReadBackAsTheSameRequest) {
    std::vector<const profile::Command*> everyPrivilegedRow;
    for (const auto& command : profile::commandTable()) {
        // Picks the rows from the table itself, so a privileged row added later is covered without
        // a change here.
        if (isPrivileged(command)) {
            everyPrivilegedRow.push_back(&command);
        }
    }
    // The values include the ends of their ranges: start times 0 and 18446744073709551615, the
    // largest 64-bit number, and nice values -20 and 19, the limits on Linux.
    const Request requests[] = {
        ProfileRequest{everyPrivilegedRow},
        SignalRequest{{1234, 5678}, process::Signal::Terminate},
        SignalRequest{{99, 0}, process::Signal::Kill},
        SignalRequest{{99, 0}, process::Signal::Stop},
        SignalRequest{{99, 0}, process::Signal::Continue},
        NiceRequest{{1234, 18446744073709551615u}, 19},
        NiceRequest{{2, 3}, -20},
    };
    for (const Request& request : requests) {
        const Args args = requestArguments(request);
        SCOPED_TRACE(args.at(0) + " " + args.at(1));
        const auto back = parseRequest(args);
        ASSERT_TRUE(back) << back.error();
        // Has to stop the test on a mismatch, since the std::get calls below would throw on a
        // request of another type.
        ASSERT_EQ(back->index(), request.index());
        if (const auto* p = std::get_if<ProfileRequest>(&request)) {
            EXPECT_EQ(std::get<ProfileRequest>(*back).rows, p->rows);
        } else if (const auto* s = std::get_if<SignalRequest>(&request)) {
            EXPECT_EQ(std::get<SignalRequest>(*back).key, s->key);
            EXPECT_EQ(std::get<SignalRequest>(*back).signal, s->signal);
        } else {
            EXPECT_EQ(std::get<NiceRequest>(*back).key, std::get<NiceRequest>(request).key);
            EXPECT_EQ(std::get<NiceRequest>(*back).nice, std::get<NiceRequest>(request).nice);
        }
    }
}

// Whatever is accepted has one spelling only: the one the client writes. Mutations of good
// requests, byte by byte, are either refused or read as exactly what was written.
TEST(Request, AnAcceptedRequestHasOneSpelling) {
    const Args seeds[] = {
        {"profile", "uname", "dmidecode-bios"},
        {"process", "signal", "4321", "98765", "TERM"},
        {"process", "nice", "7", "0", "-20"},
    };
    constexpr std::string_view bytes = "0123456789-+ \t\nabcdefgKILTERMx/.\0";
    // The seed is constant and the standard defines the engine's sequence, so a failing round
    // fails again on the next run.
    std::mt19937 random(25);
    for (int round = 0; round < 20000; ++round) {
        Args args = seeds[random() % std::size(seeds)];
        for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
            std::string& arg = args[random() % args.size()];
            // The position may be one past the end: for "TERM" it is 0 to 4. At 4 an insertion
            // appends, while erasing and replacing leave the argument as it is.
            const std::size_t at = arg.empty() ? 0 : random() % (arg.size() + 1);
            const char byte = bytes[random() % bytes.size()];
            switch (random() % 3) {
                case 0:
                    arg.insert(at, 1, byte);
                    break;
                case 1:
                    if (at < arg.size()) {
                        arg.erase(at, 1);
                    }
                    break;
                default:
                    if (at < arg.size()) {
                        arg[at] = byte;
                    }
            }
        }
        const auto request = parseRequest(args);
        // A refusal is a valid outcome and needs no check. If "07" were accepted as PID 7, it
        // would be written back as "7" and fail the comparison.
        if (request) {
            EXPECT_EQ(requestArguments(*request), args);
        }
    }
}

TEST(Request, RowNamesAreUniqueAndFitATag) {
    // insert reports false in second for a name that is already in the set, which is how a
    // duplicate shows.
    std::set<std::string_view> names;
    for (const auto& command : profile::commandTable()) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        EXPECT_TRUE(validTag(command.name)) << command.name;
    }
}

}  // namespace
}  // namespace telvix::privileged
