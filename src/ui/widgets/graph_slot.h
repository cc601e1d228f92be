#pragma once

#include <QLineF>
#include <QWidget>
#include <vector>

#include "graph/sparkline.h"

namespace telvix::ui {

// Shows one history drawing; at least 620 by 120, the area the dashboard draws into.
// GUI thread only.
class GraphSlot final : public QWidget {
    Q_OBJECT
public:
    explicit GraphSlot(QWidget* parent = nullptr);

    const graph::Drawing& drawing() const { return m_drawing; }
    // Takes the drawing by swapping, so the caller gets the previous one's storage back to
    // draw the next frame into. Repaints only when the segments changed.
    void setDrawing(graph::Drawing& drawing);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    graph::Drawing m_drawing;
    std::vector<QLineF> m_lines;  // reused by every paint
};

}  // namespace telvix::ui
