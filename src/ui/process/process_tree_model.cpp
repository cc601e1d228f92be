#include "ui/process/process_tree_model.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace telvix::ui {
namespace {

// A parent started before its child, or in the same clock tick with a lower PID: an order
// with no cycles, so a PID reused by a younger process never adopts its elders.
bool mayParent(const process::Process& parent, const process::Process& child) {
    return std::tuple(parent.key.startTicks, parent.key.pid) <
           std::tuple(child.key.startTicks, child.key.pid);
}

}  // namespace

ProcessTreeModel::ProcessTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

ProcessTreeModel::~ProcessTreeModel() = default;

ProcessTreeModel::Node* ProcessTreeModel::nodeOf(const QModelIndex& index) const {
    return index.isValid() && index.model() == this ? static_cast<Node*>(index.internalPointer())
                                                    : nullptr;
}

QModelIndex ProcessTreeModel::indexOf(const Node* node, int column) const {
    return node == nullptr || node == &m_root
               ? QModelIndex()
               : createIndex(node->row, column, const_cast<Node*>(node));
}

QModelIndex ProcessTreeModel::index(int row, int column, const QModelIndex& parent) const {
    const Node* above = parent.isValid() ? nodeOf(parent) : &m_root;
    if (above == nullptr || row < 0 || column < 0 || column >= ProcessColumn::Count ||
        static_cast<std::size_t>(row) >= above->children.size()) {
        return {};
    }
    return createIndex(row, column, above->children[static_cast<std::size_t>(row)]);
}

QModelIndex ProcessTreeModel::parent(const QModelIndex& child) const {
    const Node* node = nodeOf(child);
    return node == nullptr ? QModelIndex() : indexOf(node->parent);
}

int ProcessTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    const Node* node = parent.isValid() ? nodeOf(parent) : &m_root;
    return node == nullptr ? 0 : static_cast<int>(node->children.size());
}

int ProcessTreeModel::columnCount(const QModelIndex&) const {
    return ProcessColumn::Count;
}

QVariant ProcessTreeModel::data(const QModelIndex& index, int role) const {
    const auto* p = processOf(index);
    return p == nullptr ? QVariant() : shownCell(*p, index.column(), role, m_context);
}

QVariant ProcessTreeModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) {
        return QAbstractItemModel::headerData(section, orientation, role);
    }
    return columnTitle(section, m_context.scale);
}

void ProcessTreeModel::append(Node* parent, Node* child) {
    child->parent = parent;
    child->row = static_cast<int>(parent->children.size());
    parent->children.push_back(child);
}

void ProcessTreeModel::detach(Node* child) {
    auto& siblings = child->parent->children;
    siblings.erase(siblings.begin() + child->row);
    for (auto i = static_cast<std::size_t>(child->row); i < siblings.size(); ++i) {
        siblings[i]->row = static_cast<int>(i);
    }
    child->parent = nullptr;
}

// Drops node and its subtree from the index; they are out of the tree already.
void ProcessTreeModel::forget(Node* node) {
    for (Node* child : node->children) {
        forget(child);
    }
    m_nodes.erase(node->process.key);
}

// For each process, the position of its listed parent in processes, or npos for none.
std::vector<std::size_t> ProcessTreeModel::parentsOf(
    const std::vector<process::Process>& processes) {
    std::vector<std::size_t> parents(processes.size(), kNoParent);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        const pid_t wanted = processes[i].parentPid;
        const auto found =
            std::lower_bound(processes.begin(), processes.end(), wanted,
                             [](const process::Process& p, pid_t pid) { return p.key.pid < pid; });
        if (found != processes.end() && found->key.pid == wanted &&
            mayParent(*found, processes[i])) {
            parents[i] = static_cast<std::size_t>(found - processes.begin());
        }
    }
    return parents;
}

