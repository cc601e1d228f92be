#include "ui/process/process_table_model.h"

#include <chrono>
#include <iterator>
#include <string>
#include <utility>

#include "common/number_format.h"
#include "common/timestamp.h"
#include "common/units.h"
#include "process/row_diff.h"

namespace telvix::ui {
namespace {

QString stateName(char state) {
    switch (state) {
        case 'R':
            return QStringLiteral("Running");
        case 'S':
            return QStringLiteral("Sleeping");
        case 'D':
            return QStringLiteral("Disk sleep");
        case 'Z':
            return QStringLiteral("Zombie");
        case 'T':
            return QStringLiteral("Stopped");
        case 't':
            return QStringLiteral("Tracing stop");
        case 'I':
            return QStringLiteral("Idle");
        case 'X':
        case 'x':
            return QStringLiteral("Dead");
        case 'P':
            return QStringLiteral("Parked");
        case 'W':
        case 'K':
            return QStringLiteral("Waking");
        default:
            return QString(QLatin1Char(state));
    }
}

QVariant displayed(const process::Process& p, int column) {
    switch (column) {
        case ProcessTableModel::Pid:
            return QString::number(p.key.pid);
        case ProcessTableModel::Name:
            return QString::fromStdString(p.name);
        case ProcessTableModel::User:
            return QString::fromStdString(p.user);
        case ProcessTableModel::Cpu:
            return QString::fromStdString(common::formatFixed(p.cpuPercent, 1));
        case ProcessTableModel::Memory:
            return QString::fromStdString(
                common::readableBytes(static_cast<double>(p.residentBytes)));
        case ProcessTableModel::Threads:
            return QString::number(p.threads);
        case ProcessTableModel::State:
            return stateName(p.state);
        case ProcessTableModel::Started:
            return startedText(p.started, std::chrono::system_clock::now());
        case ProcessTableModel::CommandLine:
            return QString::fromStdString(p.commandLine);
        default:
            return {};
    }
}

QVariant sortKey(const process::Process& p, int column) {
    switch (column) {
        case ProcessTableModel::Pid:
            return static_cast<qlonglong>(p.key.pid);
        case ProcessTableModel::Cpu:
            return p.cpuPercent;
        case ProcessTableModel::Memory:
            return static_cast<qulonglong>(p.residentBytes);
        case ProcessTableModel::Threads:
            return static_cast<qlonglong>(p.threads);
        case ProcessTableModel::Started:
            return static_cast<qlonglong>(
                std::chrono::duration_cast<std::chrono::milliseconds>(p.started.time_since_epoch())
                    .count());
        default:
            return displayed(p, column).toString().toCaseFolded();
    }
}

bool isNumeric(int column) {
    return column == ProcessTableModel::Pid || column == ProcessTableModel::Cpu ||
           column == ProcessTableModel::Memory || column == ProcessTableModel::Threads;
}

}  // namespace

QString startedText(std::chrono::system_clock::time_point started,
                    std::chrono::system_clock::time_point now) {
    if (started == std::chrono::system_clock::time_point{}) {
        return {};
    }
    // "YYYY-MM-DD hh:mm:ss"
    const std::string shown = common::Timestamp::local(started).displayForm();
    const std::string today = common::Timestamp::local(now).displayForm();
    const bool sameDay = shown.compare(0, 10, today, 0, 10) == 0;
    return QString::fromStdString(sameDay ? shown.substr(11) : shown.substr(0, 10));
}

ProcessTableModel::ProcessTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int ProcessTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_processes.size());
}

int ProcessTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant ProcessTableModel::data(const QModelIndex& index, int role) const {
    const auto* p = index.parent().isValid() ? nullptr : processAt(index.row());
    if (p == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return displayed(*p, index.column());
        case Qt::ToolTipRole:
            if (index.column() == Started &&
                p->started != std::chrono::system_clock::time_point{}) {
                return QString::fromStdString(common::Timestamp::local(p->started).displayForm());
            }
            return index.column() == CommandLine || index.column() == Name
                       ? displayed(*p, index.column())
                       : QVariant();
        case SortRole:
            return sortKey(*p, index.column());
        case Qt::TextAlignmentRole:
            return isNumeric(index.column()) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                             : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        default:
            return {};
    }
}

QVariant ProcessTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractTableModel::headerData(section, orientation, role);
    }
    static const char* const titles[] = {"PID",     "Name",  "User",    "CPU %",       "Memory",
                                         "Threads", "State", "Started", "Command line"};
    if (section < 0 || section >= ColumnCount) {
        return {};
    }
    return QString::fromLatin1(titles[section]);
}

void ProcessTableModel::update(std::vector<process::Process> processes) {
    const auto diff = process::diffRows(m_processes, processes);
    const auto first = [](const process::RowRange& range) {
        return static_cast<long>(range.first);
    };
    const auto end = [](const process::RowRange& range) {
        return static_cast<long>(range.last) + 1;
    };
    for (const auto& range : diff.removed) {
        beginRemoveRows({}, static_cast<int>(range.first), static_cast<int>(range.last));
        m_processes.erase(m_processes.begin() + first(range), m_processes.begin() + end(range));
        endRemoveRows();
    }
    for (const auto& range : diff.inserted) {
        beginInsertRows({}, static_cast<int>(range.first), static_cast<int>(range.last));
        m_processes.insert(m_processes.begin() + first(range),
                           std::make_move_iterator(processes.begin() + first(range)),
                           std::make_move_iterator(processes.begin() + end(range)));
        endInsertRows();
    }
    for (const auto& range : diff.changed) {
        std::move(processes.begin() + first(range), processes.begin() + end(range),
                  m_processes.begin() + first(range));
    }
    // One signal over the span: the proxy re-sorts it in one pass, not once per run.
    if (!diff.changed.empty()) {
        Q_EMIT dataChanged(index(static_cast<int>(diff.changed.front().first), 0),
                           index(static_cast<int>(diff.changed.back().last), ColumnCount - 1));
    }
}

const process::Process* ProcessTableModel::processAt(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= m_processes.size()) {
        return nullptr;
    }
    return &m_processes[static_cast<std::size_t>(row)];
}

}  // namespace telvix::ui
