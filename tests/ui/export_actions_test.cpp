/*
 * Exercises the three export buttons of the window from the click to the finished file. The tests
 * put snapshots into the store, choose one, click, answer the save dialog, then check the bytes on
 * disk, the file's permissions and links, or the message box that appears instead. Expected JSON
 * and CSV come from the snapshot writers themselves, run on a copy of the store, so the tests pin
 * down what the export adds around them: selection, file names, replacement and error reports.
 */
#include "ui/export/export_actions.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <functional>
#include <iostream>
#include <iterator>
#include <limits>
#include <memory>
#include <string_view>

#include "snapshot/writers.h"
#include "snapshot_test_support.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/snapshot_store.h"

namespace telvix::ui {
namespace {

using namespace testing;

struct Format {
    const char* title;
    const char* extension;
    const char* button;
};

// The order matters: tests that need a single format take JSON as kFormats[0] and CSV as
// kFormats[1].
const Format kFormats[] = {
    {"Export JSON", "json", "exportJSONBtn"},
    {"Export CSV", "csv", "exportCSVBtn"},
    {"Export HTML", "html", "exportHTMLBtn"},
};

// The middle list row names store position 1, captured at 0 s.
constexpr const char* kSelectedStamp = "20240309_111112";

class ExportActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // A click on a disabled button does nothing, and one test clicks while the store is still
        // empty.
        for (const Format& format : kFormats) {
            w.find<QPushButton>(format.button)->setEnabled(true);
        }
    }

    // Stores the captures out of time order, 60 s, 0 s, 120 s, so that store order and
    // oldest-first order differ and position 1 holds the oldest.
    void captureThree() {
        for (const auto after : {60s, 0s, 120s}) {
            setSample(w.ctx, sampleAt(after));
            ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
        }
    }

    void selectMiddleRow() { selectSnapshotRow(w, 1); }

    // Returns with the dialog still open; the caller has to accept or reject it.
    QFileDialog* clickAndWaitForSaveDialog(const Format& format) {
        w.find<QPushButton>(format.button)->click();
        return waitForVisible<QFileDialog>(w.widget.get());
    }

    // For JSON and CSV: any other format would fall into the CSV branch. HTML is checked by
    // fragments instead.
    std::string expectedDocument(const Format& format) {
        StringSink sink;
        const auto snaps = snapshotsCopy(w.ctx);
        if (format.extension == std::string_view("json")) {
            snapshot::writeSnapshotsJSON(sink, snaps);
        } else {
            snapshot::writeSnapshotsCSV(sink, snaps);
        }
        return sink.text;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    BuiltWindow w;
    QTemporaryDir dir;
};

TEST_F(ExportActionsTest, EmptyStoreHasNothingToExport) {
    {
        std::lock_guard lock(w.ctx.store.snapsMu);
        // Index 0 looks like a selection, so the message has to come from the empty store and not
        // from a missing selection.
        w.ctx.store.selectedSnapIndex = 0;
    }
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.title);
        w.find<QPushButton>(format.button)->click();
        const ShownMessage message = takeMessage(w.widget.get());
        EXPECT_EQ(message.title, QString::fromLatin1(format.title));
        EXPECT_EQ(message.text, QStringLiteral("No snapshots to export."));
        EXPECT_EQ(message.icon, QMessageBox::Information);
        EXPECT_TRUE(noneVisible<QFileDialog>(w.widget.get()));
    }
}

TEST_F(ExportActionsTest, ExportNeedsASelectionInsideTheStore) {
    captureThree();
    for (const Format& format : kFormats) {
        // Three snapshots have positions 0 to 2; -1 lies below them and 3 is the first past the
        // end.
        for (const long index : {-1L, 3L}) {
            SCOPED_TRACE(::testing::Message() << format.title << " index " << index);
            {
                std::lock_guard lock(w.ctx.store.snapsMu);
                w.ctx.store.selectedSnapIndex = index;
            }
            w.find<QPushButton>(format.button)->click();
            const ShownMessage message = takeMessage(w.widget.get());
            EXPECT_EQ(message.title, QString::fromLatin1(format.title));
            EXPECT_EQ(message.text, QStringLiteral("No snapshot selected."));
            EXPECT_TRUE(noneVisible<QFileDialog>(w.widget.get()));
        }
    }
}

