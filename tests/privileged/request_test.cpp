#include "privileged/request.h"

#include <gtest/gtest.h>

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
        if (isPrivileged(command)) {
            everyPrivilegedRow.push_back(&command);
        }
    }
    const Request requests[] = {
        ProfileRequest{everyPrivilegedRow},
        SignalRequest{{1234, 5678}, process::Signal::Terminate},
        SignalRequest{{99, 0}, process::Signal::Kill},
        NiceRequest{{1234, 18446744073709551615u}, 19},
        NiceRequest{{2, 3}, -20},
    };
    for (const Request& request : requests) {
        const Args args = requestArguments(request);
        SCOPED_TRACE(args.at(0) + " " + args.at(1));
        const auto back = parseRequest(args);
        ASSERT_TRUE(back) << back.error();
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

TEST(Request, RowNamesAreUniqueAndFitATag) {
    std::set<std::string_view> names;
    for (const auto& command : profile::commandTable()) {
        EXPECT_TRUE(names.insert(command.name).second) << command.name;
        EXPECT_TRUE(validTag(command.name)) << command.name;
    }
}

}  // namespace
}  // namespace telvix::privileged
