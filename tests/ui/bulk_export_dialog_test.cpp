/*
 * Drives the bulk export dialog through a real main window: snapshots are captured into the
 * window's store, the export button is clicked, and the dialog is worked by key presses and button
 * clicks. Ticks are read back from the list's model, and exported files are read back from a
 * temporary directory. The store has to be filled before the dialog is opened, because the dialog
 * lists what the store held at the click. The last test skips the store and hands the dialog its
 * snapshots directly.
 */
#include "ui/export/bulk_export_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "common/timestamp.h"
#include "snapshot/writers.h"
#include "snapshot_test_support.h"
#include "ui/snapshot_store.h"

namespace telvix::ui {
namespace {

using namespace testing;

class BulkExportDialogTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test exports into a directory
    // that was never created.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Captured out of time order: 60 s, 0 s, 120 s after the base stamp, CPU 1, 2 and 3.
    void captureThree() {
        // The CPU figure records capture order while the stamp gives time order. Sorted by time
        // the rows therefore read CPU 2, 1, 3, which a list left in capture order could not
        // produce.
        double cpu = 1;
        for (const auto after : {60s, 0s, 120s}) {
            setSample(w.ctx, sampleAt(after, cpu++));
            ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
        }
    }

    // Callers must check the result before using it, as a dialog that does not appear has to fail
    // the test rather than crash it.
    BulkExportDialog* open() {
        w.find<QPushButton>("bulkExportBtn")->click();
        return waitForVisible<BulkExportDialog>(w.widget.get());
    }

    static QAbstractItemModel* rows(BulkExportDialog* dialog) {
        return find<QListView>(dialog, "listBox")->model();
    }

    static bool ticked(BulkExportDialog* dialog, int row) {
        return rows(dialog)->index(row, 0).data(Qt::CheckStateRole).value<Qt::CheckState>() ==
               Qt::Checked;
    }

    // Space on the row, as a user ticks or unticks it from the keyboard.
    static void toggle(BulkExportDialog* dialog, int row) {
        auto* list = find<QListView>(dialog, "listBox");
        // The state is compared before and after, so a key press that the list ignores fails here.
        // The assertion leaves only this helper; the calling test carries on.
        const bool before = ticked(dialog, row);
        // The list view applies a key press to its current item, so the row must be made current
        // before the event is sent.
        list->setCurrentIndex(rows(dialog)->index(row, 0));
        QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QApplication::sendEvent(list, &space);
        ASSERT_NE(ticked(dialog, row), before);
    }

    static void press(BulkExportDialog* dialog, const char* name) {
        find<QPushButton>(dialog, name)->click();
    }

    // Exports through the save dialog; returns the proposed file name and the written bytes.
    std::pair<QString, std::string> exportAs(BulkExportDialog* dialog, const char* button) {
        press(dialog, button);
        QFileDialog* save = waitForVisible<QFileDialog>(dialog);
        // With no save dialog the caller gets an empty name and empty bytes, which then fail its
        // own expectations.
        if (!save) {
            return {};
        }
        // The proposed name is kept but placed inside the temporary directory, so the test writes
        // nowhere else.
        const QString name = fileNameEdit(save)->text();
        acceptSave(save, dir.filePath(name));
        return {name, fileBytes(dir.filePath(name)).toStdString()};
    }

    BuiltWindow w;
    QTemporaryDir dir;
};

TEST_F(BulkExportDialogTest, EmptyStoreOpensNoDialog) {
    w.find<QPushButton>("bulkExportBtn")->click();
    const ShownMessage message = takeMessage(w.widget.get());
    EXPECT_EQ(message.title, QStringLiteral("Export"));
    EXPECT_EQ(message.text, QStringLiteral("No snapshots available."));
    EXPECT_TRUE(noneVisible<BulkExportDialog>(w.widget.get()));
}

TEST_F(BulkExportDialogTest, ListsTheStoreAtTheClickOldestFirstUnticked) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Bulk Export Snapshots"));
    auto* list = find<QListView>(dialog, "listBox");
    ASSERT_TRUE(list);
    EXPECT_GE(list->minimumWidth(), 750);
    EXPECT_GE(list->minimumHeight(), 420);
    EXPECT_TRUE(rows(dialog)->flags(rows(dialog)->index(0, 0)) & Qt::ItemIsUserCheckable);

