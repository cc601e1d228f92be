#pragma once

#include <QLineF>
#include <QString>
#include <QWidget>
#include <array>
#include <span>
#include <vector>

#include "common/timestamp.h"
#include "graph/sparkline.h"
#include "monitor/registry.h"

namespace telvix::ui {

// How a slot's axes and readout describe its drawing; set once by its tab.
struct GraphAxes {
    monitor::Unit unit = monitor::Unit::Percent;
    // Of the lines in the readout and the peaks, in the order they are drawn; the second
    // empty for a graph of one line.
    std::array<QString, 2> names;
    // Each line scaled to its own top: the second line's scale goes on the right.
    bool ownScales = false;
    double period = 0.5;  // seconds between two values
};

// What one drawing shows, for its axes and readout: the values drawn, the value at the top of
// each line's scale and when the newest value was read.
struct GraphValues {
    std::array<std::vector<double>, 2> series;
    std::array<double, 2> tops{};
    common::Timestamp newest;

    // Copies the series in, reusing the storage.
    void assign(std::span<const double> first, std::span<const double> second,
                std::array<double, 2> scaleTops, const common::Timestamp& newestValue);
};

// Shows one history drawing, as wide and as high as its page gives it (620 by 120 asked for, at
// least kMinimumWidth by kHeight), and the dashboard draws at that real size. With axes, the
// drawing takes that size inside a value scale on the left (and on the right for a second line
// of its own scale), a time scale below and a line above for the lines' peaks and the readout
// of the values under the pointer. GUI thread only.
class GraphSlot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 200;
    static constexpr int kHeight = 120;

    explicit GraphSlot(QWidget* parent = nullptr);

    void setAxes(const GraphAxes& axes);

    QSize sizeHint() const override;

    // The size to draw at: the drawing area's, as laid out.
    float drawingWidth() const { return static_cast<float>(plotArea().width()); }
    float drawingHeight() const { return static_cast<float>(plotArea().height()); }
    // Where the drawing goes, in the slot's coordinates.
    QRect plotArea() const;

    const graph::Drawing& drawing() const { return m_drawing; }
    // Whether the drawing shown was made for the slot's present size.
    bool drawnAtItsSize() const {
        return m_drawing.width == drawingWidth() && m_drawing.height == drawingHeight();
    }
    // Takes the drawing by swapping, so the caller gets the previous one's storage back to
    // draw the next frame into. Repaints only when the segments changed, and then only the
    // drawing area. A drawing made for another size (the slot was resized since) is stretched
    // over the slot until the next.
    void setDrawing(graph::Drawing& drawing);
    // The same with what the drawing shows, swapped likewise, for the axes and the readout;
    // repaints the axes only when their labels change.
    void setDrawing(graph::Drawing& drawing, GraphValues& values);

    // A label of an axis or the peaks: where it is written and what it says.
    struct Label {
        enum class Kind { Value, SecondValue, Time, Peaks, LineName };
        QRect box;
        QString text;
        int flags = 0;
        Kind kind = Kind::Value;

        bool operator==(const Label&) const = default;
    };
    const std::vector<Label>& labels() const { return m_labels; }
    // On a graph of two lines, each line's name at its newest end, so that the lines tell apart
    // without their colours; where the two ends meet, the second stands left of the first.
    std::vector<Label> lineNameLabels() const;
    // What the readout shows for the pointer at x (slot coordinates); empty off the drawing or
    // without values.
    QString readoutAt(int x) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Margins {
        int left = 0, top = 0, right = 0, bottom = 0;
    };
    void layoutAxes();
    QPointF placed(const graph::Point& point) const;
    QString readable(double value) const;

    bool m_hasAxes = false;
    GraphAxes m_axes;
    Margins m_margins;
    graph::Drawing m_drawing;
    GraphValues m_values;
    std::vector<Label> m_labels;
    std::vector<Label> m_labelsBefore;  // reused to tell whether a new drawing moved a label
    std::vector<int> m_gridRows;        // y of the value marks' lines
    std::vector<QLineF> m_lines;        // reused by every paint
    int m_hoverX = -1;
};

}  // namespace telvix::ui
