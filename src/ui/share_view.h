#pragma once

#include <cstdint>

#include "graph/sparkline.h"
#include "monitor/stats.h"
#include "ui/dashboard.h"
#include "ui/telemetry.h"
#include "ui/widgets/graph_slot.h"

namespace telvix::ui {

class FractionBar;

// A share's bar and its two-minute graph: the bar follows the eased value, the graph is
// redrawn when its series has a new sample or the slot changed size. Returns, as a frame view
// does, in how many frames the bar changes next. GUI thread.
class ShareView {
public:
    ShareView(FractionBar* bar, GraphSlot* graph, monitor::Series series, const EasedValue* eased);

    int operator()(const TelemetryFrame& telemetry);

private:
    FractionBar* m_bar;
    GraphSlot* m_graph;
    monitor::Series m_series;
    const EasedValue* m_eased;
    graph::Drawing m_drawing;
    GraphValues m_values;
    std::uint64_t m_drawnGeneration = 0;
};

}  // namespace telvix::ui
