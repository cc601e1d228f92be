/*
 * Checks which typed texts let one sample process through the filter, by running a table of inputs
 * against its name, user, command line and PID.
 */
#include "process/process_filter.h"

#include <gtest/gtest.h>

namespace telvix::process {
namespace {

TEST(ProcessFilter, MatchesNameCommandLineUserOrThePidsLeadingDigits) {
    Process p;
    p.key.pid = 4321;
    p.name = "Web Content";
    p.user = "Jürgen";
    p.commandLine = "/usr/lib/firefox-esr/firefox-esr -contentproc 17";
    struct Case {
        const char* typed;
        bool matches;
    };
    // Outer blanks are dropped but inner ones count, so "web  content" fails. "43" begins 4321,
    // while "321" starts too late and "43210" runs past it.
    const Case cases[] = {
        {"", true},
        {"   ", true},
        {"web", true},
        {"WEB CONTENT", true},
        {"contentproc", true},
        {"jürgen", true},
        {"JÜRGEN", true},
        {"43", true},
        {"4321", true},
        {"  4321 ", true},
        {"321", false},
        {"43210", false},
        {"chrome", false},
        {"web  content", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(ProcessFilter(c.typed).matches(p), c.matches);
    }
}

}  // namespace
}  // namespace telvix::process
