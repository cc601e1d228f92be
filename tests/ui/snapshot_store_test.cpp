/*
 * Captures snapshots from a set sample and profile text and checks what the store, the list and
 * the count label then hold. buildAndStoreSnapshot is the common path: it needs a recorded sample,
 * reads the settings toggles, parses the profile text and appends to store.snaps, after which the
 * list and label are updated on the GUI thread. The store runs oldest first while the list shows
 * the newest on top, so rows and indexes count in opposite directions. Later tests cover growth
 * past the reserved room, repaint cost, shared parsing and captures from other threads.
 */
#include "ui/snapshot_store.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QScreen>
#include <QStyledItemDelegate>
#include <QTabWidget>
#include <thread>
#include <vector>

#include "snapshot/profile_parser.h"
#include "snapshot/writers.h"
#include "snapshot_test_support.h"
#include "ui/export/snapshot_list_model.h"

namespace telvix::ui {
namespace {

using namespace testing;

constexpr const char* kProfile = "Kernel: Linux 6.1\nno colon here\nCPU(s): 8\n";

// Maps compared through their JSON, which lists every key and value.
std::string parsedJSON(std::string_view text, bool includeRaw) {
    const snapshot::ProfileMap map = snapshot::parseProfileText(text, includeRaw);
    return snapshot::mustJSON(&map);
}

std::string json(const std::shared_ptr<const snapshot::ProfileMap>& map) {
    return snapshot::mustJSON(map.get());
}

class SnapshotStoreTest : public ::testing::Test {
protected:
    QString rowText(int row) const {
        return snapshotList(w)->model()->index(row, 0).data().toString();
    }
    int rows() const { return snapshotList(w)->model()->rowCount(); }
    QString countText() const { return w.find<QLabel>("snapCount")->text(); }
    void selectRow(int row) const { selectSnapshotRow(w, row); }

    // Googletest makes a new fixture for each test, so each one starts with an empty store and a
    // window of its own.
    BuiltWindow w;
};

TEST_F(SnapshotStoreTest, RefusesCaptureBeforeTheFirstSample) {
    EXPECT_FALSE(buildAndStoreSnapshot(w.ctx));
    // Enabled by hand to show that the capture itself refuses when there is no sample, not just
    // the disabled button.
    w.find<QPushButton>("snapBtn")->setEnabled(true);
    w.find<QPushButton>("snapBtn")->click();

    EXPECT_EQ(storedCount(w.ctx), 0u);
    EXPECT_EQ(countText(), QStringLiteral("Snapshots: 0"));
    EXPECT_EQ(rows(), 0);
}

TEST_F(SnapshotStoreTest, SnapshotButtonAddsARowOnTopAndCounts) {
    w.find<QPushButton>("snapBtn")->setEnabled(true);
    setSample(w.ctx, sampleAt(0s));
    w.find<QPushButton>("snapBtn")->click();
    setSample(w.ctx, sampleAt(60s, 7));
    w.find<QPushButton>("snapBtn")->click();
    w.find<QPushButton>("snapBtn")->click();

    EXPECT_EQ(countText(), QStringLiteral("Snapshots: 3"));
    ASSERT_EQ(rows(), 3);
    // The stamp is 10:11:12 UTC with an offset of one hour, plus 60 seconds, hence 11:12:12. The
    // figures are rounded for show: 56.78 becomes 56.8 and 1536.4 becomes 1536.
    EXPECT_EQ(
        rowText(0),
        QStringLiteral("2024-03-09 11:12:12 | CPU 7.0% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"));
    EXPECT_EQ(
        rowText(2),
        QStringLiteral("2024-03-09 11:11:12 | CPU 12.3% | RAM 56.8% | DN 1536 B/s | UP 20 B/s"));
    // With three rows, row 3 is past the end: its index is invalid and gives empty text.
    EXPECT_EQ(rowText(3), QString());
}

TEST_F(SnapshotStoreTest, CaptureFollowsTheSettingsToggles) {
    struct Case {
        bool includeText;
        bool includeRaw;
    };
    // All four pairs run in one window, so each capture has to read the toggles afresh and not
    // keep those of the one before.
    for (const Case c :
         {Case{true, false}, Case{false, false}, Case{true, true}, Case{false, true}}) {
        SCOPED_TRACE(::testing::Message() << "text " << c.includeText << " raw " << c.includeRaw);
        w.find<QCheckBox>("includeTextCheck")->setChecked(c.includeText);
        w.find<QCheckBox>("includeRawCheck")->setChecked(c.includeRaw);
        setSample(w.ctx, sampleAt(0s));
        setProfileText(w.ctx, kProfile);
        ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));

