/*
 * Shows per-CPU load as labelled bars or, above kMostRows CPUs, as one grid. Either way the bars
 * end up in m_bars, whose size stands for the CPU count on show. showValues compares it with the
 * incoming percentages, rebuilds on a difference, then hands the values to the grid or sets each
 * bar itself.
 */
#include "ui/widgets/per_core_rows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/widgets/core_grid.h"
#include "ui/widgets/fraction_bar.h"

namespace telvix::ui {

PerCoreRows::PerCoreRows(QWidget* parent) : QWidget(parent), m_layout(new QVBoxLayout(this)) {
    m_layout->setContentsMargins(0, 0, 0, 0);
}

void PerCoreRows::rebuild(int count) {
    // A layout item doesn't own its widget, so both are deleted. The bars go with their row or
    // grid, which is why m_bars and m_grid are cleared before anything is built.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_bars.clear();
    m_grid = nullptr;
    if (count > kMostRows) {
        m_grid = new CoreGrid(count);
        m_grid->setObjectName(QStringLiteral("perCoreGrid"));
        m_grid->setAccessibleName(QCoreApplication::translate("PerCore", "Per-core CPU load"));
        m_layout->addWidget(m_grid);
        m_bars = m_grid->cells();
        return;
    }
    for (int i = 0; i < count; ++i) {
        auto* row = new QWidget;
        auto* rowLayout = new QVBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        const QString name = QCoreApplication::translate("PerCore", "Core %1").arg(i);
        rowLayout->addWidget(new QLabel(name));
        auto* bar = new FractionBar;
        bar->setAccessibleName(name);
        rowLayout->addWidget(bar);
        m_layout->addWidget(row);
        m_bars.push_back(bar);
    }
}

void PerCoreRows::showValues(std::span<const double> percents) {
    if (percents.size() != m_bars.size()) {
        rebuild(static_cast<int>(percents.size()));
    }
    if (m_grid) {
        m_grid->showValues(percents);
        return;
    }
    // Bars take fractions: 45 percent is set as 0.45.
    for (std::size_t i = 0; i < std::min(percents.size(), m_bars.size()); ++i) {
        m_bars[i]->setFraction(percents[i] / 100);
    }
}

}  // namespace telvix::ui
