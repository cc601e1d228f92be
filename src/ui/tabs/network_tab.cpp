/*
 * Shows the network speeds as a text label, a two-line history graph and a table of interfaces.
 * networkTab builds the widgets and moves a NetworkView into the dashboard, which calls it with
 * telemetry frames. The label follows the eased speeds from frame to frame, while the table and
 * graph wait for a new generation of the download series, or for the graph a change of size. Each
 * call returns the number of frames until the label's digits next change.
 */
#include "ui/tabs/network_tab.h"

#include <QCoreApplication>
#include <QLabel>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/number_format.h"
#include "common/units.h"
#include "graph/sparkline.h"
#include "monitor/net_interfaces.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct NetworkTexts {
    Q_DECLARE_TR_FUNCTIONS(NetworkTab)
};

// The label's two whole numbers, "down up", compared from frame to frame.
void netFigures(std::string& out, double downBps, double upBps) {
    // Speeds of 1234.4 and 56 give "1234 56". The single space is what netText splits on, so
    // neither number may contain one.
    out.clear();
    common::appendFixed(out, downBps, 0);
    out.push_back(' ');
    common::appendFixed(out, upBps, 0);
}

QString netText(std::string_view figures) {
    const std::size_t space = figures.find(' ');
    const auto part = [](std::string_view digits) {
        return QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size()));
    };
    return NetworkTexts::tr("Net: %1 B/s down | %2 B/s up")
        .arg(part(figures.substr(0, space)), part(figures.substr(space + 1)));
}

// Makes one row per interface, with cells in the order of the column titles given to the table in
// networkTab.
std::vector<QStringList> interfaceRows(const std::vector<monitor::InterfaceActivity>& list) {
    const auto bytes = [](double count, common::Per per = common::Per::none) {
        return QString::fromStdString(common::readableBytes(count, per));
    };
    std::vector<QStringList> rows;
    rows.reserve(list.size());
    // Loopback last, the others in the kernel's order.
    std::vector<const monitor::InterfaceActivity*> shown;
    for (const auto& i : list) {
        shown.push_back(&i);
    }
    // The partition has to be stable to keep the kernel's order within both groups: lo, eth0,
    // wlan0 becomes eth0, wlan0, lo. It moves pointers into list, so the entries themselves stay
    // where they are.
    std::stable_partition(shown.begin(), shown.end(),
                          [](const monitor::InterfaceActivity* i) { return !i->local; });
    for (const monitor::InterfaceActivity* i : shown) {
        const auto name = QString::fromStdString(i->name);
        rows.push_back({i->local ? NetworkTexts::tr("%1 (local)").arg(name) : name,
                        QString::fromStdString(i->state), bytes(i->downBps, common::Per::second),
                        bytes(i->upBps, common::Per::second),
                        bytes(static_cast<double>(i->received)),
                        bytes(static_cast<double>(i->sent))});
    }
    return rows;
}

struct NetworkView {
    QLabel* netLabel;
    GraphSlot* netGraphBox;
    const EasedValue* curUpBps;
    const EasedValue* curDownBps;
    ReadingTable* table;
    graph::Drawing drawing;
    GraphValues values;
    std::uint64_t drawnGeneration = 0;
    // Kept across frames so that a frame reuses their storage instead of allocating.
    std::string shown, scratch;

