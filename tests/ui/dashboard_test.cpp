#include "ui/dashboard.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QWindow>
#include <chrono>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

#include "built_window.h"
#include "monitor/proc_reader.h"
#include "sample_support.h"
#include "theme/variant.h"
#include "ui/session.h"
#include "ui/tabs/cpu_tab.h"
#include "ui/widgets/core_grid.h"
#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/per_core_rows.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::settle;
using testing::testApp;
using testing::waitUntil;

// The window shown on one of its tabs.
struct OnTab : BuiltWindow {
    explicit OnTab(const char* tab) {
        widget->show();
        showTab(tab);
        EXPECT_TRUE(waitUntil(
            [&] { return widget->windowHandle() && widget->windowHandle()->isExposed(); }));
    }

    Dashboard& dashboard() { return *widget->findChild<Dashboard*>(); }

    // From here on the refresh loop's clock moves only by step, one frame a step, however long
    // the test takes.
    void stepByHand() {
        now = Dashboard::Clock::now();
        dashboard().setClock([this] { return now; });
        dashboard().frame();  // onto the loop's rhythm
    }
    void step() {
        now += std::chrono::duration_cast<Dashboard::Clock::duration>(kFramePeriod);
        dashboard().frame();
    }

    Dashboard::Clock::time_point now;

    void showTab(const char* title) {
        auto* tabs = find<QTabWidget>("tabs");
        for (int i = 0; i < tabs->count(); ++i) {
            if (tabs->tabText(i) == QString::fromLatin1(title)) {
                tabs->setCurrentIndex(i);
                QCoreApplication::processEvents();
                return;
            }
        }
        ADD_FAILURE() << "no tab " << title;
    }
};

void setTargets(WindowContext& ctx, double cpu, double ram, double up, double down) {
    ctx.telemetry.record(sampleOf(cpu, ram, up, down));
}

