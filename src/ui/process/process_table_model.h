#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <memory>
#include <vector>

#include "process/process.h"
#include "ui/process/process_columns.h"
#include "ui/process/process_source.h"

namespace telvix::ui {

// The process list as a table, one row per process in PID order. Each refresh is applied in
// place (rows removed, inserted and changed, never a reset), so a view over it, or over a
// proxy that sorts and filters it, keeps its sort, scroll position and selection: a row stays
// with its process, and a process that ends takes its row with it. GUI thread only.
class ProcessTableModel final : public QAbstractTableModel, public ProcessSource {
    Q_OBJECT

public:
    explicit ProcessTableModel(QObject* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProcessTableModel)

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void update(std::vector<process::Process> processes) override;
    const process::Process* processOf(const QModelIndex& index) const override;
    QModelIndex indexOfKey(const process::ProcessKey& key) const override;
    std::vector<process::Process> processList() const override;
    std::size_t processCount() const override { return m_processes.size(); }
    std::size_t countIf(const std::function<bool(const process::Process&)>& test) const override;
    void setCpuScale(CpuScale scale, unsigned cores) override;

    // The process in row, or null for a row outside the table.
    const process::Process* processAt(int row) const;

private:
    // Each on its own, so that rows come and go without moving thousands of processes.
    std::vector<std::unique_ptr<process::Process>> m_processes;
    CellContext m_context;
};

}  // namespace telvix::ui
