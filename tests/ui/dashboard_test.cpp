#include "ui/dashboard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTabWidget>
#include <mutex>
#include <string>

#include "built_window.h"
#include "monitor/proc_reader.h"
#include "theme/sith_theme.h"
#include "ui/session.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::testApp;
using testing::waitUntil;

Dashboard& dashboardOf(BuiltWindow& w) {
    return *w.widget->findChild<Dashboard*>();
}

void setTargets(WindowContext& ctx, double cpu, double ram, double up, double down) {
    ctx.telemetry.record({.CPU = cpu, .RAM = ram, .NetUpBps = up, .NetDownBps = down, .TS = {}});
}

QStringList perCoreLabels(WindowContext& ctx) {
    QStringList texts;
    for (const QLabel* label : ctx.ui.perCoreBox->findChildren<QLabel*>()) {
        texts << label->text();
    }
    return texts;
}

QStringList coreNames(int count) {
    QStringList names;
    for (int i = 0; i < count; ++i) {
        names << QStringLiteral("Core ") + QString::number(i);
    }
    return names;
}

void expectPoint(const graph::Point& point, float x, float y) {
    EXPECT_NEAR(point.x, x, 1e-3);
    EXPECT_NEAR(point.y, y, 1e-3);
}

TEST(Ease, MovesEighteenPercentOfTheWayPerFrame) {
    const struct {
        double from, target;
        int frames;
        double expected;
    } cases[] = {
        {0, 100, 1, 18}, {0, 100, 2, 32.76}, {0, 100, 15, 94.9},
        {100, 0, 1, 82}, {42, 42, 10, 42},   {0, -50, 1, -9},
    };
    for (const auto& c : cases) {
        double value = c.from;
        for (int i = 0; i < c.frames; ++i) {
            value = ease(value, c.target);
        }
        EXPECT_NEAR(value, c.expected, 0.05) << c.from << " -> " << c.target << " x" << c.frames;
    }
}

TEST(FractionBar, ShowsTheFractionCutToWholePercent) {
    testApp();
    const struct {
        double fraction;
        double held;
        const char* text;
    } cases[] = {
        {0, 0, "0%"},   {0.009, 0.009, "0%"}, {0.18, 0.18, "18%"}, {0.9999, 0.9999, "99%"},
        {1, 1, "100%"}, {1.7, 1, "100%"},     {-0.3, 0, "0%"},
    };
    FractionBar bar;
    for (const auto& c : cases) {
        bar.setFraction(c.fraction);
        EXPECT_EQ(bar.fraction(), c.held) << c.fraction;
        EXPECT_EQ(bar.text(), QString::fromLatin1(c.text)) << c.fraction;
    }
}

TEST(FractionBar, PaintsEveryPixelFlat) {
    testApp();
    FractionBar bar;
    bar.resize(202, 20);
    bar.setFraction(0.5);
    QImage image(bar.size(), QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));  // any pixel left unpainted keeps this
    QPainter painter(&image);
    bar.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.end();

    const QColor frame = theme::SithTheme().Color("inputBorder", theme::Variant::Dark);
    const QColor done = bar.palette().color(QPalette::Active, QPalette::Highlight);
    const QColor rest = bar.palette().color(QPalette::Active, QPalette::Base);
    const struct {
        QPoint at;
        QColor color;
    } cases[] = {
        {{0, 0}, frame},   {{201, 19}, frame}, {{0, 10}, frame},  {{60, 0}, frame},
        {{1, 1}, done},    {{20, 10}, done},   {{100, 18}, done}, {{101, 18}, rest},
        {{180, 10}, rest}, {{200, 18}, rest},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(image.pixelColor(c.at), c.color) << c.at.x() << "," << c.at.y();
    }
}

