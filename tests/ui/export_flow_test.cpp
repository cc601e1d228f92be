/*
 * Both tests start an export job with a writer they rely on to keep going until it is stopped,
 * then end it early and look in a temporary folder for what is left. The first stops it with the
 * button of the progress dialog, the second by destroying the window it was given. The event loop
 * runs only inside the wait helpers, so progress, cancelling and cleaning up are seen by polling.
 */
#include "ui/export/export_flow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <thread>

#include "snapshot_test_support.h"

namespace telvix::ui {
namespace {

using namespace testing;

// Temporary files are hidden.
constexpr QDir::Filters kAnyFile = QDir::Files | QDir::Hidden;

TEST(ExportJob, ALongExportShowsItsProgressAndCancelLeavesNothingBehind) {
    testApp();
    QWidget window;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath(QStringLiteral("kept.json"));
    {
        QFile file(existing);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old\n");
    }
    // In the first round the old bytes must survive, in the second no new.json may appear.
    // kept.json stays in the folder, so both rounds end with the same listing.
    for (const QString& target : {existing, dir.filePath(QStringLiteral("new.json"))}) {
        SCOPED_TRACE(target.toStdString());
        new ExportJob(&window, QStringLiteral("Export JSON"), target, &writeUntilRefused);
        EXPECT_TRUE(noneVisible<QProgressDialog>(&window)) << "shown before half a second";
        QProgressDialog* progress = waitForVisible<QProgressDialog>(&window);
        ASSERT_TRUE(progress);
        EXPECT_EQ(progress->windowTitle(), QStringLiteral("Export JSON"));
        QLabel* label = progress->findChild<QLabel*>();
        ASSERT_TRUE(label);
        // The count follows the writing while the window keeps running its events.
        EXPECT_TRUE(waitUntil([&] {
            return label->text().contains(QStringLiteral("KiB written"));
        })) << label->text().toStdString();
        // A copy of the text, so the next wait ends only when the label really changes.
        const QString earlier = label->text();
        EXPECT_TRUE(waitUntil([&] { return label->text() != earlier; }));

        progress->findChild<QPushButton*>()->click();

        // The job must be over before the message boxes are checked, else an error box could still
        // come later.
        EXPECT_TRUE(waitUntil([&] { return exportsFinished(&window); }));
        EXPECT_TRUE(noneVisible<QMessageBox>(&window));
        EXPECT_TRUE(waitUntil([&] { return noneVisible<QProgressDialog>(&window); }));
        EXPECT_EQ(fileBytes(existing), QByteArray("old\n"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QStringLiteral("kept.json")});
    }
}

TEST(ExportJob, DeletingAJobCancelsItsExport) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    testApp();
    {
        QWidget window;
        new ExportJob(&window, QStringLiteral("Export"), dir.filePath(QStringLiteral("out.json")),
                      &writeUntilRefused);
        // Under way: its temporary file is there.
        ASSERT_TRUE(waitUntil([&] { return !QDir(dir.path()).entryList(kAnyFile).isEmpty(); }));
    }
    // Nothing waits here: the file must be gone by the time the window's destructor returns.
    EXPECT_TRUE(QDir(dir.path()).entryList(kAnyFile).isEmpty());
}

}  // namespace
}  // namespace telvix::ui