        // The captures all have the same stamp, and equal stamps keep their order of capture, so
        // the last one is the newest.
        const snapshot::Snapshot snap = snapshotsCopy(w.ctx).back();
        EXPECT_EQ(snap.TS, stampAt(0s));
        EXPECT_EQ(snap.CPU, 12.34);
        EXPECT_EQ(snap.NetDownBps, 1536.4);
        EXPECT_EQ(snap.ProfileText.view(), c.includeText ? kProfile : "");
        // The parsed map is there even when the text is left out, because the text toggle governs
        // only ProfileText.
        ASSERT_TRUE(snap.Profile);
        EXPECT_EQ(json(snap.Profile), parsedJSON(kProfile, c.includeRaw));
    }
}

TEST_F(SnapshotStoreTest, FirstCaptureHoldsTheInitialProfileText) {
    setSample(w.ctx, sampleAt(0s));
    ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    const snapshot::Snapshot snap = snapshotsCopy(w.ctx).front();
    // No profile has been set, so the capture takes the text the window starts with.
    EXPECT_EQ(snap.ProfileText.view(), kInitialProfileText);
    EXPECT_EQ(json(snap.Profile), parsedJSON(kInitialProfileText, false));
}

TEST_F(SnapshotStoreTest, SelectionKeepsNamingTheChosenSnapshot) {
    setSample(w.ctx, sampleAt(0s));
    for (int i = 0; i < 5; ++i) {
        buildAndStoreSnapshot(w.ctx);
    }
    selectRow(0);
    // Row 0 is the newest of five snapshots, which is index 4 in the store.
    EXPECT_EQ(selectedIndex(w.ctx), 4);

    buildAndStoreSnapshot(w.ctx);
    buildAndStoreSnapshot(w.ctx);
    EXPECT_EQ(selectedIndex(w.ctx), 4);
    const QModelIndexList shown = snapshotList(w)->selectionModel()->selectedIndexes();
    ASSERT_EQ(shown.size(), 1);
    // With seven stored, index 4 is at row 6 - 4 = 2: the selection moved down with its snapshot
    // and did not stay at row 0.
    EXPECT_EQ(shown.front().row(), 2);

    selectRow(6);
    // The bottom row is the oldest snapshot, index 0, and clearing the selection gives -1, so that
    // 0 can still name a real one.
    EXPECT_EQ(selectedIndex(w.ctx), 0);
    snapshotList(w)->selectionModel()->clearSelection();
    EXPECT_EQ(selectedIndex(w.ctx), -1);
}

TEST_F(SnapshotStoreTest, CopyIsOldestFirstAndKeepsEqualStamps) {
    // The samples are recorded out of time order and two share a stamp, so the copy has to put
    // them in order without dropping one as a duplicate.
    for (const auto after : {60s, 0s, 120s, 0s}) {
        setSample(w.ctx, sampleAt(after));
        buildAndStoreSnapshot(w.ctx);
    }
    std::vector<common::Timestamp> order;
    for (const snapshot::Snapshot& snap : snapshotsCopy(w.ctx)) {
        order.push_back(snap.TS);
    }
    EXPECT_EQ(order, (std::vector{stampAt(0s), stampAt(0s), stampAt(60s), stampAt(120s)}));
}

