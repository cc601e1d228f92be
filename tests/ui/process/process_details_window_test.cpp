/*
 * Opens the details window on a real sleep process and compares what it shows with what the test
 * knows about that process. ChildWithFiles starts the child with two descriptors of fixed numbers,
 * so their rows can be found and their targets foretold. The test finds the child through
 * ProcessReader, waits for the window's first reading and checks files, mappings and fields. It
 * then ends the child and waits for a further reading, which has to report the end and leave the
 * last rows in place.
 */
#include "ui/process/process_details_window.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QLabel>
#include <QTreeWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "../gui_test_support.h"
#include "process/process_reader.h"

namespace telvix::ui {
namespace {

using testing::find;
using testing::waitUntil;

// A sleeping child that holds a known file as descriptor 7 and the read end of a pipe as 9.
class ChildWithFiles {
public:
    // When the pipe or the spawn fails, m_pid is -1, which the test checks before it goes on.
    ChildWithFiles() {
        m_file = std::filesystem::temp_directory_path() /
                 ("telvix-details-" + std::to_string(::getpid()) + ".txt");
        // The temporary stream closes at the end of the statement, so the file exists with its
        // content before the child opens it; O_RDONLY alone would not create it.
        std::ofstream(m_file) << "known\n";
        if (::pipe(m_pipe) != 0) {
            return;
        }
        // These actions run in the child, so descriptors 7 and 9 of the test program itself are
        // left alone.
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 7, m_file.c_str(), O_RDONLY, 0);
        posix_spawn_file_actions_adddup2(&actions, m_pipe[0], 9);
        // argv takes pointers to non-const characters, which string literals do not give; hence
        // the arrays.
        char name[] = "sleep";
        char seconds[] = "300";
        char* argv[] = {name, seconds, nullptr};
        if (::posix_spawn(&m_pid, "/bin/sleep", &actions, nullptr, argv, environ) != 0) {
            // After a failed spawn the PID variable may hold anything, and end() must not signal a
            // stranger.
            m_pid = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ChildWithFiles() {
        // The child goes first, while its file and pipe still exist; after an earlier end() this
        // call does nothing.
        end();
        ::close(m_pipe[0]);
        ::close(m_pipe[1]);
        std::filesystem::remove(m_file);
    }
    ChildWithFiles(const ChildWithFiles&) = delete;
    ChildWithFiles& operator=(const ChildWithFiles&) = delete;

    // Waiting for the killed child removes it from /proc; without that it would stay there as a
    // zombie and not count as gone.
    void end() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            // Once collected, the number may be given to another process, so it is forgotten and a
            // second call is harmless.
            m_pid = -1;
        }
    }
    pid_t pid() const { return m_pid; }
    const std::filesystem::path& file() const { return m_file; }
    // The pipe's inode, as the kernel names it: "pipe:[123]".
    std::string pipeName() const {
        // readlink() does not terminate its result, so the string is built from the returned
        // length. The test's own end of the pipe serves, because the child's descriptor 9 is a
        // duplicate of it and has the same inode.
        char target[64] = {};
        const auto n = ::readlink(("/proc/self/fd/" + std::to_string(m_pipe[0])).c_str(), target,
                                  sizeof target - 1);
        return n > 0 ? std::string(target, static_cast<std::size_t>(n)) : std::string();
    }

private:
    std::filesystem::path m_file;
    int m_pipe[2] = {-1, -1};
    pid_t m_pid = -1;
};

// Position n in the result is row n of the tree, so an indexOf() here gives a row number for the
// other columns too.
QStringList column(QTreeWidget* tree, int column) {
    QStringList values;
    for (int row = 0; row < tree->topLevelItemCount(); ++row) {
        values << tree->topLevelItem(row)->text(column);
    }
    return values;
}

TEST(ProcessDetailsWindow, ShowsAChildsFilesAndMappingsAndSaysWhenItEnds) {
    testing::testApp();
    ChildWithFiles child;
    ASSERT_GT(child.pid(), 0);
    process::ProcessReader reader;
    std::optional<process::Process> listed;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& p : reader.read()) {
            // The PID alone is not enough: until a spawned child has started its new program, the
            // kernel shows it under its parent's name.
            if (p.key.pid == child.pid() && p.name == "sleep") {
                listed = p;
            }
        }
        return listed.has_value();
    }));
    auto window = std::make_unique<ProcessDetailsWindow>("/proc", *listed);
    // The unique_ptr owns the window; deleting itself on close would lead to a second deletion.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->show();
    // The tables have nothing to compare before the first reading has arrived.
    ASSERT_TRUE(waitUntil([&] { return window->readings() >= 1; }));

    auto* files = find<QTreeWidget>(window.get(), "procDetailsFiles");
    const auto descriptors = column(files, 0);
    const auto targets = column(files, 1);
    const auto fileRow = descriptors.indexOf(QStringLiteral("7"));
    ASSERT_GE(fileRow, 0) << targets.join(QStringLiteral(", ")).toStdString();
    EXPECT_EQ(targets[fileRow], QString::fromStdString(child.file().string()));
    const auto pipeRow = descriptors.indexOf(QStringLiteral("9"));
    ASSERT_GE(pipeRow, 0);
    const auto pipe = child.pipeName();  // "pipe:[123]"
    // For "pipe:[123]", 10 characters long, this takes 10 - 7 = 3 characters from position 6:
    // "123", so the row must say "Pipe 123".
    EXPECT_EQ(targets[pipeRow],
              QStringLiteral("Pipe ") + QString::fromStdString(pipe.substr(6, pipe.size() - 7)));

    // The program's own file is among the largest mappings, with some of it resident.
    auto* maps = find<QTreeWidget>(window.get(), "procDetailsMaps");
    // /bin/sleep may be reached through symbolic links, while the kernel names the resolved file.
    const auto executable =
        QString::fromStdString(std::filesystem::canonical("/bin/sleep").string());
    const auto mapRow = column(maps, 0).indexOf(executable);
    ASSERT_GE(mapRow, 0) << column(maps, 0).join(QStringLiteral(", ")).toStdString();
    EXPECT_NE(maps->topLevelItem(mapRow)->text(1), QStringLiteral("0 B"));
    EXPECT_EQ(find<QLabel>(window.get(), "procDetail Executable")->text(), executable);
    // The nearest parent is this test program, which is compared by the start of its name.
    EXPECT_TRUE(find<QLabel>(window.get(), "procDetail Parents")
                    ->text()
                    .startsWith(QStringLiteral("telvix_ui_")));
    EXPECT_EQ(find<QLabel>(window.get(), "procDetail State")->text(), QStringLiteral("Sleeping"));

    child.end();
    // Counted after the child is gone, so readings that had already arrived cannot satisfy the
    // wait.
    const int before = window->readings();
    ASSERT_TRUE(waitUntil([&] { return window->readings() > before; }, 5000));
    auto* status = find<QLabel>(window.get(), "procDetailsStatus");
    // The PID comes from the earlier listing, as child.pid() is -1 by now.
    EXPECT_EQ(status->text(), QStringLiteral("sleep (") + QString::number(listed->key.pid) +
                                  QStringLiteral(") has ended."));
    // What it showed last stays.
    EXPECT_GE(column(files, 0).indexOf(QStringLiteral("7")), 0);
}

}  // namespace
}  // namespace telvix::ui
