/*
 * Checks which folders a program name is looked up in and which file wins. The first test gives
 * searchFolders a PATH text and extra folders directly; the others start programs through
 * Runner::tryRun under a changed PATH. The scripts echo the name of their folder, so the row
 * itself tells which copy was run.
 */
#include "profile/tool_path.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "profile/runner.h"
#include "script_folder.h"

namespace telvix::profile {
namespace {

class ToolPathTest : public testing::ScriptFolderTest {};

// Empty and relative entries are dropped, a trailing slash is removed, and a repeated folder keeps
// its first place. In the second case the last "/usr/sbin/" equals the first entry, so neither it
// nor the extra "/usr/sbin" is added again.
TEST(SearchFolders, AbsoluteEntriesOfPathThenTheExtraOnesEachOnce) {
    const std::vector<std::string> sbin{"/usr/local/sbin", "/usr/sbin", "/sbin"};
    const struct {
        std::string path;
        std::vector<std::string> expected;
    } cases[] = {
        {"/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games",
         {"/usr/local/bin", "/usr/bin", "/bin", "/usr/local/games", "/usr/games", "/usr/local/sbin",
          "/usr/sbin", "/sbin"}},
        {"/usr/sbin::.:bin:./x:/usr/bin/:/usr/sbin/:",
         {"/usr/sbin", "/usr/bin", "/usr/local/sbin", "/sbin"}},
        {"", sbin},
        {"/:/", {"/", "/usr/local/sbin", "/usr/sbin", "/sbin"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(searchFolders(c.path, sbin), c.expected) << c.path;
    }
}

// sbin stands in for /usr/sbin, work for the working directory; PATH is set per case. A file
// we may not run and a folder of the tool's name do not end the search.
TEST_F(ToolPathTest, ToolLookup) {
    // bin/telvix-dir is a folder with a tool's name, which a search by name alone would take for
    // the tool.
    for (const std::string folder : {"bin/telvix-dir", "sbin", "work/rel"}) {
        std::filesystem::create_directories(file(folder));
    }
    script("bin/telvix-both", "echo bin");
    script("sbin/telvix-both", "echo sbin");
    script("sbin/telvix-admin", "echo sbin");
    script("bin/telvix-plain", "echo plain", 0644);
    script("sbin/telvix-plain", "echo sbin");
    script("sbin/telvix-dir", "echo sbin");
    // Found only if an empty or relative PATH entry is followed from the working directory.
    script("work/telvix-planted", "echo planted");
    script("work/rel/telvix-planted", "echo planted");
    const std::string bin = file("bin");
    const std::string missing =
        "x: ERROR: cannot start \"telvix-planted\": not found in the search path";
    const struct {
        std::string path;
        std::string program;
        std::string expected;
    } cases[] = {
        {"/usr/bin:/bin", "telvix-admin", "sbin"},
        {bin + ":/usr/bin", "telvix-both", "bin"},
        {"/usr/bin:/bin", "telvix-both", "sbin"},
        {bin, "telvix-plain", "sbin"},
        {bin, "telvix-dir", "sbin"},
        {"", "telvix-planted", missing},
        {"/usr/bin::/bin", "telvix-planted", missing},
        {"/usr/bin:", "telvix-planted", missing},
        {".:/usr/bin", "telvix-planted", missing},
        {"./:/usr/bin", "telvix-planted", missing},
        {"rel:/usr/bin", "telvix-planted", missing},
    };
    // The member is initialised before the constructor's body changes directory, so it holds the
    // old one. The destructor goes back before TearDown removes the folder.
    const struct InWork {
        explicit InWork(const std::string& work) { std::filesystem::current_path(work); }
        ~InWork() { std::filesystem::current_path(before); }
        std::filesystem::path before = std::filesystem::current_path();
    } inWork(file("work"));
    Runner runner;
    // Replaces the system's own folders, so the search after PATH ends in the test's sbin.
    runner.SystemFolders = {file("sbin")};
    for (const auto& c : cases) {
        ::setenv("PATH", c.path.c_str(), 1);
        EXPECT_EQ(runner.tryRun("x", c.program, {}), c.expected) << c.path;
    }
}

// nologin is part of every Debian system, in /usr/sbin only, and harmless to run.
TEST_F(ToolPathTest, FindsToolsInUsrSbinWithAUserPath) {
    // With a copy on the user's PATH, the test would pass without the extra folders.
    if (!std::filesystem::exists("/usr/sbin/nologin") ||
        std::filesystem::exists("/usr/bin/nologin") || std::filesystem::exists("/bin/nologin")) {
        GTEST_SKIP() << "needs nologin in /usr/sbin and not in /usr/bin";
    }
    ::setenv("PATH", "/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games", 1);
    const std::string row = Runner().tryRun("nologin", "nologin", {});
    // nologin prints a message first, so just the end of the row is compared. An exit status shows
    // that the program was found and started.
    EXPECT_TRUE(row.ends_with("nologin: ERROR: exit status 1")) << row;
}

}  // namespace
}  // namespace telvix::profile
