#include "ui/export/bulk_export_dialog.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QPushButton>
#include <QScrollArea>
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
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    // Captured out of time order: 60 s, 0 s, 120 s after the base stamp, CPU 1, 2 and 3.
    void captureThree() {
        double cpu = 1;
        for (const auto after : {60s, 0s, 120s}) {
            setSample(w.ctx, sampleAt(after, cpu++));
            ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
        }
    }

    BulkExportDialog* open() {
        w.ctx.ui.bulkExportBtn->click();
        return waitForVisible<BulkExportDialog>(w.widget.get());
    }

    static QList<QCheckBox*> rows(BulkExportDialog* dialog) {
        return dialog->findChild<QWidget*>(QStringLiteral("listBox"))->findChildren<QCheckBox*>();
    }

    static void press(BulkExportDialog* dialog, const char* name) {
        find<QPushButton>(dialog, name)->click();
    }

    // Exports through the save dialog; returns the proposed file name and the written bytes.
    std::pair<QString, std::string> exportAs(BulkExportDialog* dialog, const char* button) {
        press(dialog, button);
        QFileDialog* save = waitForVisible<QFileDialog>(dialog);
        if (!save) {
            return {};
        }
        const QString name = fileNameEdit(save)->text();
        acceptSave(save, dir.filePath(name));
        return {name, fileBytes(dir.filePath(name)).toStdString()};
    }

    BuiltWindow w;
    QTemporaryDir dir;
};

TEST_F(BulkExportDialogTest, EmptyStoreOpensNoDialog) {
    w.ctx.ui.bulkExportBtn->click();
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
    auto* scroll = find<QScrollArea>(dialog, "scroll");
    ASSERT_TRUE(scroll);
    EXPECT_GE(scroll->minimumWidth(), 750);
    EXPECT_GE(scroll->minimumHeight(), 420);

    setSample(w.ctx, sampleAt(180s));
    buildAndStoreSnapshot(w.ctx);

    QStringList labels;
    for (QCheckBox* row : rows(dialog)) {
        labels << row->text();
        EXPECT_FALSE(row->isChecked());
    }
    EXPECT_EQ(
        labels,
        (QStringList{
            QStringLiteral("2024-03-09 11:11:12 | CPU 2.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
            QStringLiteral("2024-03-09 11:12:12 | CPU 1.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
            QStringLiteral("2024-03-09 11:13:12 | CPU 3.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"),
        }));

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
    const std::function<void()> steps[] = {
        [] {},
        [&] {
            rows(dialog)[1]->click();
            rows(dialog)[1]->click();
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
    for (QCheckBox* row : rows(dialog)) {
        EXPECT_FALSE(row->isChecked());
    }
}

TEST_F(BulkExportDialogTest, TickedSnapshotsAreWrittenInListOrder) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    rows(dialog)[2]->click();
    rows(dialog)[0]->click();
    const std::vector<snapshot::Snapshot> all = snapshotsCopy(w.ctx);
    const std::vector<snapshot::Snapshot> firstAndThird{all[0], all[2]};

    struct Case {
        const char* button;
        const char* extension;
        std::optional<common::Error> (*write)(snapshot::ByteSink&,
                                              std::span<const snapshot::Snapshot>);
    };
    for (const Case c : {Case{"exportJSON", "json", &snapshot::writeSnapshotsJSON},
                         Case{"exportCSV", "csv", &snapshot::writeSnapshotsCSV}}) {
        SCOPED_TRACE(c.button);
        const std::string before = common::Timestamp::now().fileNameForm();
        const auto [name, written] = exportAs(dialog, c.button);
        const std::string after = common::Timestamp::now().fileNameForm();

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
    EXPECT_TRUE(rows(dialog)[0]->isChecked());
    EXPECT_FALSE(rows(dialog)[1]->isChecked());
    EXPECT_TRUE(rows(dialog)[2]->isChecked());
}

TEST_F(BulkExportDialogTest, SelectAllWritesEverySectionOldestFirst) {
    captureThree();
    BulkExportDialog* dialog = open();
    ASSERT_TRUE(dialog);
    press(dialog, "selectAllBtn");
    for (QCheckBox* row : rows(dialog)) {
        EXPECT_TRUE(row->isChecked());
    }

    const auto [name, html] = exportAs(dialog, "exportHTML");

    EXPECT_TRUE(name.endsWith(QStringLiteral(".html")));
    std::size_t at = 0;
    for (const char* heading :
         {"<h3>Snapshot: 2024-03-09 11:11:12</h3>", "<h3>Snapshot: 2024-03-09 11:12:12</h3>",
          "<h3>Snapshot: 2024-03-09 11:13:12</h3>"}) {
        at = html.find(heading, at);
        EXPECT_NE(at, std::string::npos) << heading;
    }
    EXPECT_NE(html.find("<div class='accent'>Exported: "), std::string::npos);
}

}  // namespace
}  // namespace telvix::ui