void ProcessTreeModel::rebuild(std::vector<process::Process> processes) {
    beginResetModel();
    m_root.children.clear();
    m_nodes.clear();
    const auto parents = parentsOf(processes);
    std::vector<Node*> nodes;
    nodes.reserve(processes.size());
    for (auto& p : processes) {
        auto node = std::make_unique<Node>();
        const auto key = p.key;
        node->process = std::move(p);
        nodes.push_back(m_nodes.emplace(key, std::move(node)).first->second.get());
    }
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        append(parents[i] == kNoParent ? &m_root : nodes[parents[i]], nodes[i]);
    }
    endResetModel();
}

void ProcessTreeModel::update(std::vector<process::Process> processes) {
    if (m_nodes.empty()) {
        if (!processes.empty()) {
            rebuild(std::move(processes));
        }
        return;
    }
    // Which node each process is; those first seen get one, not yet in the tree (a new node
    // has no parent, unlike every node in the tree).
    std::vector<Node*> nodes(processes.size());
    std::vector<bool> fresh(processes.size(), false);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        auto [found, inserted] = m_nodes.try_emplace(processes[i].key);
        if (inserted) {
            found->second = std::make_unique<Node>();
            found->second->process = processes[i];
            fresh[i] = true;
        }
        nodes[i] = found->second.get();
    }
    std::vector<Node*> parents(processes.size(), &m_root);
    {
        const auto positions = parentsOf(processes);
        for (std::size_t i = 0; i < processes.size(); ++i) {
            if (positions[i] != kNoParent) {
                parents[i] = nodes[positions[i]];
            }
        }
    }
    // Ended: in the tree, not in the list. An ended process under an ended parent leaves with it.
    std::vector<Node*> ended;
    {
        std::size_t next = 0;
        for (const auto& [key, node] : m_nodes) {
            while (next < processes.size() && processes[next].key < key) {
                ++next;
            }
            if (next == processes.size() || processes[next].key != key) {
                node->ended = true;
                ended.push_back(node.get());
            }
        }
    }
    std::erase_if(ended, [](const Node* node) { return node->parent->ended; });
    std::vector<std::size_t> moving;
    std::vector<std::size_t> changing;
    std::map<Node*, std::pair<int, int>> changed;  // rows of each parent's changed children
    std::size_t arriving = 0;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (fresh[i]) {
            ++arriving;
        } else if (nodes[i]->parent != parents[i]) {
            moving.push_back(i);
        } else if (nodes[i]->process != processes[i]) {
            changing.push_back(i);
            auto [span, first] =
                changed.try_emplace(nodes[i]->parent, nodes[i]->row, nodes[i]->row);
            span->second.first = std::min(span->second.first, nodes[i]->row);
            span->second.second = std::max(span->second.second, nodes[i]->row);
        }
    }

    // A proxy and a view take each insertion, removal and move on its own, at a cost that
    // grows with the tree (a move or a re-sorted parent costs them the whole layout): past a
    // few, one change of the whole layout is cheaper.
    const bool wholesale = moving.size() + ended.size() + arriving > kStepsApart ||
                           changed.size() > kChangedParentsApart;
    QModelIndexList before;
    if (wholesale) {
        Q_EMIT layoutAboutToBeChanged();
        before = persistentIndexList();
    }

    // New processes under new parents go in with them, in one step per old parent.
    std::map<Node*, std::vector<Node*>> arrivals;
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (fresh[i]) {
            const bool parentIsNew = parents[i] != &m_root && parents[i]->parent == nullptr;
            (parentIsNew ? parents[i]->children : arrivals[parents[i]]).push_back(nodes[i]);
            if (parentIsNew) {
                nodes[i]->parent = parents[i];
                nodes[i]->row = static_cast<int>(parents[i]->children.size()) - 1;
            }
        }
    }
    for (auto& [parent, children] : arrivals) {
        const int first = static_cast<int>(parent->children.size());
        if (!wholesale) {
            beginInsertRows(indexOf(parent), first, first + static_cast<int>(children.size()) - 1);
        }
        for (Node* child : children) {
            append(parent, child);
        }
        if (!wholesale) {
            endInsertRows();
        }
    }
    // Re-parented processes move with their subtrees.
    for (const std::size_t i : moving) {
        Node* node = nodes[i];
        const bool moves =
            wholesale ||
            beginMoveRows(indexOf(node->parent), node->row, node->row, indexOf(parents[i]),
                          static_cast<int>(parents[i]->children.size()));
        if (moves) {
            detach(node);
            append(parents[i], node);
            if (!wholesale) {
                endMoveRows();
            }
        }
        if (node->process != processes[i]) {
            changing.push_back(i);
            auto [span, first] = changed.try_emplace(node->parent, node->row, node->row);
            span->second.first = std::min(span->second.first, node->row);
            span->second.second = std::max(span->second.second, node->row);
        }
    }
    // Ended processes leave; their children that live on have moved away by now.
    for (Node* node : ended) {
        if (!wholesale) {
            beginRemoveRows(indexOf(node->parent), node->row, node->row);
        }
        detach(node);
        if (!wholesale) {
            endRemoveRows();
        }
    }
    for (const std::size_t i : changing) {
        nodes[i]->process = std::move(processes[i]);
    }

    if (wholesale) {
        // Nodes that live on stay where they are in memory; only their rows and parents
        // changed. Ended ones are still there to be told apart.
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            const Node* node = nodeOf(index);
            after << (node->ended ? QModelIndex() : indexOf(node, index.column()));
        }
        changePersistentIndexList(before, after);
    }
    for (Node* node : ended) {
        forget(node);
    }
    if (wholesale) {
        Q_EMIT layoutChanged();
        return;
    }
    // Changed values, one signal per parent over the span of its changed rows; removals above
    // may have moved the rows, so the spans are taken afresh.
    changed.clear();
    for (const std::size_t i : changing) {
        const Node* node = nodes[i];
        auto [span, first] = changed.try_emplace(node->parent, node->row, node->row);
        span->second.first = std::min(span->second.first, node->row);
        span->second.second = std::max(span->second.second, node->row);
    }
    for (const auto& [parent, span] : changed) {
        const QModelIndex above = indexOf(parent);
        Q_EMIT dataChanged(index(span.first, 0, above),
                           index(span.second, ProcessColumn::Count - 1, above));
    }
}