// The labels of the rows, or the names of the grid's cells.
QStringList perCoreNames(WindowContext& ctx) {
    QStringList texts;
    const auto* perCore = ctx.ui.window->findChild<PerCoreRows*>(QStringLiteral("perCoreBox"));
    if (const auto* grid = perCore->findChild<CoreGrid*>()) {
        for (const FractionBar* cell : grid->cells()) {
            texts << cell->accessibleName();
        }
        return texts;
    }
    for (const QLabel* label : perCore->findChildren<QLabel*>()) {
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

// Counts the paint events its widget receives and gathers the area they paint.
class PaintCounter final : public QObject {
public:
    int count = 0;
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
};

TEST(FractionBar, RepaintsOnlyWhatAPixelOrTheLabelChanged) {
    testApp();
    // 200 inner pixels, one per half percent, so a pixel and the label can change alone.
    constexpr int kWidth = 202;
    constexpr int kHeight = 20;
    const QPoint labelMiddle(kWidth / 2, kHeight / 2);
    const struct {
        double from, to;
        QRect columns;  // the columns between the edges, repainted whole
        bool label;     // the label's area repainted too
        const char* what;
    } cases[] = {
        {0.512, 0.5121, {}, false, "same pixel, same label: nothing"},
        {0.3, 0.3, {}, false, "same value: nothing"},
        {0.512, 0.513, {103, 1, 1, 18}, false, "pixel 102 to 103, label 51 stays"},
        {0.513, 0.512, {103, 1, 1, 18}, false, "and back"},
        {0.4999, 0.5, {}, true, "pixel 100 stays, label 49 to 50"},
        {0.1, 0.9, {21, 1, 160, 18}, true, "both"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        FractionBar bar;
        bar.resize(kWidth, kHeight);
        PaintCounter paints;
        bar.installEventFilter(&paints);
        bar.show();
        bar.setFraction(c.from);
        ASSERT_TRUE(waitUntil([&] { return paints.count > 0; }));
        settle(bar);
        paints.count = 0;
        paints.painted = QRegion();
        bar.setFraction(c.to);
        settle(bar);
        if (!c.label) {
            EXPECT_EQ(paints.painted, QRegion(c.columns));
            continue;
        }
        EXPECT_TRUE(paints.painted.contains(labelMiddle));
        EXPECT_TRUE(paints.painted.intersected(c.columns) == QRegion(c.columns));
        // The ends of the bar lie outside a short label: they are left as they are.
        EXPECT_FALSE(paints.painted.contains(QPoint(1, 1)));
        EXPECT_FALSE(paints.painted.contains(QPoint(kWidth - 2, kHeight - 2)));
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

    const QColor frame = theme::themeColor("inputBorder", theme::variantOf(bar.palette()));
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
    {
        OnTab w("CPU");
        w.stepByHand();
        setTargets(w.ctx, 100, 50, 1000, 2000);
        w.step();
        EXPECT_DOUBLE_EQ(w.find<FractionBar>("cpuBar")->fraction(), 0.18);
        EXPECT_EQ(w.find<FractionBar>("cpuBar")->text(), QStringLiteral("18%"));
        w.dashboard().frame();  // within the same frame: no step
        EXPECT_DOUBLE_EQ(w.find<FractionBar>("cpuBar")->fraction(), 0.18);
        w.step();
        EXPECT_NEAR(w.find<FractionBar>("cpuBar")->fraction(), 0.3276, 1e-12);
        EXPECT_EQ(w.find<FractionBar>("cpuBar")->text(), QStringLiteral("32%"));
    }
    {
        OnTab w("Memory");
        w.stepByHand();
        setTargets(w.ctx, 100, 50, 1000, 2000);
        w.step();
        EXPECT_DOUBLE_EQ(w.find<FractionBar>("ramBar")->fraction(), 0.09);
    }
    {
        OnTab w("Network");
        w.stepByHand();
        setTargets(w.ctx, 100, 50, 1000, 2000);
        w.step();
        EXPECT_EQ(w.find<QLabel>("netLabel")->text(),
                  QStringLiteral("Net: 360 B/s down | 180 B/s up"));
        w.step();
        EXPECT_EQ(w.find<QLabel>("netLabel")->text(),
                  QStringLiteral("Net: 655 B/s down | 328 B/s up"));
    }
}

TEST(Dashboard, SettlesOnTheTargetsWithoutGroupingOrRounding) {
    OnTab w("CPU");
    w.stepByHand();
    setTargets(w.ctx, 99.99, 12.5, 2.4, 1234567.4);
    for (int i = 0; i < 300; ++i) {
        w.step();
    }
    EXPECT_EQ(w.find<FractionBar>("cpuBar")->text(), QStringLiteral("99%"));
    // The other tabs' values eased along while hidden and show once their tab does.
    w.showTab("Memory");
    EXPECT_EQ(w.find<FractionBar>("ramBar")->text(), QStringLiteral("12%"));
    w.showTab("Network");
    EXPECT_EQ(w.find<QLabel>("netLabel")->text(),
              QStringLiteral("Net: 1234567 B/s down | 2 B/s up"));
}

TEST(Dashboard, StopsOnceNothingItDrawsMovesAndWakesForANewSample) {
    OnTab w("CPU");
    EXPECT_FALSE(w.dashboard().running());  // nothing to move toward
    setTargets(w.ctx, 50, 0, 0, 0);
    w.dashboard().wake();
    EXPECT_TRUE(w.dashboard().running());
    EXPECT_TRUE(waitUntil([&] { return !w.dashboard().running(); }));
    // Easing comes to rest a hair below 50, as it always has; the loop stopped once the bar
    // showed what it would show at rest.
    EXPECT_EQ(w.find<FractionBar>("cpuBar")->text(), QStringLiteral("49%"));
    const double rest = restingPoint(w.find<FractionBar>("cpuBar")->fraction() * 100, 50);
    EXPECT_LT(rest, 50);
    EXPECT_TRUE(w.find<FractionBar>("cpuBar")->shows(rest / 100));

    setTargets(w.ctx, 80, 0, 0, 0);
    w.dashboard().wake();  // what the session does after each sample
    EXPECT_TRUE(w.dashboard().running());
}

// A frame due within the rhythm draws a new sample anyway: one drawn at once as well would cost
// a second paint between two frames.
TEST(Dashboard, ANewSampleIsDrawnAtOnceUnlessTheLoopRunsFrameAfterFrame) {
    OnTab w("CPU");
    w.stepByHand();
    const auto* graph = w.find<GraphSlot>("cpuGraphBox");
    const auto segments = [&] { return graph->drawing().segments.size(); };
    setTargets(w.ctx, 10, 0, 0, 0);
    setTargets(w.ctx, 100, 0, 0, 0);
    w.dashboard().takeSample();  // the loop rested
    EXPECT_EQ(segments(), 1u);
    w.step();
    ASSERT_TRUE(w.dashboard().running());
    setTargets(w.ctx, 40, 0, 0, 0);
    w.dashboard().takeSample();
    EXPECT_EQ(segments(), 1u);
    w.step();
    EXPECT_EQ(segments(), 2u);
}

TEST(Dashboard, OnlyVisibleGraphsAreDrawnOnceTwoValuesAreHeld) {
    OnTab w("CPU");
    setTargets(w.ctx, 10, 20, 3, 900);
    w.dashboard().frame();
    EXPECT_TRUE(w.find<GraphSlot>("cpuGraphBox")->drawing().segments.empty());
    setTargets(w.ctx, 100, 0, 30, 0);
    w.dashboard().frame();

    // Each graph is drawn at its slot's size.
    const auto width = [](const GraphSlot* slot) { return slot->drawingWidth(); };
    const auto height = [](const GraphSlot* slot) { return slot->drawingHeight(); };
    const auto& cpu = w.find<GraphSlot>("cpuGraphBox")->drawing().segments;
    ASSERT_EQ(cpu.size(), 1u);
    expectPoint(cpu[0].from, 0, 0.9F * height(w.find<GraphSlot>("cpuGraphBox")));
    expectPoint(cpu[0].to, width(w.find<GraphSlot>("cpuGraphBox")), 0);
    EXPECT_EQ(cpu[0].color, graph::kSeriesAColor);
    // The hidden tabs' graphs wait until their tab shows.
    EXPECT_TRUE(w.find<GraphSlot>("memGraphBox")->drawing().segments.empty());
    EXPECT_TRUE(w.find<GraphSlot>("netGraphBox")->drawing().segments.empty());

    w.showTab("Memory");
    const auto& ram = w.find<GraphSlot>("memGraphBox")->drawing().segments;
    ASSERT_TRUE(waitUntil([&] { return !ram.empty(); }));
    ASSERT_EQ(ram.size(), 1u);
    expectPoint(ram[0].to, width(w.find<GraphSlot>("memGraphBox")),
                height(w.find<GraphSlot>("memGraphBox")));
    w.showTab("Network");
    // Download first in red, upload over it in cyan, each on its own scale.
    const auto& net = w.find<GraphSlot>("netGraphBox")->drawing().segments;
    ASSERT_TRUE(waitUntil([&] { return !net.empty(); }));
    ASSERT_EQ(net.size(), 2u);
    EXPECT_EQ(net[0].color, graph::kSeriesAColor);
    expectPoint(net[0].from, 0, 0);
    EXPECT_EQ(net[1].color, graph::kSeriesBColor);
    expectPoint(net[1].to, width(w.find<GraphSlot>("netGraphBox")), 0);
}

// The view hands the slot what it drew: each line's peak beside the legend, a readout of the
// newest sample at the right edge.
TEST(Dashboard, TheNetworkGraphWritesEachLinesPeakAndReadsOut) {
    OnTab w("Network");
    setTargets(w.ctx, 10, 20, 3, 900);
    setTargets(w.ctx, 100, 0, 30, 0);
    w.dashboard().frame();
    const GraphSlot* slot = w.find<GraphSlot>("netGraphBox");
    QStringList peaks;
    for (const GraphSlot::Label& label : slot->labels()) {
        if (label.kind == GraphSlot::Label::Kind::Peaks) {
            peaks << label.text;
        }
    }
    EXPECT_EQ(peaks,
              QStringList{QString::fromUtf8("\u2193 peak 900 B/s \u00b7 \u2191 peak 30 B/s")});
    EXPECT_TRUE(slot->readoutAt(slot->plotArea().right())
                    .endsWith(QString::fromUtf8("\u2193 0 B/s   \u2191 30 B/s")));
}

long areaOf(const QRegion& region) {
    long area = 0;
    for (const QRect& rect : region) {
        area += static_cast<long>(rect.width()) * rect.height();
    }
    return area;
}

// Each frame's new network text repaints the label once, and of the tab around it no more
// than lies under the label: a label that asks for a new layout with each text must not make
// the tab lay out and repaint the whole page again.
TEST(Dashboard, ANewNetworkTextRepaintsTheLabelOnceAndNoMore) {
    OnTab w("Network");
    QCoreApplication::processEvents();
    auto* area = qobject_cast<QScrollArea*>(w.ctx.ui.tabs->currentWidget());
    ASSERT_NE(area, nullptr);
    ASSERT_TRUE(area->isAncestorOf(w.find<QLabel>("netLabel")));
    // Only the hand-moved clock eases: a frame of the real timer between two steps changes
    // no text, so it paints nothing of its own.
    w.stepByHand();
    QCoreApplication::processEvents();
    PaintCounter label, page, tabs;
    w.find<QLabel>("netLabel")->installEventFilter(&label);
    area->widget()->installEventFilter(&page);
    w.ctx.ui.tabs->installEventFilter(&tabs);
    constexpr int kFrames = 10;
    for (int i = 1; i <= kFrames; ++i) {
        const QString before = w.find<QLabel>("netLabel")->text();
        setTargets(w.ctx, 0, 0, 100.0 * i * i, 1e6 * i * i);
        w.step();
        ASSERT_NE(w.find<QLabel>("netLabel")->text(), before);
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(label.count, kFrames);
    const long labelArea = static_cast<long>(w.find<QLabel>("netLabel")->width()) *
                           w.find<QLabel>("netLabel")->height();
    EXPECT_LE(areaOf(page.painted), kFrames * labelArea);
    EXPECT_LE(areaOf(tabs.painted), kFrames * labelArea);
}

// On a wide window and on the smallest one, each graph spans its page and is drawn at the
// width it is shown at.
TEST(Dashboard, GraphsTakeTheWidthOfTheirPage) {
    OnTab w("CPU");
    setTargets(w.ctx, 10, 20, 3, 900);
    setTargets(w.ctx, 100, 0, 30, 0);
    for (const QSize size : {QSize(1400, 700), QSize(640, 480)}) {
        w.widget->resize(size);
        for (GraphSlot* slot : {w.find<GraphSlot>("cpuGraphBox"), w.find<GraphSlot>("memGraphBox"),
                                w.find<GraphSlot>("netGraphBox")}) {
            SCOPED_TRACE(slot->objectName().toStdString() + " at " + std::to_string(size.width()));
            for (int tab = 0; tab < w.ctx.ui.tabs->count(); ++tab) {
                if (w.ctx.ui.tabs->widget(tab)->isAncestorOf(slot)) {
                    w.ctx.ui.tabs->setCurrentIndex(tab);
                }
            }
            QCoreApplication::processEvents();
            w.dashboard().frame();
            auto* area = qobject_cast<QScrollArea*>(w.ctx.ui.tabs->currentWidget());
            ASSERT_NE(area, nullptr);
            ASSERT_TRUE(area->isAncestorOf(slot));
            // Only the page's margins are left beside the graph.
            EXPECT_GE(slot->width(), area->viewport()->width() - 2 * 12);
            EXPECT_LE(slot->width(), area->viewport()->width());
            EXPECT_EQ(slot->drawing().width, slot->drawingWidth());
            EXPECT_EQ(slot->drawing().height, slot->drawingHeight());
        }
    }
}

// The graphs share the height their page leaves free, 120 at the least, and are drawn at it.
TEST(Dashboard, GraphsGrowWithTheWindow) {
    OnTab w("CPU");
    setTargets(w.ctx, 10, 20, 3, 900);
    setTargets(w.ctx, 100, 0, 30, 0);
    const GraphSlot* slots[] = {w.find<GraphSlot>("cpuGraphBox"), w.find<GraphSlot>("memGraphBox"),
                                w.find<GraphSlot>("netGraphBox"),
                                w.find<GraphSlot>("diskGraphBox")};
    std::map<const GraphSlot*, int> heightAt768;
    for (const QSize size : {QSize(1366, 768), QSize(1920, 1080)}) {
        w.widget->resize(size);
        for (const GraphSlot* slot : slots) {
            SCOPED_TRACE(slot->objectName().toStdString() + " at " + std::to_string(size.height()));
            for (int tab = 0; tab < w.ctx.ui.tabs->count(); ++tab) {
                if (w.ctx.ui.tabs->widget(tab)->isAncestorOf(slot)) {
                    w.ctx.ui.tabs->setCurrentIndex(tab);
                }
            }
            QCoreApplication::processEvents();
            w.dashboard().frame();
            EXPECT_GE(slot->drawingHeight(), GraphSlot::kHeight);
            EXPECT_EQ(slot->drawing().height, slot->drawingHeight());
            if (size.height() == 768) {
                heightAt768[slot] = slot->height();
            } else {
                // The taller window's extra 312 rows go to the graph, all but the page's share
                // of layout rounding.
                EXPECT_GE(slot->height(), heightAt768[slot] + 300);
            }
        }
    }
}

TEST(Dashboard, AfterAPauseTheValuesAreWhereAnUninterruptedLoopWouldHaveThem) {
    // The loop last ran at t0; a sample arrives 3.5 frames later; the window shows again at 10
    // frames: 3 frames eased toward the old targets (0), then 7 toward the sample.
    const auto period = std::chrono::duration_cast<Dashboard::Clock::duration>(kFramePeriod);
    double expected = 0;
    for (int i = 0; i < 7; ++i) {
        expected = ease(expected, 100);
    }
    enum class Away { Hidden, Minimised, OtherTab };
    const struct {
        const char* tab;
        Away away;
        const char* what;
    } cases[] = {
        {"CPU", Away::Hidden, "hidden"},          {"CPU", Away::Minimised, "minimised"},
        {"CPU", Away::OtherTab, "other tab"},     {"Network", Away::Hidden, "hidden"},
        {"Network", Away::OtherTab, "other tab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.tab << " " << c.what);
        const Dashboard::Clock::time_point t0 = Dashboard::Clock::now();
        Dashboard::Clock::time_point now = t0;
        OnTab w(c.tab);
        w.dashboard().setClock([&now] { return now; });
        w.dashboard().frame();  // at t0, toward nothing
        switch (c.away) {
            case Away::Hidden:
                w.widget->hide();
                break;
            case Away::Minimised:
                w.widget->showMinimized();
                break;
            case Away::OtherTab:
                w.showTab("Settings");
                break;
        }
        QCoreApplication::processEvents();
        EXPECT_FALSE(w.dashboard().running());
        w.ctx.telemetry.record(sampleOf(100, 0, 0, 100), t0 + period * 7 / 2);
        now = t0 + period * 10;
        if (c.away == Away::OtherTab) {
            w.showTab(c.tab);
        } else {
            w.widget->showNormal();
        }
        ASSERT_TRUE(waitUntil([&] { return w.dashboard().running(); }));
        // Frames of the restarted timer before the look find the hand-held clock unmoved.
        const double shown =
            c.tab == std::string_view("CPU")
                ? w.find<FractionBar>("cpuBar")->fraction() * 100
                : w.find<QLabel>("netLabel")->text().section(u' ', 1, 1).toDouble();
        const double tolerance = c.tab == std::string_view("CPU") ? 1e-9 : 0.5;
        EXPECT_NEAR(shown, expected, tolerance);
    }
}

TEST(Dashboard, ARunningSessionFillsTheGraphOfEveryTabShown) {
    OnTab w("CPU");
    onStart(w.ctx);
    for (const char* tab : {"CPU", "Memory", "Network"}) {
        SCOPED_TRACE(tab);
        w.showTab(tab);
        GraphSlot* slot = tab == std::string_view("CPU")      ? w.find<GraphSlot>("cpuGraphBox")
                          : tab == std::string_view("Memory") ? w.find<GraphSlot>("memGraphBox")
                                                              : w.find<GraphSlot>("netGraphBox");
        // Drawn at the size the page gives the slot once it is laid out.
        EXPECT_TRUE(
            waitUntil([&] { return !slot->drawing().segments.empty() && slot->drawnAtItsSize(); }));
    }
    onPause(w.ctx);
}

TEST(PerCore, TheTwoBoxesStayInStepAndShowTheRows) {
    BuiltWindow w;
    QCheckBox* boxes[] = {w.find<QCheckBox>("perCoreToggle"),
                          w.find<QCheckBox>("perCoreToggleSettings")};
    for (int clicked = 0; clicked < 2; ++clicked) {
        QCheckBox* other = boxes[1 - clicked];
        for (bool want : {true, false}) {
            boxes[clicked]->click();
            EXPECT_EQ(boxes[clicked]->isChecked(), want);
            EXPECT_EQ(other->isChecked(), want) << "clicked box " << clicked;
            EXPECT_EQ(w.ctx.shared.showPerCore(), want);
            EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->isHidden(), !want);
        }
    }
}

TEST(PerCore, RowsFollowTheCpuCount) {
    BuiltWindow w;
    const double first[] = {10, 50.5, 100};
    w.find<PerCoreRows>("perCoreBox")->showValues(first);
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(3));
    ASSERT_EQ(w.find<PerCoreRows>("perCoreBox")->bars().size(), 3u);
    EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->bars()[1]->text(), QStringLiteral("50%"));
    EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->bars()[2]->fraction(), 1);

    FractionBar* kept = w.find<PerCoreRows>("perCoreBox")->bars()[0];
    const double same[] = {1, 2, 3};
    w.find<PerCoreRows>("perCoreBox")->showValues(same);
    EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->bars()[0], kept);
    EXPECT_EQ(kept->text(), QStringLiteral("1%"));

    const double fewer[] = {70, 80};
    w.find<PerCoreRows>("perCoreBox")->showValues(fewer);
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(2));
    EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->findChildren<FractionBar*>().size(), 2);
    EXPECT_EQ(w.find<PerCoreRows>("perCoreBox")->bars()[1]->text(), QStringLiteral("80%"));
}

