#include "output/file_sink.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace telvix::output {
namespace {

namespace fs = std::filesystem;

std::string contentOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class CreateNewFile : public ::testing::Test {
protected:
    void SetUp() override {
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
        std::ofstream(other) << "old";
        const fs::path at = m_dir / "taken";
        c.plant(at, other, nowhere);
        errno = 0;
        const common::UniqueFd fd = createNewFile(at);
        EXPECT_FALSE(fd);
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(contentOf(other), "old");
        EXPECT_FALSE(fs::exists(nowhere));
        if (!fs::is_symlink(at)) {
            EXPECT_EQ(contentOf(at), "old");
        }
        fs::remove(at);
    }
}

TEST_F(CreateNewFile, MakesAnEmptyFileAsANewFileWouldBe) {
    const mode_t mask = ::umask(022);
    const fs::path at = m_dir / "new";
    const common::UniqueFd fd = createNewFile(at);
    ::umask(mask);
    ASSERT_TRUE(fd);
    EXPECT_EQ(::write(fd.get(), "abc", 3), 3);
    char back[3] = {};
    EXPECT_EQ(::pread(fd.get(), back, sizeof back, 0), 3) << "readable too";
    struct stat info {};
    ASSERT_EQ(::fstat(fd.get(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(contentOf(at), "abc");
}

}  // namespace
}  // namespace telvix::output