TEST(Dashboard, FramesEaseBarsAndLabelTowardTheTargets) {
    BuiltWindow w;
    Dashboard& dashboard = dashboardOf(w);
    setTargets(w.ctx, 100, 50, 1000, 2000);

    dashboard.frame();
    EXPECT_DOUBLE_EQ(w.ctx.ui.cpuBar->fraction(), 0.18);
    EXPECT_DOUBLE_EQ(w.ctx.ui.ramBar->fraction(), 0.09);
    EXPECT_EQ(w.ctx.ui.cpuBar->text(), QStringLiteral("18%"));
    EXPECT_EQ(w.ctx.ui.netLabel->text(), QStringLiteral("Net: 360 B/s down | 180 B/s up"));

    dashboard.frame();
    EXPECT_NEAR(w.ctx.ui.cpuBar->fraction(), 0.3276, 1e-12);
    EXPECT_EQ(w.ctx.ui.cpuBar->text(), QStringLiteral("32%"));
    EXPECT_EQ(w.ctx.ui.netLabel->text(), QStringLiteral("Net: 655 B/s down | 328 B/s up"));
}

TEST(Dashboard, SettlesOnTheTargetsWithoutGroupingOrRounding) {
    BuiltWindow w;
    Dashboard& dashboard = dashboardOf(w);
    setTargets(w.ctx, 99.99, 12.5, 2.4, 1234567.4);
    for (int i = 0; i < 300; ++i) {
        dashboard.frame();
    }
    EXPECT_EQ(w.ctx.ui.cpuBar->text(), QStringLiteral("99%"));
    EXPECT_EQ(w.ctx.ui.ramBar->text(), QStringLiteral("12%"));
    EXPECT_EQ(w.ctx.ui.netLabel->text(), QStringLiteral("Net: 1234567 B/s down | 2 B/s up"));
}

TEST(Dashboard, GraphsAppearOnceTwoValuesAreHeld) {
    BuiltWindow w;
    Dashboard& dashboard = dashboardOf(w);
    setTargets(w.ctx, 10, 20, 3, 900);
    dashboard.frame();
    for (GraphSlot* slot : {w.ctx.ui.cpuGraphBox, w.ctx.ui.memGraphBox, w.ctx.ui.netGraphBox}) {
        EXPECT_TRUE(slot->drawing().segments.empty()) << slot->objectName().toStdString();
    }
    setTargets(w.ctx, 100, 0, 30, 0);
    dashboard.frame();

    // Each graph is drawn at its slot's size.
    const auto width = [](const GraphSlot* slot) { return static_cast<float>(slot->width()); };
    const auto& cpu = w.ctx.ui.cpuGraphBox->drawing().segments;
    ASSERT_EQ(cpu.size(), 1u);
    expectPoint(cpu[0].from, 0, 108);
    expectPoint(cpu[0].to, width(w.ctx.ui.cpuGraphBox), 0);
    EXPECT_EQ(cpu[0].color, graph::kSeriesAColor);
    const auto& ram = w.ctx.ui.memGraphBox->drawing().segments;
    ASSERT_EQ(ram.size(), 1u);
    expectPoint(ram[0].to, width(w.ctx.ui.memGraphBox), 120);
    // Download first in red, upload over it in cyan, each on its own scale.
    const auto& net = w.ctx.ui.netGraphBox->drawing().segments;
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].color, graph::kSeriesAColor);
    expectPoint(net[0].from, 0, 0);
    EXPECT_EQ(net[1].color, graph::kSeriesBColor);
    expectPoint(net[1].to, width(w.ctx.ui.netGraphBox), 0);
}

// Counts the paint events a widget receives and the area they cover.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& rect : static_cast<QPaintEvent*>(event)->region()) {
                area += static_cast<long>(rect.width()) * rect.height();
            }
        }
        return false;
    }
    int paints = 0;
    long area = 0;
};

