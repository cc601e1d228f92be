#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "snapshot_test_support.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/snapshot_store.h"

namespace telvix::ui {
namespace {

using namespace testing;

struct Format {
    const char* title;
    const char* button;
};

const Format kFormats[] = {
    {"Export JSON", "exportJSONBtn"},
    {"Export CSV", "exportCSVBtn"},
    {"Export HTML", "exportHTMLBtn"},
};

const QByteArray kOldContents("old contents\n");

// A tmpfs of its own in a temporary folder, unmounted with the object.
class Tmpfs {
public:
    explicit Tmpfs(const char* options) {
        if (::mount("tmpfs", m_dir.path().toLocal8Bit().constData(), "tmpfs", 0, options) != 0) {
            m_error = std::strerror(errno);
        }
    }
    ~Tmpfs() {
        if (m_error.empty()) {
            ::umount2(m_dir.path().toLocal8Bit().constData(), MNT_DETACH);
        }
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    // Empty once mounted, else why the mount failed.
    const std::string& error() const { return m_error; }
    QString path(const QString& name) const { return m_dir.filePath(name); }
    bool makeReadOnly() const {
        return ::mount(nullptr, m_dir.path().toLocal8Bit().constData(), nullptr,
                       MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

private:
    QTemporaryDir m_dir;
    std::string m_error;
};

QString systemMessage(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class ExportFaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(good.isValid());
        for (const Format& format : kFormats) {
            w.find<QPushButton>(format.button)->setEnabled(true);
        }
        // Large enough to overflow a small device in every format.
        setProfileText(w.ctx, std::string(200 * 1024, 'p'));
        setSample(w.ctx, sampleAt(0s));
        ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
        selectSnapshotRow(w, 0);
    }

    QFileDialog* openSaveDialog(const Format& format) {
        w.find<QPushButton>(format.button)->click();
        return waitForVisible<QFileDialog>(w.widget.get());
    }

    // The error dialog names the file and the real cause, not a generic one.
    void expectReported(const Format& format, const QString& target, const QString& cause) {
        const ShownMessage message = takeMessage(w.widget.get());
        EXPECT_EQ(message.icon, QMessageBox::Critical);
        EXPECT_EQ(message.title, QString::fromLatin1(format.title));
        const QString prefix = QStringLiteral("Could not write \"%1\": ").arg(target);
        EXPECT_TRUE(message.text.startsWith(prefix)) << message.text.toStdString();
        EXPECT_TRUE(message.text.mid(prefix.size()).contains(cause)) << message.text.toStdString();
    }

    // The failure left the window able to export: the same export to a good folder works.
    void expectNextExportWorks(const Format& format) {
        const QString extension = QString::fromLatin1(format.title).section(u' ', 1).toLower();
        const QString target = good.filePath(QStringLiteral("next.") + extension);
        acceptSave(openSaveDialog(format), target);
        EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
        EXPECT_GT(fileBytes(target).size(), 200 * 1024);
    }

    BuiltWindow w;
    QTemporaryDir good;
};

TEST_F(ExportFaultsTest, ReadOnlyFolder) {
    const Tmpfs device("size=1m");
    if (!device.error().empty()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << device.error();
    }
    const QString existing = device.path(QStringLiteral("kept.json"));
    writeFile(existing, kOldContents);
    ASSERT_TRUE(device.makeReadOnly()) << std::strerror(errno);

    const struct {
        QString target;
        QString cause;
    } cases[] = {
        {existing, QStringLiteral("not writable")},
        {device.path(QStringLiteral("new.json")), systemMessage(EROFS)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        acceptSave(openSaveDialog(kFormats[0]), c.target);
        expectReported(kFormats[0], c.target, c.cause);
        expectNextExportWorks(kFormats[0]);
    }
    EXPECT_EQ(fileBytes(existing), kOldContents);
    EXPECT_EQ(QDir(device.path({})).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.json")});
}

TEST_F(ExportFaultsTest, FolderRemovedWhileTheDialogIsOpen) {
    const QString folder = good.filePath(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/out.json");

    QFileDialog* dialog = openSaveDialog(kFormats[0]);
    ASSERT_TRUE(dialog);
    dialog->setDirectory(folder);
    waitUntil([&] { return dialog->directory().absolutePath() == folder; });
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Gives the dialog's folder watcher its chance to notice.
    waitUntil([] { return false; }, 200);
    acceptSave(dialog, QStringLiteral("out.json"));

    expectReported(kFormats[0], target, systemMessage(ENOENT));
    EXPECT_FALSE(QFileInfo::exists(folder));
    EXPECT_TRUE(QDir(good.path()).isEmpty());
    expectNextExportWorks(kFormats[0]);
}

TEST_F(ExportFaultsTest, FullDevice) {
    const Tmpfs device("size=64k");
    if (!device.error().empty()) {
        GTEST_SKIP() << "cannot mount a tmpfs here: " << device.error();
    }
    // An extension of its own, so the dialog adds none and every format aims at this file.
    const QString existing = device.path(QStringLiteral("kept.out"));
    writeFile(existing, kOldContents);

    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.title);
        acceptSave(openSaveDialog(format), existing);
        expectReported(format, existing, systemMessage(ENOSPC));
        EXPECT_EQ(fileBytes(existing), kOldContents);
        // No partial temporary file is left to hold the space.
        EXPECT_EQ(QDir(device.path({})).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("kept.out")});
        expectNextExportWorks(format);
    }
}

// A device chosen through a link is written into, as any chosen file; it is not replaced.
TEST_F(ExportFaultsTest, LinkToAFullDevice) {
    // A node of our own like /dev/full, so the system's is never at stake.
    const QByteArray node = good.filePath(QStringLiteral("full")).toLocal8Bit();
    if (::mknod(node.constData(), S_IFCHR | 0666, makedev(1, 7)) != 0) {
        GTEST_SKIP() << "cannot make a device node here: " << std::strerror(errno);
    }
    const QString link = good.filePath(QStringLiteral("link.json"));
    ASSERT_TRUE(QFile::link(QString::fromLocal8Bit(node), link));

    acceptSave(openSaveDialog(kFormats[0]), link);

    expectReported(kFormats[0], link, systemMessage(ENOSPC));
    struct stat info {};
    ASSERT_EQ(::stat(node.constData(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    expectNextExportWorks(kFormats[0]);
}

// Targets that are not files: each answers without waiting for another program, the window
// stays, and a pipe that closes under the export is a reported write error rather than the end
// of the program.
TEST_F(ExportFaultsTest, SpecialTargetsAnswerWithoutWaitingForAReader) {
    // Typed without an extension: the save dialog must not turn them into new files.
    const QString fifo = good.filePath(QStringLiteral("pipe"));
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0) << std::strerror(errno);

    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
    std::thread reader([readEnd = ends[0]] {
        char first[10];
        for (std::size_t got = 0; got < sizeof first;) {
            const ssize_t n = ::read(readEnd, first + got, sizeof first - got);
            if (n <= 0) {
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        ::close(readEnd);
    });
    // The pipe has no name of its own; the export reaches it as this process's open descriptor.
    const QString closingPipe = good.filePath(QStringLiteral("reader.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self/fd/%1").arg(ends[1]), closingPipe));

    const QString socketPath = good.filePath(QStringLiteral("socket"));
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketBytes = socketPath.toLocal8Bit();
    ASSERT_LT(static_cast<std::size_t>(socketBytes.size()), sizeof address.sun_path);
    std::memcpy(address.sun_path, socketBytes.constData(),
                static_cast<std::size_t>(socketBytes.size()));
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0)
        << std::strerror(errno);
    ASSERT_EQ(::listen(listener, 1), 0);

    const QString null = good.filePath(QStringLiteral("null.json"));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/null"), null));
    const QString devNull = QStringLiteral("/dev/null");

    const struct {
        QString target;
        QString cause;  // empty: written without a message
    } cases[] = {
        {fifo, QStringLiteral("it is a named pipe")},
        {closingPipe, systemMessage(EPIPE)},
        {socketPath, QStringLiteral("it is a socket")},
        {null, {}},
        {devNull, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target.toStdString());
        // An open that waited for a reader would still be waiting when the save gives up.
        acceptSave(openSaveDialog(kFormats[0]), c.target);
        EXPECT_TRUE(exportsFinished(w.widget.get()));
        if (c.cause.isEmpty()) {
            EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
        } else {
            expectReported(kFormats[0], c.target, c.cause);
        }
        expectNextExportWorks(kFormats[0]);
    }
    struct stat info {};
    ASSERT_EQ(::stat(fifo.toLocal8Bit().constData(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode));
    for (const QString& added :
         {fifo + QStringLiteral(".json"), socketPath + QStringLiteral(".json"),
          devNull + QStringLiteral(".json")}) {
        EXPECT_FALSE(QFileInfo::exists(added)) << added.toStdString();
        QFile::remove(added);
    }
    // The last writer gone, a reader still waiting sees the end and the join cannot hang.
    ::close(ends[1]);
    reader.join();
    ::close(listener);
}

}  // namespace
}  // namespace telvix::ui
