#pragma once

#include <QAbstractItemModel>
#include <compare>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "history/reader.h"

namespace telvix::ui {

// The snapshots of earlier runs as a tree: a row per day, newest first, reading
// "YYYY-MM-DD (n)", with that day's snapshots under it, newest first. A day is counted, not
// loaded: the rows a view shows are asked for a page at a time, so a day of any length costs
// the window the pages in view. GUI thread only.
class StoredSnapshotModel final : public QAbstractItemModel {
    Q_OBJECT

public:
    static constexpr int kPageRows = 256;
    // Pages kept at most; the ones farthest from the latest arrival are let go first.
    static constexpr std::size_t kMaxPages = 64;

    // Asks for one page of a day; false when it cannot be asked now (asked again shortly).
    // The answer goes to setPage with the same generation and day row.
    using PageRequest = std::function<bool(std::uint64_t generation, int dayRow,
                                           const history::DayCount& day, history::DayRows rows)>;

    StoredSnapshotModel(PageRequest request, QObject* parent);
    Q_DISABLE_COPY_MOVE(StoredSnapshotModel)

    // Starts again with these days; answers to earlier requests are ignored from now on.
    void setDays(std::vector<history::DayCount> days);
    void setPage(std::uint64_t generation, int dayRow, std::int64_t first,
                 std::vector<history::SnapshotSummary> rows);

    // The day a row stands for or lies in.
    std::optional<history::DayCount> dayOf(const QModelIndex& index) const;
    static bool isDay(const QModelIndex& index) {
        return index.isValid() && index.internalId() == 0;
    }
    std::size_t pagesHeld() const { return m_pages.size(); }

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    struct PageKey {
        int day = 0;
        int page = 0;
        friend auto operator<=>(const PageKey&, const PageKey&) = default;
    };

    QVariant snapshotText(int dayRow, int row) const;
    void ask(PageKey key) const;
    void letGoFarthestFrom(PageKey key);
    void pageChanged(PageKey key);

    PageRequest m_request;
    std::uint64_t m_generation = 0;
    std::vector<history::DayCount> m_days;
    std::map<PageKey, std::vector<history::SnapshotSummary>> m_pages;
    // Filled in by data(), which the view calls as const.
    mutable std::set<PageKey> m_pending;
};

}  // namespace telvix::ui