    int operator()(const TelemetryFrame& telemetry) {
        netFigures(scratch, curDownBps->value, curUpBps->value);
        // Comparing the plain digits first avoids translating and setting the label on frames
        // where the rounded speeds stay the same.
        if (scratch != shown) {
            // Swapping keeps both buffers in use; scratch now holds the old text, which netFigures
            // clears on the next frame.
            shown.swap(scratch);
            netLabel->setText(netText(shown));
        }
        // The download series' generation stands for the upload series and the interface table as
        // well.
        const std::uint64_t generation = telemetry.generationOf(monitor::Series::NetDownBps);
        // This must come before the graph's block, which sets drawnGeneration and would make the
        // sample look already shown.
        if (generation != drawnGeneration && telemetry.targets.devices) {
            table->setRows(interfaceRows(telemetry.targets.devices->interfaces));
        }
        // A resized graph is redrawn from the same sample, without waiting for the next one.
        if (generation != drawnGeneration || !netGraphBox->drawnAtItsSize()) {
            drawnGeneration = generation;
            const auto& down = telemetry.of(monitor::Series::NetDownBps);
            const auto& up = telemetry.of(monitor::Series::NetUpBps);
            if (graph::DrawDualSparklineInto(drawing, down, up, netGraphBox->drawingWidth(),
                                             netGraphBox->drawingHeight(), 0, 0)) {
                // The values need points in pairs: with 60 download and 59 upload points, the
                // first 59 of each are used.
                const std::size_t n = std::min(down.size(), up.size());
                const std::span<const double> drawnDown(down.data(), n), drawnUp(up.data(), n);
                // The drawing was asked for with tops of 0, which scales each line to its own
                // peak, so the values carry each line's own scale to match.
                values.assign(drawnDown, drawnUp,
                              {graph::OwnScale(drawnDown), graph::OwnScale(drawnUp)},
                              telemetry.targets.TS);
                netGraphBox->setDrawing(drawing, values);
            }
        }
        // The label prints whole numbers, rounded to nearest (ties to even) like printf.
        const auto digitsChange = [](const EasedValue& eased) {
            // At 1200.4 the label shows 1200, so the count runs to the first frame whose value
            // rounds to something else, such as 1200.6 with 1201.
            return framesUntil(eased, [shown = std::nearbyint(eased.value)](double bps) {
                return std::nearbyint(bps) != shown;
            });
        };
        const int down = digitsChange(*curDownBps);
        const int up = digitsChange(*curUpBps);
        // A count of 0 means that number has no change ahead, so the other one decides: 0 and 7
        // give 7. When both will change, the earlier wins: 3 and 7 give 3.
        return down == 0 || up == 0 ? std::max(down, up) : std::min(down, up);
    }
};

}  // namespace

Tab networkTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    // Uses the same two-number form as netFigures, so the label reads as zero speeds before the
    // first frame.
    auto* netLabel = named(new QLabel(netText("0 0")), "netLabel");
    auto* netGraphBox = named(new GraphSlot, "netGraphBox");
    netGraphBox->setAxes({monitor::Unit::BytesPerSecond,
                          {QStringLiteral("\u2193"), QStringLiteral("\u2191")},
                          true});
    netLabel->setAccessibleDescription(NetworkTexts::tr("Network throughput"));
    netGraphBox->setAccessibleName(
        NetworkTexts::tr("Network history graph, download in red, upload in cyan"));
    auto* interfaces =
        named(new ReadingTable({NetworkTexts::tr("Interface"), NetworkTexts::tr("State"),
                                NetworkTexts::tr("Down"), NetworkTexts::tr("Up"),
                                NetworkTexts::tr("Received"), NetworkTexts::tr("Sent")},
                               2),
              "netIfaceTable");
    interfaces->setAccessibleName(NetworkTexts::tr("Network interfaces"));
    QWidget* page = stack({new QLabel(NetworkTexts::tr("Network")), netLabel,
                           new QLabel(NetworkTexts::tr("Network History (down=red, up=cyan)")),
                           netGraphBox, new QLabel(NetworkTexts::tr("Interfaces")), interfaces},
                          netGraphBox);
    // The members are set by position, with the upload speed before the download speed. Both
    // pointers have the same type, so exchanging them would still compile but swap the label's
    // figures.
    NetworkView view{netLabel,
                     netGraphBox,
                     ui.dashboard->eased(&monitor::Stats::NetUpBps),
                     ui.dashboard->eased(&monitor::Stats::NetDownBps),
                     interfaces,
                     {},
                     {},
                     0,
                     {},
                     {}};
    ui.dashboard->addView(page, {monitor::Series::NetDownBps, monitor::Series::NetUpBps},
                          std::move(view));
    return {page, NetworkTexts::tr("Network")};
}

}  // namespace telvix::ui
