#pragma once

#include <QWidget>
#include <span>
#include <vector>

class QVBoxLayout;

namespace telvix::ui {

class CoreGrid;
class FractionBar;

// One row per CPU: a label "Core %d" above that CPU's bar; beyond kMostRows CPUs, a grid of
// cells named so instead. GUI thread.
class PerCoreRows final : public QWidget {
public:
    // A page 768 high holds about eight rows beside the graph.
    static constexpr int kMostRows = 8;

    explicit PerCoreRows(QWidget* parent = nullptr);

    // Replaces the rows by count rows, "Core 0", "Core 1", ..., or by a grid of count cells.
    void rebuild(int count);
    // Shows per-CPU percentages, rebuilding the rows first when the CPU count differs.
    void showValues(std::span<const double> percents);
    // The bars, in CPU order.
    const std::vector<FractionBar*>& bars() const { return m_bars; }

private:
    QVBoxLayout* m_layout;
    CoreGrid* m_grid = nullptr;  // while the CPUs are shown as a grid
    std::vector<FractionBar*> m_bars;
};

}  // namespace telvix::ui
