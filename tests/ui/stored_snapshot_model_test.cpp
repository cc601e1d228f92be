/*
 * Checks a model that lists days with their snapshots below them and fetches the rows in pages
 * only when they are shown. Reading a row's text makes the model call the request function, which
 * AskedModel records in asks; the test later passes an ask to answer, which hands the page back
 * through setPage. The generation in an ask ties the answer to the list of days it was made for.
 * dataChanged tells a view to read the rows again.
 */
#include "ui/export/stored_snapshot_model.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

using namespace std::chrono;
using testing::waitUntil;

constexpr int kPage = StoredSnapshotModel::kPageRows;
const sys_days kDay{year{2026} / 3 / 5};

struct Ask {
    std::uint64_t generation;
    int dayRow;
    history::DayRows rows;
};

// A model whose page requests are written down and answered, or refused, by the test.
struct AskedModel {
    // Declared before the model, whose request function uses them, so they are built before it and
    // destroyed after it.
    std::vector<Ask> asks;
    bool refuse = false;
    int changes = 0;
    StoredSnapshotModel model{[this](std::uint64_t generation, int dayRow, const history::DayCount&,
                                     history::DayRows rows) {
                                  if (refuse) {
                                      return false;
                                  }
                                  asks.push_back({generation, dayRow, rows});
                                  return true;
                              },
                              nullptr};

    AskedModel() {
        testing::testApp();
        QObject::connect(&model, &QAbstractItemModel::dataChanged, &model, [this] { ++changes; });
        // Each day has its row count and its newest id. The second day has 3 rows but a newest id
        // of 7, so a mix-up of the two would show.
        model.setDays({{kDay, 100000, 100000}, {kDay - days(1), 3, 7}});
    }

    QString text(int row, int dayRow = 0) {
        return model.index(row, 0, model.index(dayRow, 0)).data().toString();
    }

    // Answers an ask with rows whose ids count down from the day's newest.
    void answer(const Ask& ask) {
        std::vector<history::SnapshotSummary> rows;
        for (std::int64_t i = 0; i < ask.rows.count; ++i) {
            // Ids count down from the newest: on the first day, row 0 is id 100000 and row 1 is
            // 99999. The CPU figure is the row's number within the day, so a row's text tells
            // which row it is.
            rows.push_back({.id = ask.rows.newestId - ask.rows.first - i,
                            .TS = common::Timestamp{sys_days{kDay} + seconds(i), seconds(0)},
                            .CPU = static_cast<double>(ask.rows.first + i)});
        }
        model.setPage(ask.generation, ask.dayRow, ask.rows.first, std::move(rows));
    }
};

TEST(StoredSnapshotModel, DaysAreCountedAndTheirRowsAskedForAPageAtATime) {
    AskedModel m;
    EXPECT_EQ(m.model.index(0, 0).data().toString(), QStringLiteral("2026-03-05 (100000)"));
    EXPECT_EQ(m.model.rowCount(m.model.index(0, 0)), 100000);
    EXPECT_EQ(m.model.rowCount(m.model.index(1, 0)), 3);
    // Counting days and rows must not fetch anything.
    EXPECT_TRUE(m.asks.empty());

    EXPECT_EQ(m.text(5), QString());  // not here yet
    EXPECT_EQ(m.text(kPage - 1), QString());
    EXPECT_EQ(m.text(3 * kPage + 1), QString());
    ASSERT_EQ(m.asks.size(), 2u);  // one ask a page, however often its rows are shown
    EXPECT_EQ(m.asks[0].rows.first, 0);
    EXPECT_EQ(m.asks[0].rows.count, kPage);
    EXPECT_EQ(m.asks[0].rows.newestId, 100000);
    EXPECT_EQ(m.asks[1].rows.first, 3 * kPage);

    m.answer(m.asks[1]);
    EXPECT_EQ(m.changes, 1);
    // A page has 256 rows, so row 3 * 256 + 1 is 769, and its CPU figure shows that the page went
    // to the right place.
    EXPECT_TRUE(m.text(3 * kPage + 1).contains(QStringLiteral("| CPU 769.0% |")));
    EXPECT_EQ(m.model.pagesHeld(), 1u);
    // A page answered twice is taken once.
    m.answer(m.asks[1]);
    EXPECT_EQ(m.changes, 1);
}

TEST(StoredSnapshotModel, AnswersFromBeforeARefillAreIgnored) {
    AskedModel m;
    m.text(0);
    ASSERT_EQ(m.asks.size(), 1u);
    // A copy, because the next ask may move the vector's elements.
    const Ask old = m.asks[0];
    m.model.setDays({{kDay, 10, 10}});
    m.answer(old);
    EXPECT_EQ(m.model.pagesHeld(), 0u);
    EXPECT_EQ(m.text(0), QString());
    ASSERT_EQ(m.asks.size(), 2u);  // the new list asks again
    m.answer(m.asks[1]);
    EXPECT_FALSE(m.text(0).isEmpty());
}

TEST(StoredSnapshotModel, ARefusedAskIsMadeAgainWhileItsRowsAreShown) {
    AskedModel m;
    m.refuse = true;
    // The refusal leaves the row blank and must not mark its page as asked for, or it would never
    // be fetched.
    EXPECT_EQ(m.text(1, 1), QString());
    EXPECT_TRUE(m.asks.empty());
    m.refuse = false;
    // The rows are said to have changed, so a view showing them asks for them again.
    ASSERT_TRUE(waitUntil([&] { return m.changes == 1; }));
    m.text(1, 1);
    ASSERT_EQ(m.asks.size(), 1u);
    EXPECT_EQ(m.asks[0].dayRow, 1);
    // The ask carries the second day's newest id, 7, and not its row count of 3.
    EXPECT_EQ(m.asks[0].rows.newestId, 7);
}

TEST(StoredSnapshotModel, PagesFarFromTheLatestAreLetGo) {
    AskedModel m;
    // One page more than the model keeps, so exactly one has to go.
    const int pages = static_cast<int>(StoredSnapshotModel::kMaxPages) + 1;
    for (int p = 0; p < pages; ++p) {
        m.text(p * kPage);
        m.answer(m.asks.back());
    }
    EXPECT_EQ(m.model.pagesHeld(), StoredSnapshotModel::kMaxPages);
    EXPECT_FALSE(m.text((pages - 1) * kPage).isEmpty());
    const auto asked = m.asks.size();
    EXPECT_EQ(m.text(0), QString());  // the farthest went first
    // Reading the dropped row asks for its page again, so letting a page go costs a new request
    // and loses no rows.
    EXPECT_EQ(m.asks.size(), asked + 1);
}

}  // namespace
}  // namespace telvix::ui
