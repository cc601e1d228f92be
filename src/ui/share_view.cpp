/*
 * Shows one percentage twice: as a graph, redrawn only when its series or the slot's size has
 * changed, and as a bar, set on each call from an eased value that this class only reads.
 */
#include "ui/share_view.h"

#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"

namespace telvix::ui {

ShareView::ShareView(FractionBar* bar, GraphSlot* graph, monitor::Series series,
                     const EasedValue* eased)
    : m_bar(bar), m_graph(graph), m_series(series), m_eased(eased) {
    m_bar->setPaintedAtOnce(true);
}

int ShareView::operator()(const TelemetryFrame& telemetry) {
    if (telemetry.generationOf(m_series) != m_drawnGeneration || !m_graph->drawnAtItsSize()) {
        // Noted before drawing, so a draw that returns false is not repeated for the same
        // generation while the size still fits.
        m_drawnGeneration = telemetry.generationOf(m_series);
        const auto& history = telemetry.of(m_series);
        if (graph::DrawSparklineInto(m_drawing, history, m_graph->drawingWidth(),
                                     m_graph->drawingHeight(), 100)) {
            m_values.assign(history, {}, {100, 0}, telemetry.targets.TS);
            m_graph->setDrawing(m_drawing, m_values);
        }
    }
    // Last, so that its painting at once takes the graph's new drawing along.
    m_bar->setFraction(m_eased->value / 100);
    // The eased value is a percentage and the bar takes a fraction: 37 is compared as 0.37.
    return framesUntil(*m_eased, [this](double share) { return !m_bar->shows(share / 100); });
}

}  // namespace telvix::ui