// Up to eight cores as rows of a label above a bar; more as a grid of cells, each named after
// its core, its value in the tooltip and its fill coloured by load.
TEST(PerCore, BeyondEightCoresTheRowsBecomeAGridOfNamedCells) {
    BuiltWindow w;
    auto* perCore = w.find<PerCoreRows>("perCoreBox");
    const double eight[] = {0, 10, 20, 30, 40, 50, 60, 70};
    perCore->showValues(eight);
    EXPECT_EQ(perCore->findChild<CoreGrid*>(), nullptr);
    EXPECT_EQ(perCore->findChildren<QLabel*>().size(), 8);

    const double nine[] = {5, 10, 20, 30.5, 40, 50, 60, 85, 99.9};
    perCore->showValues(nine);
    const auto* grid = w.find<CoreGrid>("perCoreGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(perCore->isAncestorOf(grid));
    EXPECT_TRUE(perCore->findChildren<QLabel*>().isEmpty());
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(9));
    ASSERT_EQ(perCore->bars().size(), 9u);
    EXPECT_EQ(perCore->bars()[3], grid->cells()[3]);
    EXPECT_EQ(grid->cells()[3]->text(), QStringLiteral("30%"));
    EXPECT_EQ(grid->cells()[3]->toolTip(), QStringLiteral("Core 3: 30%"));
    const auto fill = [&](int i) { return grid->cells()[i]->palette().color(QPalette::Highlight); };
    EXPECT_EQ(fill(0), fill(4));  // both below half
    EXPECT_NE(fill(4), fill(5));
    EXPECT_NE(fill(6), fill(7));
    EXPECT_EQ(fill(7), fill(8));

    // A new value moves the tooltip along, and the colour when the load crosses a band.
    const double later[] = {90, 10, 20, 31, 40, 50, 60, 85, 99.9};
    perCore->showValues(later);
    EXPECT_EQ(grid->cells()[3]->toolTip(), QStringLiteral("Core 3: 31%"));
    EXPECT_EQ(fill(0), fill(8));

    const double three[] = {1, 2, 3};
    perCore->showValues(three);
    EXPECT_EQ(perCore->findChild<CoreGrid*>(), nullptr);
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(3));
}

