/*
 * Checks on a real file system that a new file is created without touching what already has its
 * name, and that a refused save reports the reason in the expected words. The tests work in a
 * temporary folder made before each of them and removed after it. The creation tests look at the
 * descriptor, errno and what is left on disk. The save test runs a table of targets and document
 * writers through one call and compares the message it returns.
 */
#include "output/file_sink.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stop_token>
#include <string>

namespace telvix::output {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, so an empty result does not tell a
// missing file from an empty one.
std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CreateNewFile : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's real name over the X characters, so it needs a buffer it may
        // change.
        std::string pattern = fs::temp_directory_path() / "telvix-output-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_dir = pattern;
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path m_dir;
};

// A temporary file that opened what was there would write into another save's file, or
// through a planted link into any file the user may write.
TEST_F(CreateNewFile, LeavesWhateverIsThereAlone) {
    const fs::path other = m_dir / "other";
    const fs::path nowhere = m_dir / "nowhere";
    const struct {
        const char* name;
        // Takes all three paths, though a case needs at most two, so that lambdas without captures
        // fit one pointer type.
        void (*plant)(const fs::path& at, const fs::path& other, const fs::path& nowhere);
    } cases[] = {
        {"a file",
         [](const fs::path& at, const fs::path&, const fs::path&) { std::ofstream(at) << "old"; }},
        {"a link to a file", [](const fs::path& at, const fs::path& other,
                                const fs::path&) { fs::create_symlink(other, at); }},
        {"a link to nowhere", [](const fs::path& at, const fs::path&,
                                 const fs::path& nowhere) { fs::create_symlink(nowhere, at); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written anew for each case, so damage done in one would not show up as a failure of the
        // next.
        std::ofstream(other) << "old";
        const fs::path at = m_dir / "taken";
        c.plant(at, other, nowhere);
        // Cleared so that the EEXIST checked below cannot be left over from an earlier call.
        errno = 0;
        const common::UniqueFd fd = createNewFile(at);
        EXPECT_FALSE(fd);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(contentOf(other), "old");
        // An open that creates its file without insisting on a new one would follow the dangling
        // link and make this file.
        EXPECT_FALSE(fs::exists(nowhere));
        if (!fs::is_symlink(at)) {
            EXPECT_EQ(contentOf(at), "old");
        }
        // Removes the link itself and not its target, which frees the name for the next case.
        fs::remove(at);
    }
}

TEST_F(CreateNewFile, MakesAnEmptyFileAsANewFileWouldBe) {
    // The umask belongs to the whole process and decides the mode: 0666 without 022 is 0644. It is
    // put back right after the call, before an assertion can leave the test.
    const mode_t mask = ::umask(022);
    const fs::path at = m_dir / "new";
    const common::UniqueFd fd = createNewFile(at);
    ::umask(mask);
    ASSERT_TRUE(fd);
    EXPECT_EQ(::write(fd.get(), "abc", 3), 3);
    char back[3] = {};
    // pread takes its own offset, as the write has moved the file position to 3.
    EXPECT_EQ(::pread(fd.get(), back, sizeof back, 0), 3) << "readable too";
    struct stat info {};
    ASSERT_EQ(::fstat(fd.get(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(contentOf(at), "abc");
}

// No text means success here. The word "refused" is expected nowhere below, so a save that passed
// it on in place of the system's reason would fail the test.
std::optional<common::Error> writeAbc(snapshot::ByteSink& out) {
    return out.write("abc") ? std::nullopt : std::optional(common::Error{"refused"});
}

// What a refused save says is shown to the user as it is: the system's words for what the
// system refused, the document's own error as the document gave it.
TEST_F(CreateNewFile, ASaveSaysWhyItWasRefused) {
    const fs::path fifo = m_dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const fs::path socket = m_dir / "socket";
    const common::UniqueFd listening(::socket(AF_UNIX, SOCK_STREAM, 0));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // One byte less than the field is copied, so the zeroed address keeps its terminating NUL.
    socket.string().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(::bind(listening.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address),
              0);
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    // The reading end stays open during the saves, so the pipe is a working target and is refused
    // for not being a regular file.
    const common::UniqueFd reading(ends[0]), writing(ends[1]);
    // An open pipe has no name of its own: it is written into, unless only files are wanted.
    const std::string openPipe = "/proc/self/fd/" + std::to_string(ends[1]);
    std::stop_source stopped;
    // Stopped before the save begins, so the cancelled case does not depend on timing.
    stopped.request_stop();
    const DocumentWriter failing = [](snapshot::ByteSink&) {
        return std::optional(common::Error{"the document's own words"});
    };
    const struct {
        const char* name;
        std::string path;
        DocumentWriter write;
        SaveControl control;
        std::string said;
    } cases[] = {
        {"named pipe",
         fifo,
         writeAbc,
         {},
         "it is a named pipe (FIFO), not a file; writing would wait for another program to read "
         "it"},
        {"socket", socket, writeAbc, {}, "it is a socket, not a file"},
        {"folder", m_dir, writeAbc, {}, std::strerror(EISDIR)},
        {"missing folder", m_dir / "none" / "file", writeAbc, {}, std::strerror(ENOENT)},
        {"open pipe, files only",
         openPipe,
         writeAbc,
         {.stop = {}, .progress = {}, .regularFileOnly = true},
         "it is not a regular file"},
        {"document's error", m_dir / "new", failing, {}, "the document's own words"},
        {"cancelled",
         m_dir / "new",
         writeAbc,
         {.stop = stopped.get_token(), .progress = {}, .regularFileOnly = false},
         "the export was cancelled"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto failure = saveDocument(c.path, c.write, c.control);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->message, c.said);
    }
    // Two cases aim at this name, the failing document and the cancelled save; neither may leave a
    // file there.
    EXPECT_FALSE(fs::exists(m_dir / "new"));
}

}  // namespace
}  // namespace telvix::output