    // A fourth snapshot enters the store while the dialog is open. The three labels expected below
    // show that the open list does not pick it up.
    setSample(w.ctx, sampleAt(180s));
    buildAndStoreSnapshot(w.ctx);

    QStringList labels;
    for (int row = 0; row < rows(dialog)->rowCount(); ++row) {
        labels << rows(dialog)->index(row, 0).data().toString();
        EXPECT_FALSE(ticked(dialog, row));
    }
    EXPECT_EQ(
        labels,
        (QStringList{
            QStringLiteral("2024-03-09 11:11:12 | CPU 2.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
            QStringLiteral("2024-03-09 11:12:12 | CPU 1.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
            QStringLiteral("2024-03-09 11:13:12 | CPU 3.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
        }));

    // Found by its text; the pointer stays null if no button carries it, which the assertion below
    // catches.
    QPushButton* close = nullptr;
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("Close")) {
            close = button;
        }
    }
    ASSERT_TRUE(close);
    close->click();
    EXPECT_TRUE(waitUntil([&] { return noneVisible<BulkExportDialog>(w.widget.get()); }));
}

TEST_F(BulkExportDialogTest, NothingTickedIsToldAndTheDialogStays) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // Three ways to have nothing ticked: never ticking, ticking and unticking one row, and
    // selecting all then clearing. They run in turn on the same dialog.
    const std::function<void()> steps[] = {
        [] {},
        [&] {
            toggle(dialog, 1);
            toggle(dialog, 1);
        },
        [&] {
            press(dialog, "selectAllBtn");
            press(dialog, "clearBtn");
        },
    };
    for (const auto& step : steps) {
        step();
        for (const char* button : {"exportJSON", "exportCSV", "exportHTML"}) {
            SCOPED_TRACE(button);
            press(dialog, button);
            const ShownMessage message = takeMessage(dialog);
            EXPECT_EQ(message.title, QStringLiteral("Export"));
            EXPECT_EQ(message.text, QStringLiteral("No snapshots selected."));
            EXPECT_TRUE(noneVisible<QFileDialog>(dialog));
            EXPECT_TRUE(dialog->isVisible());
        }
    }
    for (int row = 0; row < 3; ++row) {
        EXPECT_FALSE(ticked(dialog, row));
    }
}

TEST_F(BulkExportDialogTest, TickedSnapshotsAreWrittenInListOrder) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    // Row 2 is ticked before row 0, so a file written in ticking order would differ from the
    // expected first-then-third.
    toggle(dialog, 2);
    toggle(dialog, 0);
    const std::vector<snapshot::Snapshot> all = snapshotsCopy(w.ctx);
    const std::vector<snapshot::Snapshot> firstAndThird{all[0], all[2]};

    struct Case {
        const char* button;
        const char* extension;
        // The expected bytes come from the same writer functions, so this checks which snapshots
        // are written and in what order, not the format itself.
        std::optional<common::Error> (*write)(snapshot::ByteSink&,
                                              std::span<const snapshot::Snapshot>);
    };
    for (const Case c : {Case{"exportJSON", "json", &snapshot::writeSnapshotsJSON},
                         Case{"exportCSV", "csv", &snapshot::writeSnapshotsCSV}}) {
        SCOPED_TRACE(c.button);
        // Stamps taken before and after the export bracket the one in the file name, so the test
        // needs no fixed clock.
        const std::string before = common::Timestamp::now().fileNameForm();
        const auto [name, written] = exportAs(dialog, c.button);
        const std::string after = common::Timestamp::now().fileNameForm();

        // Everything after the second underscore, cut at the first dot: "telvix_snapshots_X.json"
        // gives "X.json", then "X". Underscores inside the stamp would be kept.
        const std::string stamp =
            name.section(QLatin1Char('_'), 2).section(QLatin1Char('.'), 0, 0).toStdString();
        EXPECT_TRUE(name.startsWith(QStringLiteral("telvix_snapshots_"))) << name.toStdString();
        EXPECT_TRUE(name.endsWith(QLatin1Char('.') + QString::fromLatin1(c.extension)));
        EXPECT_LE(before, stamp);
        EXPECT_LE(stamp, after);
        StringSink expected;
        c.write(expected, firstAndThird);
        EXPECT_EQ(written, expected.text);
        EXPECT_TRUE(dialog->isVisible());
    }
    // Exporting twice leaves the ticks as they were.
    EXPECT_TRUE(ticked(dialog, 0));
    EXPECT_FALSE(ticked(dialog, 1));
    EXPECT_TRUE(ticked(dialog, 2));
}