// A machine of 128 cores, read from a fixture, on a 1366 by 768 window: the CPU page shows
// every core's cell and the graph at its least without a scroll bar.
TEST(PerCore, A128CoreMachineFitsA1366By768PageWithoutScrolling) {
    OnTab w("CPU");
    w.widget->resize(1366, 768);
    const auto fixture = std::filesystem::path(TELVIX_FIXTURES) / "proc/cores128";
    w.ctx.roots = {fixture, fixture / "no-sys"};
    w.find<QCheckBox>("perCoreToggle")->click();
    onStart(w.ctx);
    const bool built =
        waitUntil([&] { return w.find<PerCoreRows>("perCoreBox")->bars().size() == 128; });
    onPause(w.ctx);
    ASSERT_TRUE(built);
    settle(*w.widget);
    const auto* area = w.find<QScrollArea>("cpuTab");
    const auto* grid = w.find<CoreGrid>("perCoreGrid");
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(area->verticalScrollBar()->maximum(), 0);
    const QRect shown = area->viewport()->rect();
    for (const FractionBar* cell : grid->cells()) {
        const QRect at(cell->mapTo(area->viewport(), QPoint(0, 0)), cell->size());
        ASSERT_TRUE(shown.contains(at)) << cell->accessibleName().toStdString();
        EXPECT_GE(cell->width(), CoreGrid::kCellWidth);
    }
    EXPECT_GE(w.find<GraphSlot>("cpuGraphBox")->drawingHeight(), GraphSlot::kHeight);
}

