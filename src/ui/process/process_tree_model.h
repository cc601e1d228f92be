#pragma once

#include <QAbstractItemModel>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "process/process.h"
#include "ui/process/process_columns.h"
#include "ui/process/process_source.h"

namespace telvix::ui {

// The process list as a tree: each process under its parent, a process whose parent is not
// listed at the top. Each refresh is applied in place: processes that came are inserted with
// whatever subtree they bring, re-parented ones are moved (their subtree and a view's
// expansion and selection go with them), ended ones are removed, and changed values are
// announced per parent. GUI thread only.
class ProcessTreeModel final : public QAbstractItemModel, public ProcessSource {
    Q_OBJECT

public:
    explicit ProcessTreeModel(QObject* parent = nullptr);
    ~ProcessTreeModel() override;
    Q_DISABLE_COPY_MOVE(ProcessTreeModel)

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    void update(std::vector<process::Process> processes) override;
    const process::Process* processOf(const QModelIndex& index) const override;
    QModelIndex indexOfKey(const process::ProcessKey& key) const override;
    std::vector<process::Process> processList() const override;
    std::size_t processCount() const override { return m_nodes.size(); }
    std::size_t countIf(const std::function<bool(const process::Process&)>& test) const override;
    void setCpuScale(CpuScale scale, unsigned cores) override;

private:
    struct Node {
        process::Process process;
        Node* parent = nullptr;
        int row = 0;  // among the parent's children
        std::vector<Node*> children;
        bool ended = false;
    };
    static constexpr std::size_t kNoParent = SIZE_MAX;
    // Up to this many insertions, removals and moves, and parents with changed children, are
    // announced one by one.
    static constexpr std::size_t kStepsApart = 16;
    static constexpr std::size_t kChangedParentsApart = 8;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(const Node* node, int column = 0) const;
    static void append(Node* parent, Node* child);
    static void detach(Node* child);
    void forget(Node* node);
    void rebuild(std::vector<process::Process> processes);
    static std::vector<std::size_t> parentsOf(const std::vector<process::Process>& processes);

    Node m_root;
    std::map<process::ProcessKey, std::unique_ptr<Node>> m_nodes;
    CellContext m_context;
};

}  // namespace telvix::ui