TEST_F(SnapshotStoreTest, ReservedRoomHoldsTheFirst512AndTheStoreGrowsPastIt) {
    setSample(w.ctx, sampleAt(0s));
    ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    // The address of the first element shows whether the storage has moved: a vector that outgrows
    // its capacity moves its elements elsewhere.
    const snapshot::Snapshot* first = &w.ctx.store.snaps.front();
    // Starts at 1 because one snapshot is already stored; the loop brings the total to the
    // reserved 512.
    for (std::size_t i = 1; i < kSnapshotReserve; ++i) {
        ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    }
    EXPECT_EQ(&w.ctx.store.snaps.front(), first);

    // The 513th capture is beyond the reserve and must still be stored, counted and listed. The
    // address is not compared again, as growing may move the elements.
    EXPECT_TRUE(buildAndStoreSnapshot(w.ctx));
    EXPECT_EQ(storedCount(w.ctx), 513u);
    EXPECT_EQ(countText(), QStringLiteral("Snapshots: 513"));
    EXPECT_EQ(rows(), 513);
}

// Counts the rows the view formats: each needs its text for its size or its painting.
class CountingDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Mutable because initStyleOption, where it is counted, is const.
    mutable int formatted = 0;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        ++formatted;
        QStyledItemDelegate::initStyleOption(option, index);
    }
};

TEST_F(SnapshotStoreTest, ACaptureFormatsOnlyTheRowsOnShow) {
    QTabWidget* tabs = w.ctx.ui.tabs;
    // Looks for the page that contains the list, so the test does not depend on the order of the
    // tabs. Rows on a hidden page would not be painted.
    for (int i = 0; i < tabs->count(); ++i) {
        if (tabs->widget(i)->isAncestorOf(snapshotList(w))) {
            tabs->setCurrentIndex(i);
        }
    }
    w.widget->show();
    // Each row tells its own time, so a row shown out of place shows.
    for (int i = 0; i < 2000; ++i) {
        setSample(w.ctx, sampleAt(std::chrono::seconds(i)));
        ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    }
    // The list is the delegate's parent and deletes it; setItemDelegate does not take ownership.
    auto* counting = new CountingDelegate(snapshotList(w));
    snapshotList(w)->setItemDelegate(counting);
    ASSERT_TRUE(waitUntil([&] { return counting->formatted > 0; }));
    // Lets the painting caused by the new delegate finish, so that it is not counted against the
    // capture below.
    settle(*w.widget);
    ASSERT_TRUE(snapshotList(w)->isVisible());

    // From here the count belongs to a single capture.
    counting->formatted = 0;
    setSample(w.ctx, sampleAt(2000s));
    ASSERT_TRUE(buildAndStoreSnapshot(w.ctx));
    waitUntil([&] { return counting->formatted > 0; });
    // Waiting for the first formatted row is not enough: rows formatted late must be counted too
    // before the upper limit is checked.
    settle(*w.widget);

    EXPECT_GT(counting->formatted, 0) << "the new row on top is shown";
    // The rows below only move down; measuring every row would format all 2,001.
    EXPECT_LE(counting->formatted, 5);

    // What the screen shows is what painting the list afresh gives.
    QWidget* viewport = snapshotList(w)->viewport();
    const QImage fresh = viewport->grab().toImage();
    // grabWindow takes its offset from the window's corner, so the viewport's corner is mapped to
    // the window first.
    const QPoint at = viewport->mapTo(w.widget.get(), QPoint(0, 0));
    const QImage shown =
        w.widget->screen()
            ->grabWindow(w.widget->winId(), at.x(), at.y(), viewport->width(), viewport->height())
            .toImage();
    // The two images may differ in pixel format, so one is converted before they are compared.
    EXPECT_TRUE(shown.convertToFormat(fresh.format()) == fresh);
}

