#pragma once

#include <QWidget>
#include <span>
#include <vector>

namespace telvix::ui {

class FractionBar;

// The per-core loads of a machine whose cores do not fit as rows: a grid of small bars, each
// with its value, coloured by load, named "Core %d" and with the core's value in its tooltip.
// As many columns as cells of kCellWidth fit across; the grid is as high as its rows. The
// cells are bars that repaint only what a new value changes. GUI thread only.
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

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    void placeCells();

    std::vector<FractionBar*> m_cells;
    std::vector<int> m_bands;  // the load band each cell is coloured for
};

}  // namespace telvix::ui