TEST_F(ExportActionsTest, CancelWritesNothingAndSaysNothing) {
    captureThree();
    selectMiddleRow();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.title);
        QFileDialog* dialog = clickAndWaitForSaveDialog(format);
        ASSERT_TRUE(dialog);
        EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
        dialog->reject();
        EXPECT_TRUE(waitUntil([&] { return noneVisible<QFileDialog>(w.widget.get()); }));
        EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
    }
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(ExportActionsTest, ConfirmedExportWritesTheWholeListOldestFirst) {
    // A new file requested with mode 0666 ends up as 0666 & ~027 = 0640, the value checked below.
    // The mask belongs to the whole process, so it is put back after the loop.
    const mode_t previousMask = umask(027);
    captureThree();
    selectMiddleRow();
    // Holds characters that HTML must escape; unescaped, <sda> would be read as a tag.
    setProfileText(w.ctx, "Disk: <sda> & co");
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.title);
        QFileDialog* dialog = clickAndWaitForSaveDialog(format);
        ASSERT_TRUE(dialog);
        const QString name =
            QStringLiteral("telvix_snapshot_%1.%2")
                .arg(QString::fromLatin1(kSelectedStamp), QString::fromLatin1(format.extension));
        // The proposed name carries the time of the selected snapshot, for JSON
        // telvix_snapshot_20240309_111112.json.
        EXPECT_EQ(fileNameEdit(dialog)->text(), name);
        // The report shows the profile text of the click, not a later one.
        setProfileText(w.ctx, "Disk: changed");
        acceptSave(dialog, path(name));
        // Puts the text back for the click of the next format.
        setProfileText(w.ctx, "Disk: <sda> & co");

        const QByteArray written = fileBytes(path(name));
        if (format.extension == std::string_view("html")) {
            const std::string html = written.toStdString();
            EXPECT_NE(html.find("<pre>Disk: &lt;sda&gt; &amp; co</pre>"), std::string::npos);
            const auto oldest = html.find("<td>2024-03-09 11:11:12</td>");
            const auto middle = html.find("<td>2024-03-09 11:12:12</td>");
            const auto newest = html.find("<td>2024-03-09 11:13:12</td>");
            EXPECT_LT(oldest, middle);
            EXPECT_LT(middle, newest);
            // npos is the largest value, so a missing oldest or middle row already fails a
            // comparison above, but a missing newest row would pass both.
            EXPECT_NE(newest, std::string::npos);
        } else {
            EXPECT_EQ(written.toStdString(), expectedDocument(format));
        }
        struct stat info {};
        ASSERT_EQ(stat(path(name).toLocal8Bit().constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0640u);
        EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
    }
    umask(previousMask);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 3);
}

TEST_F(ExportActionsTest, ANameTypedWithoutExtensionGetsTheFormatsOne) {
    captureThree();
    selectMiddleRow();
    for (const Format& format : kFormats) {
        SCOPED_TRACE(format.title);
        // All three formats get the same typed name, so the results differ just by the added
        // extension.
        acceptSave(clickAndWaitForSaveDialog(format), path(QStringLiteral("report")));
        EXPECT_TRUE(QFileInfo::exists(
            path(QStringLiteral("report.") + QString::fromLatin1(format.extension))));
    }
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("report"))));
}

