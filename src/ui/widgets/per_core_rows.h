#pragma once

#include <QWidget>
#include <span>
#include <vector>

class QVBoxLayout;

namespace telvix::ui {

class FractionBar;

// One row per CPU: a label "Core %d" above that CPU's bar. GUI thread.
class PerCoreRows final : public QWidget {
public:
    explicit PerCoreRows(QWidget* parent = nullptr);

    // Replaces the rows by count rows, "Core 0", "Core 1", ...
    void rebuild(int count);
    // Shows per-CPU percentages, rebuilding the rows first when the CPU count differs.
    void showValues(std::span<const double> percents);
    // The bars, in CPU order.
    const std::vector<FractionBar*>& bars() const { return m_bars; }

private:
    QVBoxLayout* m_layout;
    std::vector<FractionBar*> m_bars;
};

}  // namespace telvix::ui