TEST_F(BulkExportDialogTest, SelectAllWritesEverySectionOldestFirst) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    press(dialog, "selectAllBtn");
    for (int row = 0; row < 3; ++row) {
        EXPECT_TRUE(ticked(dialog, row));
    }

    const auto [name, html] = exportAs(dialog, "exportHTML");

    EXPECT_TRUE(name.endsWith(QStringLiteral(".html")));
    // Each search starts where the last heading was found, so the headings must appear in this
    // order. After a miss the position is npos and the later searches miss too.
    std::size_t at = 0;
    for (const char* heading :
         {"<h3>Snapshot: 2024-03-09 11:11:12</h3>", "<h3>Snapshot: 2024-03-09 11:12:12</h3>",
          "<h3>Snapshot: 2024-03-09 11:13:12</h3>"}) {
        at = html.find(heading, at);
        EXPECT_NE(at, std::string::npos) << heading;
    }
    EXPECT_NE(html.find("<div class='accent'>Exported: "), std::string::npos);
}

// A day of logging every second, and more: one flag per row and one change for the view, where
// one widget or one change per row took minutes.
TEST_F(BulkExportDialogTest, SelectAllAtAHundredThousandIsQuick) {
    constexpr int kCount = 100000;
    // One snapshot is built and then copied with a new stamp per row, which keeps the setup cheap.
    setSample(w.ctx, sampleAt(0s));
    ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    std::vector<snapshot::Snapshot> many(kCount, snapshotsCopy(w.ctx).front());
    for (int i = 0; i < kCount; ++i) {
        many[static_cast<std::size_t>(i)].TS = stampAt(std::chrono::seconds(i));
    }
    // A local with a parent: it is destroyed at the end of the test, before the window, so the
    // parent never deletes it.
    BulkExportDialog dialog(w.widget.get(), std::move(many));
    dialog.show();
    const QAbstractItemModel* rows = find<QAbstractItemView>(&dialog, "listBox")->model();
    // Attached after construction, so only changes caused by the button are counted.
    QSignalSpy changes(rows, &QAbstractItemModel::dataChanged);

    press(&dialog, "selectAllBtn");
    ASSERT_EQ(changes.count(), 1);
    // The signal's first two arguments are the top left and bottom right indexes, so the single
    // change must span rows 0 to 99999.
    EXPECT_EQ(changes[0][0].toModelIndex().row(), 0);
    EXPECT_EQ(changes[0][1].toModelIndex().row(), kCount - 1);

    EXPECT_TRUE(ticked(&dialog, 0));
    EXPECT_TRUE(ticked(&dialog, kCount - 1));
    EXPECT_EQ(dialog.getSelected().size(), std::size_t{kCount});
}

}  // namespace
}  // namespace telvix::ui