TEST(PerCore, TickedBeforeStartGivesOneRowPerCpu) {
    const auto cpus = monitor::systemReader().cpuPercents().perCpu;
    ASSERT_TRUE(cpus && !cpus->empty());
    const int count = static_cast<int>(cpus->size());

    OnTab w("CPU");
    w.find<QCheckBox>("perCoreToggleSettings")->click();
    onStart(w.ctx);
    const bool built = waitUntil([&] { return perCoreNames(w.ctx).size() == count; });
    onPause(w.ctx);
    ASSERT_TRUE(built);
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(count));
    EXPECT_FALSE(w.find<PerCoreRows>("perCoreBox")->isHidden());
}

TEST(PerCore, TickedDuringASessionShowsRowsForTheRestOfIt) {
    const auto cpus = monitor::systemReader().cpuPercents().perCpu;
    ASSERT_TRUE(cpus && !cpus->empty());
    const int count = static_cast<int>(cpus->size());

    OnTab w("CPU");
    onStart(w.ctx);
    const std::size_t before = w.ctx.session.group.size();
    w.find<QCheckBox>("perCoreToggle")->click();
    // The first rows come with the next sample.
    const bool built = waitUntil([&] { return perCoreNames(w.ctx).size() == count; });
    // The sampler's own figures: no task of their own.
    EXPECT_EQ(w.ctx.session.group.size(), before);
    // Unticking hides the rows; ticking again shows them.
    w.find<QCheckBox>("perCoreToggle")->click();
    EXPECT_TRUE(w.find<PerCoreRows>("perCoreBox")->isHidden());
    w.find<QCheckBox>("perCoreToggleSettings")->click();
    onPause(w.ctx);
    ASSERT_TRUE(built);
    EXPECT_EQ(perCoreNames(w.ctx), coreNames(count));
    EXPECT_FALSE(w.find<PerCoreRows>("perCoreBox")->isHidden());
}

TEST(PerCore, TickedBetweenSessionsFillsNothingUntilStart) {
    OnTab w("CPU");
    onStart(w.ctx);
    onPause(w.ctx);
    w.find<QCheckBox>("perCoreToggle")->click();
    EXPECT_EQ(w.ctx.session.group.size(), 0u);  // no sampler, so no rows however long one waits
    QCoreApplication::processEvents();
    EXPECT_TRUE(perCoreNames(w.ctx).isEmpty());
    onStart(w.ctx);
    EXPECT_TRUE(waitUntil([&] { return !w.find<PerCoreRows>("perCoreBox")->bars().empty(); }));
    onPause(w.ctx);
}

}  // namespace
}  // namespace telvix::ui