TEST_F(ExportActionsTest, ReplacingAFileKeepsItsPermissions) {
    captureThree();
    selectMiddleRow();
    const QString target = path(QStringLiteral("kept.csv"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old contents that are longer than nothing\n");
    }
    // 0604 stands out: a file created anew under the common mask 022 would show 0644 instead.
    ASSERT_EQ(chmod(target.toLocal8Bit().constData(), 0604), 0);

    acceptSave(clickAndWaitForSaveDialog(kFormats[1]), target);

    EXPECT_EQ(fileBytes(target).toStdString(), expectedDocument(kFormats[1]));
    struct stat info {};
    ASSERT_EQ(stat(target.toLocal8Bit().constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0604u);
}

// What must survive an export over an existing file. The inode tells the same file from a new one
// of the same name, and mode includes the file type bits.
struct FileIdentity {
    ino_t inode = 0;
    uid_t owner = 0;
    gid_t group = 0;
    mode_t mode = 0;
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

FileIdentity identityOf(const QString& path) {
    struct stat info {};
    // EXPECT, because ASSERT cannot be used in a function that returns a value; after a failed
    // stat the result holds the zeros of the initializer.
    EXPECT_EQ(stat(path.toLocal8Bit().constData(), &info), 0) << path.toStdString();
    return {info.st_ino, info.st_uid, info.st_gid, info.st_mode};
}

// A file replaced through a rename would be a new file: the other name would keep the old
// bytes and the file would belong to whoever exported. Written in place, a longer old file
// must not keep its tail.
TEST_F(ExportActionsTest, ReplacingAFileKeepsItsLinksAndOwner) {
    captureThree();
    selectMiddleRow();
    const struct {
        const char* name;
        bool otherOwner;
        qsizetype oldSize;
    } cases[] = {{"linked", false, 13}, {"owned", true, 13}, {"linked-longer", false, 1 << 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString target = path(QString::fromLatin1(c.name) + QStringLiteral(".csv"));
        const QString otherName = path(QString::fromLatin1(c.name) + QStringLiteral(".other"));
        {
            QFile old(target);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write(QByteArray(c.oldSize - 1, 'o') + '\n');
        }
        // A hard link: both names lead to one inode, so after the export the other name must give
        // the new bytes too.
        ASSERT_EQ(::link(target.toLocal8Bit().constData(), otherName.toLocal8Bit().constData()), 0);
        // Changing the owner needs privileges. Without them this case alone is left out, and as
        // both its names already exist, the count at the end still holds.
        if (c.otherOwner &&
            ::chown(target.toLocal8Bit().constData(), getuid() + 1, getgid() + 1) != 0) {
            std::cout << "[ SKIPPED  ] cannot give a file to another owner here: "
                      << std::strerror(errno) << "\n";
            continue;
        }
        // Taken after chown, which changes the owner and may clear mode bits.
        const FileIdentity before = identityOf(target);

        acceptSave(clickAndWaitForSaveDialog(kFormats[1]), target);

        EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
        EXPECT_EQ(fileBytes(target).toStdString(), expectedDocument(kFormats[1]));
        EXPECT_EQ(fileBytes(otherName), fileBytes(target));
        EXPECT_EQ(identityOf(target), before);
    }
    // No temporary file stays behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(),
              2 * static_cast<qsizetype>(std::size(cases)));
}

// Qt shows such a name with replacement characters; the file written is the one shown.
TEST_F(ExportActionsTest, ANameThatIsNotUtf8IsWrittenUnderItsOwnBytes) {
    captureThree();
    selectMiddleRow();
    const QByteArray folder = QFile::encodeName(dir.path());
    // The byte e9 opens a three-byte sequence in UTF-8, and the dot after it cannot continue one,
    // so the name does not decode.
    const QByteArray name = folder + "/caf\xe9.csv";
    {
        // Plain POSIX calls take the bytes as they are; a QString could not carry this name.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        ASSERT_GE(fd, 0) << std::strerror(errno);
        ASSERT_EQ(::write(fd, "old\n", 4), 4);
        ::close(fd);
    }
    // QTemporaryDir cannot name this file to remove it.
    const std::unique_ptr<const char, void (*)(const char*)> removeLater(
        name.constData(), [](const char* file) { ::unlink(file); });

    // Decoding loses information here: encoding shown again yields the bytes of the replacement
    // character, which name a different file.
    const QString shown = QFile::decodeName(name);
    ASSERT_TRUE(shown.contains(QChar::ReplacementCharacter));
    acceptSave(clickAndWaitForSaveDialog(kFormats[1]), shown);

    EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));
    std::string written;
    {
        const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(fd, 0);
        char buffer[4096];
        for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) {
            written.append(buffer, static_cast<std::size_t>(n));
        }
        ::close(fd);
    }
    EXPECT_EQ(written, expectedDocument(kFormats[1]));
    int entries = 0;
    DIR* listing = ::opendir(folder.constData());
    ASSERT_TRUE(listing);
    while (const dirent* entry = ::readdir(listing)) {
        entries +=
            std::string_view(entry->d_name) != "." && std::string_view(entry->d_name) != "..";
    }
    ::closedir(listing);
    // One entry means the old file was written over; a second would be a file named with the
    // replacement character or a leftover temporary one.
    EXPECT_EQ(entries, 1);
}

TEST_F(ExportActionsTest, AFileThatCannotBeWrittenIsReported) {
    captureThree();
    selectMiddleRow();
    const QString regularFile = path(QStringLiteral("plain.txt"));
    {
        QFile file(regularFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Root may write almost anywhere, but not below a regular file nor into /proc.
    for (const QString& target : {regularFile + QStringLiteral("/out.json"),
                                  QStringLiteral("/proc/self/telvix_out.json")}) {
        SCOPED_TRACE(target.toStdString());
        acceptSave(clickAndWaitForSaveDialog(kFormats[0]), target);
        const ShownMessage message = takeMessage(w.widget.get());
        EXPECT_EQ(message.icon, QMessageBox::Critical);
        EXPECT_EQ(message.title, QStringLiteral("Export JSON"));
        EXPECT_TRUE(message.text.startsWith(QStringLiteral("Could not write \"%1\": ").arg(target)))
            << message.text.toStdString();
        // The fixed text around the name has 20 characters, 17 before it and 3 after, so a longer
        // message contains a cause.
        EXPECT_GT(message.text.size(), target.size() + 20) << "the cause follows the name";
        EXPECT_FALSE(QFile::exists(target));
    }
}

TEST_F(ExportActionsTest, UnencodableJSONLeavesTheExistingFileAsItWas) {
    // JSON has no way to write NaN, so this snapshot can be stored but not encoded.
    setSample(w.ctx, sampleAt(0s, std::numeric_limits<double>::quiet_NaN()));
    ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    selectSnapshotRow(w, 0);
    const QString target = path(QStringLiteral("previous.json"));
    {
        QFile old(target);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("[]\n");
    }

    acceptSave(clickAndWaitForSaveDialog(kFormats[0]), target);

    const ShownMessage message = takeMessage(w.widget.get());
    EXPECT_EQ(message.icon, QMessageBox::Critical);
    EXPECT_TRUE(message.text.contains(target));
    // The failure must come before the target is touched: opening it for writing with truncation
    // would already have emptied it.
    EXPECT_EQ(fileBytes(target), QByteArray("[]\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("previous.json")});
}

}  // namespace
}  // namespace telvix::ui
