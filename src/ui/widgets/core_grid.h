#pragma once

#include <QWidget>
#include <span>
#include <vector>

namespace telvix::ui {

class FractionBar;

// The per-core loads of a machine whose cores do not fit as rows: a grid of small bars, each
// with its value, coloured by load, named "Core %d" and with the core's value in its tooltip.
// As many columns as cells of kCellWidth fit across; the grid holds itself as high as its rows
// at the width it is given (the layouts around it size a page by fixed heights more reliably
// than by a height for each width). The cells are bars that repaint only what a new value
// changes. GUI thread only.
class CoreGrid final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCellWidth = 64;  // at the least
    static constexpr int kCellHeight = 20;
    static constexpr int kSpacing = 4;

    CoreGrid(int count, QWidget* parent = nullptr);

    const std::vector<FractionBar*>& cells() const { return m_cells; }
    // Percentages of the cores in their order; cells beyond the list keep theirs.
    void showValues(std::span<const double> percents);

    // How high the rows of cells are at that width.
    int rowsHeight(int width) const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    void placeCells();

    std::vector<FractionBar*> m_cells;
    std::vector<int> m_bands;  // the load band each cell is coloured for
};

}  // namespace telvix::ui