const process::Process* ProcessTreeModel::processOf(const QModelIndex& index) const {
    const Node* node = nodeOf(index);
    return node == nullptr ? nullptr : &node->process;
}

QModelIndex ProcessTreeModel::indexOfKey(const process::ProcessKey& key) const {
    const auto found = m_nodes.find(key);
    return found == m_nodes.end() ? QModelIndex() : indexOf(found->second.get());
}

std::vector<process::Process> ProcessTreeModel::processList() const {
    std::vector<process::Process> list;
    list.reserve(m_nodes.size());
    for (const auto& [key, node] : m_nodes) {
        list.push_back(node->process);
    }
    return list;
}

std::size_t ProcessTreeModel::countIf(
    const std::function<bool(const process::Process&)>& test) const {
    std::size_t count = 0;
    for (const auto& [key, node] : m_nodes) {
        count += test(node->process) ? 1 : 0;
    }
    return count;
}

void ProcessTreeModel::setCpuScale(CpuScale scale, unsigned cores) {
    m_context.scale = scale;
    m_context.cores = cores;
    Q_EMIT headerDataChanged(Qt::Horizontal, ProcessColumn::Cpu, ProcessColumn::Cpu);
    const auto announce = [this](const Node* parent) {
        if (!parent->children.empty()) {
            const QModelIndex above = indexOf(parent);
            Q_EMIT dataChanged(
                index(0, ProcessColumn::Cpu, above),
                index(static_cast<int>(parent->children.size()) - 1, ProcessColumn::Cpu, above));
        }
    };
    announce(&m_root);
    for (const auto& [key, node] : m_nodes) {
        announce(node.get());
    }
}

}  // namespace telvix::ui
