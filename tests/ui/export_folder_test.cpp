#include <gtest/gtest.h>
#include <sys/stat.h>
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

#include "snapshot/writers.h"
#include "snapshot_test_support.h"
#include "ui/export/snapshot_list_model.h"
#include "ui/snapshot_store.h"

namespace telvix::ui {
namespace {

using namespace testing;

const QByteArray kOldContents("old contents\n");

// The whole process acts as an unprivileged user while this lives, when it runs as root:
// root's file access rights would hide what the export does for a user.
class Unprivileged {
public:
    static constexpr uid_t kNobody = 65534;

    Unprivileged() {
        if (::geteuid() != 0) {
            return;
        }
        if (::setegid(kNobody) != 0) {
            m_error = std::strerror(errno);
            return;
        }
        if (::seteuid(kNobody) != 0) {
            m_error = std::strerror(errno);
            static_cast<void>(::setegid(0));
            return;
        }
        m_dropped = true;
    }
    ~Unprivileged() {
        if (m_dropped) {
            static_cast<void>(::seteuid(0));
            static_cast<void>(::setegid(0));
        }
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // Empty when the process now runs without privileges, else why it could not drop them.
    const std::string& error() const { return m_error; }

private:
    bool m_dropped = false;
    std::string m_error;
};

// Runs its action when it goes, however the test leaves the scope.
template <typename F>
struct Finally {
    F action;
    ~Finally() { action(); }
};
template <typename F>
Finally(F) -> Finally<F>;

class ExportFolderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(base.isValid());
        w.find<QPushButton>("exportJSONBtn")->setEnabled(true);
        setSample(w.ctx, sampleAt(0s));
        ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
        selectSnapshotRow(w, 0);
    }

    QFileDialog* openSaveDialog() {
        w.find<QPushButton>("exportJSONBtn")->click();
        return waitForVisible<QFileDialog>(w.widget.get());
    }

    QString openedIn() {
        QFileDialog* dialog = openSaveDialog();
        if (!dialog) {
            return {};
        }
        const QString folder = dialog->directory().absolutePath();
        dialog->reject();
        waitUntil([&] { return noneVisible<QFileDialog>(w.widget.get()); });
        return folder;
    }

    QByteArray document() {
        StringSink sink;
        snapshot::writeSnapshotsJSON(sink, snapshotsCopy(w.ctx));
        return QByteArray::fromStdString(sink.text);
    }

    BuiltWindow w;
    QTemporaryDir base;
};

// A folder the user may not write to, holding a file the user may write: the file cannot be
// replaced, so it is written in place; a new file there cannot be made at all.
TEST_F(ExportFolderTest, ALockedFolderTakesTheExportInItsWritableFile) {
    const QString folder = base.filePath(QStringLiteral("locked"));
    const QString existing = folder + QStringLiteral("/kept.json");
    const QString missing = folder + QStringLiteral("/new.json");
    ASSERT_TRUE(QDir().mkdir(folder));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(kOldContents), kOldContents.size());
    }
    ASSERT_EQ(::chmod(QFile::encodeName(existing).constData(), 0666), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0555), 0);
    // Writable again at the end, so the temporary folder can be removed by its owner.
    const Finally unlock{[&] { ::chmod(QFile::encodeName(folder).constData(), 0755); }};
    // The temporary folder itself must let the user through.
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);

    QString refusal;
    {
        const Unprivileged user;
        if (!user.error().empty()) {
            GTEST_SKIP() << "cannot act as an unprivileged user here: " << user.error();
        }
        acceptSave(openSaveDialog(), existing);
        waitUntil([&] { return fileBytes(existing) != kOldContents; });
        EXPECT_TRUE(noneVisible<QMessageBox>(w.widget.get()));

        acceptSave(openSaveDialog(), missing);
        refusal = takeMessage(w.widget.get()).text;
    }

    EXPECT_EQ(fileBytes(existing), document());
    EXPECT_TRUE(refusal.startsWith(QStringLiteral("Could not write \"%1\": ").arg(missing)))
        << refusal.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("kept.json")});
}

// The dialog starts in the folder of the last export while it exists, else in the documents
// folder, else in the home folder; never in the folder the program was started from.
TEST_F(ExportFolderTest, TheSaveDialogStartsWhereTheLastExportWent) {
    const Finally restoreHome{[home = qgetenv("HOME")] { qputenv("HOME", home); }};
    qputenv("HOME", base.path().toLocal8Bit());
    const QString documents = base.filePath(QStringLiteral("Documents"));
    const QString elsewhere = base.filePath(QStringLiteral("elsewhere"));

    EXPECT_EQ(openedIn(), base.path());
    ASSERT_TRUE(QDir().mkdir(documents));
    EXPECT_EQ(openedIn(), documents);

    ASSERT_TRUE(QDir().mkdir(elsewhere));
    const QString target = elsewhere + QStringLiteral("/out.json");
    acceptSave(openSaveDialog(), target);
    EXPECT_TRUE(waitUntil([&] { return fileBytes(target) == document(); }));
    EXPECT_EQ(openedIn(), elsewhere);

    ASSERT_TRUE(QDir(elsewhere).removeRecursively());
    EXPECT_EQ(openedIn(), documents);
}

}  // namespace
}  // namespace telvix::ui