TEST_F(SnapshotStoreTest, OneProfileTextIsParsedOnceAndShared) {
    setSample(w.ctx, sampleAt(0s));
    setProfileText(w.ctx, kProfile);
    buildAndStoreSnapshot(w.ctx);
    buildAndStoreSnapshot(w.ctx);
    w.find<QCheckBox>("includeRawCheck")->setChecked(true);
    buildAndStoreSnapshot(w.ctx);
    // The characters are the same but the text is a new object. The last two checks show that
    // reuse goes by the object: the map is parsed again and comes out equal.
    setProfileText(w.ctx, kProfile);
    buildAndStoreSnapshot(w.ctx);

    const auto& snaps = w.ctx.store.snaps;
    EXPECT_EQ(snaps[0].Profile, snaps[1].Profile);
    EXPECT_TRUE(snaps[0].ProfileText.sameAs(snaps[1].ProfileText));
    EXPECT_NE(snaps[1].Profile, snaps[2].Profile) << "the raw toggle changes the map";
    EXPECT_EQ(json(snaps[2].Profile), parsedJSON(kProfile, true));
    EXPECT_NE(snaps[2].Profile, snaps[3].Profile) << "a new profile text is parsed again";
    EXPECT_EQ(json(snaps[3].Profile), json(snaps[2].Profile));
}

TEST_F(SnapshotStoreTest, CaptureOffTheGuiThreadPostsItsUpdatesWithoutWaiting) {
    setSample(w.ctx, sampleAt(0s));
    // The GUI thread does not serve events while it joins, as in Stop Logging.
    std::thread([&] { EXPECT_TRUE(buildAndStoreSnapshot(w.ctx)); }).join();
    EXPECT_EQ(storedCount(w.ctx), 1u);
    // The snapshot is stored at once, but the label's update waits in the event queue until
    // waitUntil lets events run.
    EXPECT_EQ(countText(), QStringLiteral("Snapshots: 0"));

    EXPECT_TRUE(waitUntil([&] { return countText() == QStringLiteral("Snapshots: 1"); }));
    EXPECT_EQ(rows(), 1);
}

TEST_F(SnapshotStoreTest, ConcurrentCapturesAreAllStored) {
    constexpr int kPerThread = 200;
    setSample(w.ctx, sampleAt(0s));
    std::jthread logger([&] {
        for (int i = 0; i < kPerThread; ++i) {
            buildAndStoreSnapshot(w.ctx);
        }
    });
    std::jthread other([&] {
        for (int i = 0; i < kPerThread; ++i) {
            // Changes the text while the other threads capture, so that a map taken from one text
            // and stored with another would show in the last check.
            setProfileText(w.ctx, "Kernel: " + std::to_string(i));
            buildAndStoreSnapshot(w.ctx);
        }
    });
    for (int i = 0; i < kPerThread; ++i) {
        buildAndStoreSnapshot(w.ctx);
        // Copies the store and runs queued GUI updates at i = 0, 50, 100 and 150, so both happen
        // amid the captures.
        if (i % 50 == 0) {
            snapshotsCopy(w.ctx);
            QCoreApplication::processEvents();
        }
    }
    // Both threads must be done before the count is final: 3 times 200 captures make 600.
    logger.join();
    other.join();

    EXPECT_EQ(storedCount(w.ctx), 3u * kPerThread);
    EXPECT_TRUE(waitUntil([&] { return rows() == 3 * kPerThread; }));
    EXPECT_EQ(countText(), QStringLiteral("Snapshots: 600"));
    for (const snapshot::Snapshot& snap : snapshotsCopy(w.ctx)) {
        ASSERT_TRUE(snap.Profile);
        // Parses each snapshot's own text again, which proves that its text and map belong
        // together whichever thread stored it.
        EXPECT_EQ(json(snap.Profile), parsedJSON(snap.ProfileText.view(), false));
    }
}

}  // namespace
}  // namespace telvix::ui
