#include "ui/tabs/sensors_tab.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <chrono>
#include <expected>
#include <memory>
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
constexpr std::size_t kTempHistory = 60;  // two minutes of readings
constexpr double kTempGraphMax = 100;     // °C at the top of the graph

using Readings = std::expected<std::vector<sensors::Temperature>, common::Error>;

QString celsius(const std::optional<double>& value) {
    return value ? QString::fromStdString(common::readableCelsius(*value)) : QStringLiteral("-");
}

// What the tab shows; GUI thread only.
struct SensorsView {
    ReadingTable* table = nullptr;
    QLabel* none = nullptr;
    QWidget* graphPart = nullptr;  // the graph and its caption, shown once a CPU reading came
    GraphSlot* graphBox = nullptr;
    graph::RingBuffer hottest{kTempHistory};
    std::vector<double> values;
    graph::Drawing drawing;
    GraphValues shown;

    void show(const Readings& readings) {
        const bool any = readings && !readings->empty();
        table->setVisible(any);
        none->setVisible(!any);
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
        if (const auto hot = sensors::hottestCpu(*readings)) {
            graphPart->show();
            hottest.Add(*hot);
            hottest.ValuesInto(values);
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
    return {common::freshEvery(
                kSensorPeriod,
                [&ctx, view] {
                    std::shared_ptr<sensors::TemperatureSource> source;
                    common::Error failure;
                    if (auto opened = ctx.temperatures->acquire()) {
                        source = std::move(*opened);
                    } else {
                        failure = opened.error();
                    }
                    return [&ctx, view, source, failure] {
                        Readings readings = source ? source->read() : std::unexpected(failure);
                        ctx.ui.dispatcher->post(
                            [view, readings = std::move(readings)] { view->show(readings); });
                    };
                },
                "sensors"),
            {},
            page};
}

}  // namespace

Tab sensorsTab(WindowContext& ctx) {
    auto view = std::make_shared<SensorsView>();
    view->table = named(new ReadingTable({SensorsTexts::tr("Chip"), SensorsTexts::tr("Sensor"),
                                          SensorsTexts::tr("Current"), SensorsTexts::tr("High"),
                                          SensorsTexts::tr("Critical")},
                                         2),
                        "sensorTable");
    view->none =
        named(new QLabel(SensorsTexts::tr("No temperature sensors found.")), "sensorNoneLabel");
    view->graphBox = named(new GraphSlot, "tempGraphBox");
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
    view->table->hide();
    view->none->hide();
    view->graphPart->hide();

    auto* page = verticalScroll("sensorsTab", 720, 520,
                                stack({new QLabel(SensorsTexts::tr("Temperatures")), view->table,
                                       view->none, view->graphPart},
                                      view->graphPart));
    page->setAccessibleName(SensorsTexts::tr("Sensors"));
    addCollector(ctx, sensorCollector(ctx, view, page));
    return {page, SensorsTexts::tr("Sensors")};
}

}  // namespace telvix::ui
