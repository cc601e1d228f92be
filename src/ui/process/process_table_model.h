#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <chrono>
#include <vector>

#include "process/process.h"

namespace telvix::ui {

// When a process started, in local time: the time of day for one started on now's day, the
// date for an older one (the full instant is the cell's tool tip). Empty for an unknown start.
QString startedText(std::chrono::system_clock::time_point started,
                    std::chrono::system_clock::time_point now);

// The process list as a table, one row per process in PID order. Each refresh is applied in
// place (rows removed, inserted and changed, never a reset), so a view over it, or over a
// proxy that sorts and filters it, keeps its sort, scroll position and selection: a row stays
// with its process, and a process that ends takes its row with it. GUI thread only.
class ProcessTableModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { Pid, Name, User, Cpu, Memory, Threads, State, Started, CommandLine, ColumnCount };
    // The raw value to sort by: numbers as numbers, times as seconds since the epoch.
    static constexpr int SortRole = Qt::UserRole;

    explicit ProcessTableModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProcessTableModel)

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // processes as a process reader returns them: sorted by key.
    void update(std::vector<process::Process> processes);

    // The process in row, or null for a row outside the table.
    const process::Process* processAt(int row) const;
    const std::vector<process::Process>& processes() const { return m_processes; }

private:
    std::vector<process::Process> m_processes;
};

}  // namespace telvix::ui
