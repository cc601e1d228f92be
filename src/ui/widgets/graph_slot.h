#pragma once

#include <QLineF>
#include <QWidget>
#include <vector>

#include "graph/sparkline.h"

namespace telvix::ui {

// Shows one history drawing, as wide and as high as its page gives it (620 by 120 asked for, at
// least kMinimumWidth by kHeight), and the dashboard draws at that real size. GUI thread only.
class GraphSlot final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 200;
    static constexpr int kHeight = 120;

    explicit GraphSlot(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // The size to draw at: the slot's own, as laid out.
    float drawingWidth() const { return static_cast<float>(width()); }
    float drawingHeight() const { return static_cast<float>(height()); }

    const graph::Drawing& drawing() const { return m_drawing; }
    // Whether the drawing shown was made for the slot's present size.
    bool drawnAtItsSize() const {
        return m_drawing.width == drawingWidth() && m_drawing.height == drawingHeight();
    }
    // Takes the drawing by swapping, so the caller gets the previous one's storage back to
    // draw the next frame into. Repaints only when the segments changed. A drawing made for
    // another size (the slot was resized since) is stretched over the slot until the next.
    void setDrawing(graph::Drawing& drawing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    graph::Drawing m_drawing;
    std::vector<QLineF> m_lines;  // reused by every paint
};

}  // namespace telvix::ui
