/*
 * Builds a page whose parts start hidden, and registers a collector whose readings make them
 * appear. On its own side the collector takes the window's shared sensor source and reads
 * temperatures and the other measurements from it. Each pair of results is posted through the
 * dispatcher to the GUI thread, where one shared view fills the tables and extends the graph's
 * history. A failure travels the same path as a value, so the view decides what the user sees for
 * an error, an empty list or real readings.
 */
#include "ui/tabs/sensors_tab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <algorithm>
#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/timestamp.h"
#include "common/units.h"
#include "graph/ring_buffer.h"
#include "graph/sparkline.h"
#include "sensors/shared_source.h"
#include "ui/dashboard.h"
#include "ui/gui_dispatcher.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/reading_table.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct SensorsTexts {
    Q_DECLARE_TR_FUNCTIONS(SensorsTab)
};

constexpr auto kSensorPeriod = std::chrono::seconds(2);
// Tied to kSensorPeriod: 60 readings at 2 s each span 120 s, so changing either constant changes
// the time the graph covers.
constexpr std::size_t kTempHistory = 60;  // two minutes of readings
constexpr double kTempGraphMax = 100;     // °C at the top of the graph

using Readings = std::expected<std::vector<sensors::Temperature>, common::Error>;
using Measurements = std::expected<std::vector<sensors::Measurement>, common::Error>;

// Tests whether a value is present, not whether it is non-zero: a reading of 0 prints as a number,
// and only a missing value or limit becomes the dash.
QString celsius(const std::optional<double>& value) {
    return value ? QString::fromStdString(common::readableCelsius(*value)) : QStringLiteral("-");
}

// Without a default case, a compiler that checks enum switches can point out a kind added later.
// Until it gets its own case, such a kind would fall through to amperes.
monitor::Unit unitOf(monitor::SensorKind kind) {
    switch (kind) {
        case monitor::SensorKind::Fan:
            return monitor::Unit::Rpm;
        case monitor::SensorKind::Voltage:
            return monitor::Unit::Volts;
        case monitor::SensorKind::Power:
            return monitor::Unit::Watts;
        case monitor::SensorKind::Current:
            break;
    }
    return monitor::Unit::Amperes;
}

QString valueText(monitor::SensorKind kind, const std::optional<double>& value) {
    return value ? QString::fromStdString(monitor::readable(unitOf(kind), *value))
                 : QStringLiteral("-");
}

// Chip by chip as libsensors lists them, each chip's fans before its voltages, power and
// current; the chip is named on its first row only.
std::vector<QStringList> measurementRows(std::vector<sensors::Measurement> measurements) {
    // Chip names in order of first appearance. Their positions here serve as the sort key, which
    // keeps the source's order instead of an alphabetical one.
    std::vector<std::string> chips;
    for (const auto& m : measurements) {
        if (std::find(chips.begin(), chips.end(), m.chip) == chips.end()) {
            chips.push_back(m.chip);
        }
    }
    // Finds every chip it is asked for, as the loop above has collected each name in the list.
    const auto chipIndex = [&](const std::string& chip) {
        return std::find(chips.begin(), chips.end(), chip) - chips.begin();
    };
    // Orders by chip position, then by the order of the SensorKind values. With chips A and B, the
    // input A voltage, B fan, A fan has the keys (0, Voltage), (1, Fan), (0, Fan) and comes out as
    // A fan, A voltage, B fan. The sort is stable, so two fans of one chip stay in the order they
    // were read.
    std::stable_sort(measurements.begin(), measurements.end(), [&](const auto& a, const auto& b) {
        return std::pair(chipIndex(a.chip), a.kind) < std::pair(chipIndex(b.chip), b.kind);
    });
    std::vector<QStringList> rows;
    rows.reserve(measurements.size());
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const auto& m = measurements[i];
        // Comparing with the row before is enough only because the sort has put each chip's rows
        // together. The test for row 0 comes first, as i - 1 would wrap around there.
        const bool first = i == 0 || measurements[i - 1].chip != m.chip;
        rows.push_back({first ? QString::fromStdString(m.chip) : QString(),
                        QString::fromStdString(m.label), valueText(m.kind, m.current),
                        valueText(m.kind, m.min), valueText(m.kind, m.max)});
    }
    return rows;
}

// What the tab shows; GUI thread only.
struct SensorsView {
    ReadingTable* table = nullptr;
    QWidget* otherPart = nullptr;  // the fans, voltages and power with their title
    ReadingTable* otherTable = nullptr;
    QLabel* none = nullptr;
    QWidget* graphPart = nullptr;  // the graph and its caption, shown once a CPU reading came
    GraphSlot* graphBox = nullptr;
    // Nothing in this view clears the history, so after the tab was hidden the next reading
    // follows the last one taken before.
    graph::RingBuffer hottest{kTempHistory};
    // This and the two members below are working storage for show(), kept between calls so that
    // each refresh can fill them again.
    std::vector<double> values;
    graph::Drawing drawing;
    GraphValues shown;

