/*
 * Serves a two-level tree of days and their snapshots, fetching the snapshots in pages as the view
 * reads them. data() on a missing page calls ask() and returns an empty text; the answer arrives
 * in setPage(), which stores it, trims the cache and announces the rows, so the view reads them
 * again. m_pending keeps a page from being asked twice, and m_generation ties answers and retries
 * to the days they were made for.
 */
#include "ui/export/stored_snapshot_model.h"

#include <QTimer>
#include <algorithm>
#include <climits>
#include <cstdlib>
#include <string>

#include "common/number_format.h"
#include "ui/export/snapshot_list_model.h"

namespace telvix::ui {
namespace {

using namespace std::chrono;

// A refused request is asked again after this long, if its rows are still in view.
constexpr int kRetryMs = 200;

QString dayText(const history::DayCount& d) {
    const year_month_day ymd{d.day};
    std::string text;
    common::appendPadded(text, static_cast<int>(ymd.year()), 4);
    text += '-';
    common::appendPadded(text, static_cast<unsigned>(ymd.month()), 2);
    text += '-';
    common::appendPadded(text, static_cast<unsigned>(ymd.day()), 2);
    return QStringLiteral("%1 (%2)").arg(QString::fromStdString(text)).arg(d.count);
}

// The row text of the Snapshots tab, so a stored snapshot reads the same in both lists.
QString rowText(const history::SnapshotSummary& s) {
    return snapshotLabel({.TS = s.TS,
                          .CPU = s.CPU,
                          .RAM = s.RAM,
                          .NetUpBps = s.NetUpBps,
                          .NetDownBps = s.NetDownBps,
                          .Profile = nullptr,
                          .ProfileText = {}});
}

}  // namespace

StoredSnapshotModel::StoredSnapshotModel(PageRequest request, QObject* parent)
    : QAbstractItemModel(parent), m_request(std::move(request)) {}

void StoredSnapshotModel::setDays(std::vector<history::DayCount> days) {
    beginResetModel();
    // Answers and retries for the old days no longer match from here on. Clearing m_pending below
    // lets the same keys be asked again for the new days.
    ++m_generation;
    m_days = std::move(days);
    m_pages.clear();
    m_pending.clear();
    endResetModel();
}

void StoredSnapshotModel::setPage(std::uint64_t generation, int dayRow, std::int64_t first,
                                  std::vector<history::SnapshotSummary> rows) {
    const PageKey key{dayRow, static_cast<int>(first / kPageRows)};
    // The erase is also the test that this page was asked for, so a second answer for the same
    // request is dropped.
    if (generation != m_generation || m_pending.erase(key) == 0) {
        return;
    }
    m_pages[key] = std::move(rows);
    // The page just stored is at distance zero, so it outlives the others.
    letGoFarthestFrom(key);
    pageChanged(key);
}

std::optional<history::DayCount> StoredSnapshotModel::dayOf(const QModelIndex& index) const {
    if (!index.isValid()) {
        return std::nullopt;
    }
    const auto row = isDay(index) ? index.row() : static_cast<int>(index.internalId() - 1);
    return m_days[static_cast<std::size_t>(row)];
}

QModelIndex StoredSnapshotModel::index(int row, int column, const QModelIndex& parent) const {
    if (!hasIndex(row, column, parent)) {
        return {};
    }
    // A snapshot row carries its day's row plus one; a day row carries 0.
    return createIndex(row, column, parent.isValid() ? static_cast<quintptr>(parent.row()) + 1 : 0);
}

QModelIndex StoredSnapshotModel::parent(const QModelIndex& child) const {
    if (!child.isValid() || isDay(child)) {
        return {};
    }
    // The parent is a day row, hence its own id of 0: a snapshot row with id 3 lies under day row
    // 2.
    return createIndex(static_cast<int>(child.internalId() - 1), 0, quintptr{0});
}

int StoredSnapshotModel::rowCount(const QModelIndex& parent) const {
    if (!parent.isValid()) {
        return static_cast<int>(m_days.size());
    }
    if (!isDay(parent) || parent.column() != 0) {
        return 0;
    }
    const std::int64_t count = m_days[static_cast<std::size_t>(parent.row())].count;
    // Qt counts rows in int, while a day's count may be larger.
    return static_cast<int>(std::min<std::int64_t>(count, INT_MAX));
}

int StoredSnapshotModel::columnCount(const QModelIndex&) const {
    return 1;
}

QVariant StoredSnapshotModel::data(const QModelIndex& index, int role) const {
    if (role != Qt::DisplayRole || !index.isValid()) {
        return {};
    }
    if (isDay(index)) {
        return dayText(m_days[static_cast<std::size_t>(index.row())]);
    }
    return snapshotText(static_cast<int>(index.internalId() - 1), index.row());
}

QVariant StoredSnapshotModel::snapshotText(int dayRow, int row) const {
    const PageKey key{dayRow, row / kPageRows};
    const auto page = m_pages.find(key);
    if (page == m_pages.end()) {
        ask(key);
        return QString();
    }
    // A page may come back short when snapshots were deleted after the count.
    const auto at = static_cast<std::size_t>(row % kPageRows);
    return at < page->second.size() ? rowText(page->second[at]) : QString();
}

void StoredSnapshotModel::ask(PageKey key) const {
    if (m_pending.contains(key)) {
        return;
    }
    const history::DayCount& day = m_days[static_cast<std::size_t>(key.day)];
    const history::DayRows rows{
        .newestId = day.newestId, .first = std::int64_t{key.page} * kPageRows, .count = kPageRows};
    // The key is entered after the request returns, so the answer must not come from within the
    // call: setPage() would find nothing pending and drop it.
    if (m_request(m_generation, key.day, day, rows)) {
        m_pending.insert(key);
        return;
    }
    auto* self = const_cast<StoredSnapshotModel*>(this);
    // The model is the timer's context object, so the retry dies with it.
    QTimer::singleShot(kRetryMs, self, [self, key, generation = m_generation] {
        if (generation == self->m_generation) {
            // Nothing is asked here: the view is told the rows changed, and if it still shows
            // them, data() asks again.
            self->pageChanged(key);
        }
    });
}

void StoredSnapshotModel::letGoFarthestFrom(PageKey key) {
    while (m_pages.size() > kMaxPages) {
        const auto distance = [key](const PageKey& other) {
            // Pairs compare left to right, so a page of another day is farther than one of the
            // same day, whatever their page numbers.
            return std::pair(std::abs(other.day - key.day), std::abs(other.page - key.page));
        };
        const auto farthest = std::max_element(
            m_pages.begin(), m_pages.end(),
            [&](const auto& a, const auto& b) { return distance(a.first) < distance(b.first); });
        m_pages.erase(farthest);
    }
}

void StoredSnapshotModel::pageChanged(PageKey key) {
    const QModelIndex day = index(key.day, 0);
    const int first = key.page * kPageRows;
    // The last page is cut to the day's length: with 300 rows, page 1 covers rows 256 to 299.
    const int last = std::min(first + kPageRows, rowCount(day)) - 1;
    if (last >= first) {
        Q_EMIT dataChanged(index(first, 0, day), index(last, 0, day), {Qt::DisplayRole});
    }
}

}  // namespace telvix::ui
