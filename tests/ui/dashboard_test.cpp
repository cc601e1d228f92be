#include "ui/dashboard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <mutex>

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

// Counts the paint events its widget receives.
class PaintCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

TEST(FractionBar, RepaintsOnlyWhenAPixelOrTheLabelChanges) {
    testApp();
    // 40 inner pixels: a pixel is 2.5 percent wide, so a pixel and the label can change alone.
    const struct {
        double from, to;
        bool repaint;
        const char* what;
    } cases[] = {
        {0.512, 0.5121, false, "same pixel, same label"},
        {0.3, 0.3, false, "same value"},
        {0.512, 0.513, true, "pixel 20 to 21, label 51 stays"},
        {0.495, 0.5, true, "pixel 20 stays, label 49 to 50"},
        {0.1, 0.9, true, "both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FractionBar bar;
        bar.resize(42, 20);
        PaintCounter paints;
        bar.installEventFilter(&paints);
        bar.show();
        bar.setFraction(c.from);
        ASSERT_TRUE(waitUntil([&] { return paints.count > 0; }, 2000));
        waitUntil([] { return false; }, 30);
        paints.count = 0;
        bar.setFraction(c.to);
        waitUntil([] { return false; }, 50);
        EXPECT_EQ(paints.count > 0, c.repaint);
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

    const auto& cpu = w.ctx.ui.cpuGraphBox->drawing().segments;
    ASSERT_EQ(cpu.size(), 1u);
    expectPoint(cpu[0].from, 0, 108);
    expectPoint(cpu[0].to, 620, 0);
    EXPECT_EQ(cpu[0].color, graph::kSeriesAColor);
    const auto& ram = w.ctx.ui.memGraphBox->drawing().segments;
    ASSERT_EQ(ram.size(), 1u);
    expectPoint(ram[0].to, 620, 120);
    // Download first in red, upload over it in cyan, each on its own scale.
    const auto& net = w.ctx.ui.netGraphBox->drawing().segments;
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].color, graph::kSeriesAColor);
    expectPoint(net[0].from, 0, 0);
    EXPECT_EQ(net[1].color, graph::kSeriesBColor);
    expectPoint(net[1].to, 620, 0);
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
    EXPECT_EQ(w.ctx.ui.cpuGraphBox->drawing().width, 620);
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
    const auto cpus = monitor::systemReader().cpuPercents().perCpu;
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

TEST(PerCore, TickedDuringASessionShowsNoNewRows) {
    BuiltWindow w;
    onStart(w.ctx);
    w.ctx.ui.perCoreToggle->click();
    waitUntil([] { return false; }, 1200);
    onPause(w.ctx);
    EXPECT_FALSE(w.ctx.ui.perCoreBox->isHidden());
    EXPECT_TRUE(perCoreLabels(w.ctx).isEmpty());
}

TEST(PerCore, OnlyASessionStartedWithTheBoxTickedFillsTheRows) {
    BuiltWindow w;
    onStart(w.ctx);
    w.ctx.ui.perCoreToggle->click();
    const auto sampled = [&](std::uint64_t after) {
        return waitUntil([&] { return w.ctx.telemetry.generation() >= after; }, 3000);
    };
    ASSERT_TRUE(sampled(w.ctx.telemetry.generation() + 2));
    waitUntil([] { return false; }, 100);  // a frame or more after the last sample
    onPause(w.ctx);
    EXPECT_TRUE(w.ctx.ui.perCoreBars.empty());

    onStart(w.ctx);
    EXPECT_TRUE(waitUntil([&] { return !w.ctx.ui.perCoreBars.empty(); }, 3000));
    onPause(w.ctx);
}

}  // namespace
}  // namespace telvix::ui