// Each frame's new network text repaints the label once, and of the tab around it no more
// than lies under the label: a label that asks for a new layout with each text must not make
// the tab lay out and repaint the whole page again.
TEST(Dashboard, ANewNetworkTextRepaintsTheLabelOnceAndNoMore) {
    BuiltWindow w;
    w.widget->show();
    for (int tab = 0; tab < w.ctx.ui.tabs->count(); ++tab) {
        if (w.ctx.ui.tabs->widget(tab)->isAncestorOf(w.ctx.ui.netLabel)) {
            w.ctx.ui.tabs->setCurrentIndex(tab);
        }
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(w.ctx.ui.tabs->currentWidget());
    ASSERT_NE(area, nullptr);
    PaintCounter label(w.ctx.ui.netLabel);
    PaintCounter page(area->widget());
    PaintCounter tabs(w.ctx.ui.tabs);
    constexpr int kFrames = 10;
    for (int i = 1; i <= kFrames; ++i) {
        const QString before = w.ctx.ui.netLabel->text();
        setTargets(w.ctx, 0, 0, 100.0 * i * i, 1e6 * i * i);
        dashboardOf(w).frame();
        ASSERT_NE(w.ctx.ui.netLabel->text(), before);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    // The refresh loop's own timer runs too, and on a slow machine it may fit a frame of its
    // own between the test's: each of those is one more new text and one more paint.
    EXPECT_GE(label.paints, kFrames);
    EXPECT_LE(label.paints, kFrames + 2);
    const long labelArea =
        static_cast<long>(w.ctx.ui.netLabel->width()) * w.ctx.ui.netLabel->height();
    EXPECT_LE(page.area, label.paints * labelArea);
    EXPECT_LE(tabs.area, label.paints * labelArea);
}

// On a wide window and on the smallest one, each graph spans its page and is drawn at the
// width it is shown at.
TEST(Dashboard, GraphsTakeTheWidthOfTheirPage) {
    BuiltWindow w;
    setTargets(w.ctx, 10, 20, 3, 900);
    setTargets(w.ctx, 100, 0, 30, 0);
    w.widget->show();
    for (const QSize size : {QSize(1400, 700), QSize(640, 480)}) {
        w.widget->resize(size);
        for (GraphSlot* slot : {w.ctx.ui.cpuGraphBox, w.ctx.ui.memGraphBox, w.ctx.ui.netGraphBox}) {
            SCOPED_TRACE(slot->objectName().toStdString() + " at " + std::to_string(size.width()));
            for (int tab = 0; tab < w.ctx.ui.tabs->count(); ++tab) {
                if (w.ctx.ui.tabs->widget(tab)->isAncestorOf(slot)) {
                    w.ctx.ui.tabs->setCurrentIndex(tab);
                }
            }
            QCoreApplication::processEvents();
            dashboardOf(w).frame();
            auto* area = qobject_cast<QScrollArea*>(w.ctx.ui.tabs->currentWidget());
            ASSERT_NE(area, nullptr);
            ASSERT_TRUE(area->isAncestorOf(slot));
            // Only the page's margins are left beside the graph.
            EXPECT_GE(slot->width(), area->viewport()->width() - 2 * 12);
            EXPECT_LE(slot->width(), area->viewport()->width());
            EXPECT_EQ(slot->drawing().width, static_cast<float>(slot->width()));
            EXPECT_EQ(slot->drawing().height, 120);
        }
    }
}

TEST(Dashboard, ARunningSessionFillsAllThreeGraphs) {
    BuiltWindow w;
    onStart(w.ctx);
    const bool drawn = waitUntil(
        [&] {
            for (GraphSlot* slot :
                 {w.ctx.ui.cpuGraphBox, w.ctx.ui.memGraphBox, w.ctx.ui.netGraphBox}) {
                if (slot->drawing().segments.empty()) {
                    return false;
                }
            }
            return true;
        },
        4000);
    onPause(w.ctx);
    EXPECT_TRUE(drawn);
    EXPECT_EQ(w.ctx.ui.cpuGraphBox->drawing().width,
              static_cast<float>(w.ctx.ui.cpuGraphBox->width()));
    EXPECT_EQ(w.ctx.ui.cpuGraphBox->drawing().height, 120);
}

TEST(PerCore, TheTwoBoxesStayInStepAndShowTheRows) {
    BuiltWindow w;
    QCheckBox* boxes[] = {w.ctx.ui.perCoreToggle, w.ctx.ui.perCoreToggleSettings};
    for (int clicked = 0; clicked < 2; ++clicked) {
        QCheckBox* other = boxes[1 - clicked];
        for (bool want : {true, false}) {
            boxes[clicked]->click();
            EXPECT_EQ(boxes[clicked]->isChecked(), want);
            EXPECT_EQ(other->isChecked(), want) << "clicked box " << clicked;
            EXPECT_EQ(w.ctx.session.showPerCore, want);
            EXPECT_EQ(w.ctx.ui.perCoreBox->isHidden(), !want);
        }
    }
}

TEST(PerCore, RowsFollowTheCpuCount) {
    BuiltWindow w;
    const double first[] = {10, 50.5, 100};
    showPerCoreValues(w.ctx, first);
    EXPECT_EQ(perCoreLabels(w.ctx), coreNames(3));
    ASSERT_EQ(w.ctx.ui.perCoreBars.size(), 3u);
    EXPECT_EQ(w.ctx.ui.perCoreBars[1]->text(), QStringLiteral("50%"));
    EXPECT_EQ(w.ctx.ui.perCoreBars[2]->fraction(), 1);

    FractionBar* kept = w.ctx.ui.perCoreBars[0];
    const double same[] = {1, 2, 3};
    showPerCoreValues(w.ctx, same);
    EXPECT_EQ(w.ctx.ui.perCoreBars[0], kept);
    EXPECT_EQ(kept->text(), QStringLiteral("1%"));

    const double fewer[] = {70, 80};
    showPerCoreValues(w.ctx, fewer);
    EXPECT_EQ(perCoreLabels(w.ctx), coreNames(2));
    EXPECT_EQ(w.ctx.ui.perCoreBox->findChildren<FractionBar*>().size(), 2);
    EXPECT_EQ(w.ctx.ui.perCoreBars[1]->text(), QStringLiteral("80%"));
}

TEST(PerCore, TickedBeforeStartGivesOneRowPerCpu) {
    const auto cpus = monitor::systemReader().perCpuPercent();
    ASSERT_TRUE(cpus && !cpus->empty());
    const int count = static_cast<int>(cpus->size());

    BuiltWindow w;
    w.ctx.ui.perCoreToggleSettings->click();
    onStart(w.ctx);
    const bool built = waitUntil([&] { return perCoreLabels(w.ctx).size() == count; }, 3000);
    onPause(w.ctx);
    ASSERT_TRUE(built);
    EXPECT_EQ(perCoreLabels(w.ctx), coreNames(count));
    EXPECT_FALSE(w.ctx.ui.perCoreBox->isHidden());
}

TEST(PerCore, TickedDuringASessionShowsRowsForTheRestOfIt) {
    const auto cpus = monitor::systemReader().perCpuPercent();
    ASSERT_TRUE(cpus && !cpus->empty());
    const int count = static_cast<int>(cpus->size());

    BuiltWindow w;
    onStart(w.ctx);
    const std::size_t before = w.ctx.session.group.size();
    w.ctx.ui.perCoreToggle->click();
    // The first rows come one period, 500 ms, after the tick; the bound leaves room for load.
    const bool built = waitUntil([&] { return perCoreLabels(w.ctx).size() == count; }, 3000);
    EXPECT_EQ(w.ctx.session.group.size(), before + 1);
    // Unticking hides the rows and leaves the task; ticking again starts no second one.
    w.ctx.ui.perCoreToggle->click();
    EXPECT_TRUE(w.ctx.ui.perCoreBox->isHidden());
    w.ctx.ui.perCoreToggleSettings->click();
    EXPECT_EQ(w.ctx.session.group.size(), before + 1);
    onPause(w.ctx);
    ASSERT_TRUE(built);
    EXPECT_EQ(perCoreLabels(w.ctx), coreNames(count));
    EXPECT_FALSE(w.ctx.ui.perCoreBox->isHidden());
}

TEST(PerCore, TickedBetweenSessionsStartsNothingUntilStart) {
    BuiltWindow w;
    onStart(w.ctx);
    onPause(w.ctx);
    w.ctx.ui.perCoreToggle->click();
    EXPECT_EQ(w.ctx.session.group.size(), 0u);
    waitUntil([] { return false; }, 700);
    EXPECT_TRUE(perCoreLabels(w.ctx).isEmpty());
}

}  // namespace
}  // namespace telvix::ui
