/*
 * Feeds a table view from a fleet::HostTable and keeps the view in step as the table changes.
 * Answers, clearing and sorting all pass through update(), which alone replaces the stored table
 * and picks between a repaint and a model reset. The view then reads back through rowCount(),
 * data() and headerData(), whose column numbers are cast straight to fleet::Column. Row numbers
 * hold just until the next reset, so a host is remembered by its key and found again with hostAt()
 * and rowOf().
 */
#include "ui/fleet/host_table_model.h"

#include <QColor>
#include <algorithm>

#include "common/units.h"
#include "monitor/registry.h"

namespace telvix::ui {
namespace {

// Keys come out in row order, so comparing two such lists finds a changed order as well as a host
// added or gone.
std::vector<fleet::HostKey> keysOf(const fleet::HostTable& table) {
    std::vector<fleet::HostKey> keys;
    keys.reserve(table.rows().size());
    for (const fleet::HostRow& row : table.rows()) {
        keys.push_back(row.key);
    }
    return keys;
}

// There is no default case, so a compiler that checks switches can point out a state added later;
// Unknown shares the final return.
QString stateText(fleet::HostState state) {
    switch (state) {
        case fleet::HostState::Up:
            return HostTableModel::tr("up");
        case fleet::HostState::Down:
            return HostTableModel::tr("down");
        case fleet::HostState::Unknown:
            break;
    }
    return HostTableModel::tr("unknown");
}

}  // namespace

HostTableModel::HostTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// Host and State hold no numeric reading and give an empty string. The unit is chosen by column
// alone, so value must already be in that column's unit.
QString HostTableModel::readingText(fleet::Column column, double value) {
    switch (column) {
        case fleet::Column::Cpu:
        case fleet::Column::Memory:
            return QString::fromStdString(monitor::readable(monitor::Unit::Percent, value));
        case fleet::Column::Network:
        case fleet::Column::Disk:
            return QString::fromStdString(monitor::readable(monitor::Unit::BytesPerSecond, value));
        case fleet::Column::Temperature:
            return QString::fromStdString(common::readableCelsius(value));
        case fleet::Column::Host:
        case fleet::Column::State:
            break;
    }
    return {};
}

// The change runs before this returns, which is why callers may capture their arguments by
// reference. With rows A, B, a new reading for B leaves the keys equal and sends dataChanged; a
// sort to B, A makes them differ and resets the model, and a view drops its selection on a reset.
template <typename Change>
void HostTableModel::update(Change change) {
    // Changed on a copy: the rows may change under the view only inside a reset.
    fleet::HostTable next = m_table;
    change(next);
    if (keysOf(next) == keysOf(m_table)) {
        // Moved from only after the comparison above, which still needs next's rows.
        m_table = std::move(next);
        // Without rows the last index would be at row -1, which is no valid cell to announce.
        if (rowCount() > 0) {
            // Covers the whole table, since the change does not say which cells it touched.
            Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
        }
        return;
    }
    beginResetModel();
    m_table = std::move(next);
    endResetModel();
}

void HostTableModel::setCurrent(const fleet::CurrentAnswers& answers) {
    update([&answers](fleet::HostTable& table) { table.setCurrent(answers); });
}

void HostTableModel::setLastHour(const fleet::LastHourAnswers& answers) {
    update([&answers](fleet::HostTable& table) { table.setLastHour(answers); });
}

void HostTableModel::clear() {
    update([](fleet::HostTable& table) { table.clear(); });
}

// A column outside the table, such as the -1 Qt uses for no sorting, leaves the order as it is.
// The check also keeps the cast to fleet::Column within the known columns.
void HostTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= columnCount()) {
        return;
    }
    update([column, order](fleet::HostTable& table) {
        table.sortBy(static_cast<fleet::Column>(column), order == Qt::DescendingOrder);
    });
}

// The key is returned by value, so it stays usable after an update has replaced the rows.
std::optional<fleet::HostKey> HostTableModel::hostAt(int row) const {
    if (row < 0 || row >= rowCount()) {
        return std::nullopt;
    }
    return m_table.rows()[static_cast<std::size_t>(row)].key;
}

// Searches from the top, so the cost grows with the number of hosts.
int HostTableModel::rowOf(const fleet::HostKey& host) const {
    const auto& rows = m_table.rows();
    const auto it = std::ranges::find(rows, host, &fleet::HostRow::key);
    return it == rows.end() ? -1 : static_cast<int>(it - rows.begin());
}

// A table has no children: a valid parent is a cell, and cells report zero rows and columns.
int HostTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_table.rows().size());
}

int HostTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(fleet::kColumnCount);
}

QVariant HostTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const fleet::HostRow& row = m_table.rows()[static_cast<std::size_t>(index.row())];
    const auto column = static_cast<fleet::Column>(index.column());
    switch (role) {
        case Qt::DisplayRole:
            if (column == fleet::Column::Host) {
                return QString::fromStdString(row.key.instance);
            }
            if (column == fleet::Column::State) {
                return stateText(row.state);
            }
            // Readings start after Host and State, so column 2 reads now[0] and column 3 reads
            // now[1]. Both earlier columns must have returned by here: the subtraction is
            // unsigned, and column 1 would wrap round to a huge index.
            if (const auto& value = row.now[static_cast<std::size_t>(index.column()) - 2]) {
                return readingText(column, *value);
            }
            // A dash tells a missing reading from a real zero. The sparkline delegate measures
            // this same text to find its room.
            return QStringLiteral("–");
        case Qt::ToolTipRole:
            if (column == fleet::Column::Host) {
                return tr("%1, job %2")
                    .arg(QString::fromStdString(row.key.instance),
                         QString::fromStdString(row.key.job));
            }
            return {};
        case Qt::ForegroundRole:
            if (column == fleet::Column::State && row.state == fleet::HostState::Down) {
                return QColor(230, 60, 60);
            }
            return {};
        case Qt::TextAlignmentRole:
            // Right-aligned text leaves the left of the cell free for the sparkline.
            return column == fleet::Column::Host ? QVariant(Qt::AlignLeft | Qt::AlignVCenter)
                                                 : QVariant(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
    }
}

// Row headers get no text, and a section beyond the known columns falls through to the empty value
// at the end.
QVariant HostTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return {};
    }
    switch (static_cast<fleet::Column>(section)) {
        case fleet::Column::Host:
            return tr("Host");
        case fleet::Column::State:
            return tr("State");
        case fleet::Column::Cpu:
            return tr("CPU");
        case fleet::Column::Memory:
            return tr("Memory");
        case fleet::Column::Network:
            return tr("Network");
        case fleet::Column::Disk:
            return tr("Disk");
        case fleet::Column::Temperature:
            return tr("Hottest");
    }
    return {};
}

}  // namespace telvix::ui
