#pragma once

#include <QObject>
#include <QTimer>
#include <span>
#include <stop_token>
#include <string>
#include <vector>

#include "graph/sparkline.h"

namespace telvix::ui {

struct WindowContext;

inline constexpr double kEasing = 0.18;

// One frame's step of a displayed value toward its target.
double ease(double current, double target);

// The refresh loop: every 33 ms on the GUI thread it eases the displayed values toward the
// session's targets, sets the bars and the network label and redraws the three graphs.
// Runs from construction for as long as it exists.
class Dashboard final : public QObject {
    Q_OBJECT
public:
    Dashboard(WindowContext& ctx, QObject* parent);

    void frame();

private:
    WindowContext& m_ctx;
    QTimer m_timer;
    double m_curCPU = 0;
    double m_curRAM = 0;
    double m_curUpBps = 0;
    double m_curDownBps = 0;
    // Kept across frames so that a frame reuses their storage instead of allocating.
    std::vector<double> m_cpuValues, m_ramValues, m_upValues, m_downValues;
    graph::Drawing m_cpuDrawing, m_ramDrawing, m_netDrawing;
    std::string m_netText, m_netScratch;
};

// The per-core task of a session: every 500 ms until stop, reads the per-CPU percentages and
// posts them to the GUI thread. Never waits for the GUI thread.
void runPerCoreTask(WindowContext& ctx, std::stop_token stop);

// Replaces the per-core rows by count rows "Core 0", "Core 1", ... each above its bar.
void rebuildPerCoreBars(WindowContext& ctx, int count);
// Shows per-CPU percentages, rebuilding the rows first when the CPU count differs.
void showPerCoreValues(WindowContext& ctx, std::span<const double> percents);

// Keeps the two per-core check boxes in step and shows or hides the per-core rows.
void attachPerCoreToggles(WindowContext& ctx);

}  // namespace telvix::ui
