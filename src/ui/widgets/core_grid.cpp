/*
 * Shows one bar for each core in equal cells, coloured by load. The width drives the geometry: a
 * resize derives the columns, from them the rows and the fixed height, and then places the cells
 * by hand, without a layout object. New values reach the bars in core order, and the remembered
 * bands tell which of them need another colour.
 */
#include "ui/widgets/core_grid.h"

#include <QCoreApplication>
#include <QPalette>
#include <algorithm>
#include <array>

#include "ui/widgets/fraction_bar.h"

namespace telvix::ui {
namespace {

// Quiet while a core idles, loud when it is busy: below half, below 85 % and above.
constexpr std::array kBandTops{50.0, 85.0};
const std::array<QColor, 3> kBandColors{QColor(0, 110, 96), QColor(176, 112, 0), QColor(153, 0, 0)};

// A load on a limit belongs to the band above: 49.9 gives 0, 50 gives 1 and 85 gives 2.
int bandOf(double percent) {
    int band = 0;
    while (band < static_cast<int>(kBandTops.size()) && percent >= kBandTops[band]) {
        ++band;
    }
    return band;
}

QString coreName(std::size_t index) {
    return QCoreApplication::translate("PerCore", "Core %1").arg(index);
}

}  // namespace

CoreGrid::CoreGrid(int count, QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMinimumWidth(kCellWidth);
    m_cells.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        auto* cell = new FractionBar(this);
        const QString name = coreName(static_cast<std::size_t>(i));
        cell->setAccessibleName(name);
        cell->setToolTip(name + QStringLiteral(": ") + cell->text());
        cell->setMinimumSize(kCellWidth, kCellHeight);
        m_cells.push_back(cell);
    }
    // No load has band -1, so the first showValues colours every cell.
    m_bands.assign(m_cells.size(), -1);
    // A provisional height until the first resize: 620 fits nine columns, so 20 cores take three
    // rows, 68 pixels high.
    setFixedHeight(rowsHeight(620));
    showValues({});
}

int CoreGrid::columnsFor(int width) const {
    // The last column needs no spacing after it, hence the one added to the width: 132 pixels fit
    // (132 + 4) / 68 = 2 columns.
    const int fit = std::max(1, (width + kSpacing) / (kCellWidth + kSpacing));
    // At least 1 even without cells, since the callers divide by it.
    return std::clamp(static_cast<int>(m_cells.size()), 1, fit);
}

int CoreGrid::rowsHeight(int width) const {
    const int columns = columnsFor(width);
    const int rows = (static_cast<int>(m_cells.size()) + columns - 1) / columns;
    return rows == 0 ? 0 : rows * kCellHeight + (rows - 1) * kSpacing;
}

void CoreGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The height follows from the width alone, so this settles after one more layout.
    if (const int height = rowsHeight(width()); height != minimumHeight()) {
        setFixedHeight(height);
    }
    placeCells();
}

void CoreGrid::placeCells() {
    const int columns = columnsFor(width());
    // Spare width is shared out: four columns in 300 pixels get (300 - 12) / 4 = 72 each.
    const int cellWidth = std::max(kCellWidth, (width() - (columns - 1) * kSpacing) / columns);
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        const int row = static_cast<int>(i) / columns;
        const int column = static_cast<int>(i) % columns;
        m_cells[i]->setGeometry(column * (cellWidth + kSpacing), row * (kCellHeight + kSpacing),
                                cellWidth, kCellHeight);
    }
}

void CoreGrid::showValues(std::span<const double> percents) {
    for (std::size_t i = 0; i < m_cells.size(); ++i) {
        FractionBar* cell = m_cells[i];
        // A core beyond the list gets its own value back, so the constructor's empty list still
        // sets the colours.
        const double percent = i < percents.size() ? percents[i] : cell->fraction() * 100;
        const QString before = cell->text();
        cell->setFraction(percent / 100);
        if (cell->text() != before) {
            cell->setToolTip(coreName(i) + QStringLiteral(": ") + cell->text());
        }
        // A new colour repaints the cell whole; it changes only when the load crosses a band.
        const int band = bandOf(percent);
        if (band != m_bands[i]) {
            m_bands[i] = band;
            QPalette colors = cell->palette();
            colors.setColor(QPalette::Highlight, kBandColors[static_cast<std::size_t>(band)]);
            cell->setPalette(colors);
        }
    }
}

}  // namespace telvix::ui