    // Treats the two results independently. The fans and voltages are handled first because the
    // temperature half may return early, and a machine without temperature inputs can still have
    // fans.
    void show(const Readings& readings, const Measurements& measurements) {
        // The result is tested before it is dereferenced, since an error holds no list. A failed
        // read and an empty list both hide this part.
        const bool measured = measurements && !measurements->empty();
        otherTable->setRows(measured ? measurementRows(*measurements) : std::vector<QStringList>{});
        otherPart->setVisible(measured);
        const bool any = readings && !readings->empty();
        table->setVisible(any);
        none->setVisible(!any);
        // Emptying the table drops the rows of an earlier reading. The history is left alone, so
        // the graph goes on from it once temperatures return.
        if (!any) {
            table->setRows({});
            graphPart->hide();
            return;
        }
        std::vector<QStringList> rows;
        rows.reserve(readings->size());
        for (const auto& t : *readings) {
            rows.push_back({QString::fromStdString(t.chip), QString::fromStdString(t.label),
                            celsius(t.current), celsius(t.high), celsius(t.critical)});
        }
        table->setRows(rows);
        // When no processor reading is found, the graph part stays as it was: hidden if none ever
        // came, otherwise showing its last drawing, with no point added.
        if (const auto hot = sensors::hottestCpu(*readings)) {
            graphPart->show();
            hottest.Add(*hot);
            hottest.ValuesInto(values);
            // If nothing could be drawn, the slot keeps its previous drawing. The reading is
            // already in the history, so the next successful drawing includes it.
            if (graph::DrawSparklineInto(drawing, values, graphBox->drawingWidth(),
                                         graphBox->drawingHeight(), kTempGraphMax)) {
                // The reading was taken a moment before it was posted here.
                shown.assign(values, {}, {kTempGraphMax, 0}, common::Timestamp::now());
                graphBox->setDrawing(drawing, shown);
            }
        }
    }
};

// Takes the shared source when the tab is shown (the first user opens it, so chips that came
// since are found), reads it at once and every 2 s, and lets go of it when the tab is hidden.
SessionCollector sensorCollector(WindowContext& ctx, std::shared_ptr<SensorsView> view,
                                 QWidget* page) {
    // The outer function acquires the source and returns the reader that runs each period. The
    // reader's copy of the shared pointer keeps the source held, so destroying the reader is what
    // lets go of it.
    return {common::freshEvery(
                kSensorPeriod,
                [&ctx, view] {
                    // Either source is set or failure says why not. Acquiring happens only in this
                    // outer step, so after a failure each period reports the same error until the
                    // outer function runs again.
                    std::shared_ptr<sensors::SensorSource> source;
                    common::Error failure;
                    if (auto opened = ctx.sensorSource->acquire()) {
                        source = std::move(*opened);
                    } else {
                        failure = opened.error();
                    }
                    return [&ctx, view, source, failure] {
                        Readings readings = source ? source->read() : std::unexpected(failure);
                        Measurements measurements =
                            source ? source->readMeasurements() : std::unexpected(failure);
                        // Posted because show() touches widgets, which belong to the GUI thread.
                        // The results move into the call, so the next reading shares no data with
                        // one still waiting to be shown.
                        ctx.ui.dispatcher->post([view, readings = std::move(readings),
                                                 measurements = std::move(measurements)] {
                            view->show(readings, measurements);
                        });
                    };
                },
                "sensors"),
            {},
            page};
}

}  // namespace

Tab sensorsTab(WindowContext& ctx) {
    // Shared because the collector goes on using the view after this function has returned.
    auto view = std::make_shared<SensorsView>();
    view->table = named(new ReadingTable({SensorsTexts::tr("Chip"), SensorsTexts::tr("Sensor"),
                                          SensorsTexts::tr("Current"), SensorsTexts::tr("High"),
                                          SensorsTexts::tr("Critical")},
                                         2),
                        "sensorTable");
    view->none =
        named(new QLabel(SensorsTexts::tr("No temperature sensors found.")), "sensorNoneLabel");
    view->graphBox = named(new GraphSlot, "tempGraphBox");
    // The period is converted to seconds as a double, 2.0 here, so a period with a fraction of a
    // second would keep it.
    view->graphBox->setAxes({monitor::Unit::Celsius,
                             {SensorsTexts::tr("Hottest CPU"), {}},
                             false,
                             std::chrono::duration<double>(kSensorPeriod).count()});
    view->table->setAccessibleName(SensorsTexts::tr("Temperatures"));
    view->graphBox->setAccessibleName(SensorsTexts::tr("Hottest processor temperature graph"));
    view->graphPart =
        stack({new QLabel(SensorsTexts::tr("Hottest CPU Temperature History")), view->graphBox},
              view->graphBox);
    view->graphPart->layout()->setContentsMargins(0, 0, 0, 0);
    // These texts are looked up in the translation context "Sensors", not in that of SensorsTexts.
    // Moving them to the other context would miss their existing entries.
    view->otherTable = named(new ReadingTable({QCoreApplication::translate("Sensors", "Chip"),
                                               QCoreApplication::translate("Sensors", "Sensor"),
                                               QCoreApplication::translate("Sensors", "Current"),
                                               QCoreApplication::translate("Sensors", "Min"),
                                               QCoreApplication::translate("Sensors", "Max")},
                                              2),
                             "sensorOtherTable");
    view->otherTable->setAccessibleName(
        QCoreApplication::translate("Sensors", "Fans, voltages and power"));
    view->otherPart =
        stack({new QLabel(QCoreApplication::translate("Sensors", "Fans, Voltages and Power")),
               view->otherTable});
    view->otherPart->layout()->setContentsMargins(0, 0, 0, 0);
    // Everything that depends on a reading starts hidden, so before the first result the tab
    // claims neither that sensors exist nor that they are missing.
    view->otherPart->hide();
    view->table->hide();
    view->none->hide();
    view->graphPart->hide();

    auto* page = verticalScroll("sensorsTab", 720, 520,
                                stack({new QLabel(SensorsTexts::tr("Temperatures")), view->table,
                                       view->none, view->graphPart, view->otherPart},
                                      view->graphPart));
    page->setAccessibleName(SensorsTexts::tr("Sensors"));
    addCollector(ctx, sensorCollector(ctx, view, page));
    return {page, SensorsTexts::tr("Sensors")};
}

}  // namespace telvix::ui
