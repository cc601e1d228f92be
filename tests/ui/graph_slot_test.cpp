#include "ui/widgets/graph_slot.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QStringList>
#include <QWindow>
#include <array>
#include <chrono>
#include <variant>
#include <vector>

#include "gui_test_support.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::testApp;
using testing::waitUntil;

graph::Drawing horizontalLines(std::initializer_list<std::pair<float, graph::Color>> lines) {
    graph::Drawing drawing{.width = 620, .height = 120, .segments = {}};
    for (const auto& [y, color] : lines) {
        drawing.segments.push_back({{0, y}, {310, y}, color, 2});
        drawing.segments.push_back({{310, y}, {620, y}, color, 2});
    }
    return drawing;
}

QImage paint(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(QColor(1, 2, 3));  // any pixel left unpainted keeps this
    QPainter painter(&image);
    widget.render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(GraphSlot, PaintsEachSegmentInItsColourWithinTheArea) {
    testApp();
    GraphSlot slot;
    slot.resize(620, 120);
    QPalette black = slot.palette();
    black.setColor(QPalette::Window, Qt::black);
    slot.setPalette(black);
    auto drawing = horizontalLines(
        {{0, graph::kSeriesAColor}, {60, graph::kSeriesAColor}, {120, graph::kSeriesBColor}});
    slot.setDrawing(drawing);
    EXPECT_TRUE(drawing.segments.empty());  // the empty drawing the slot held before
    const QImage image = paint(slot);

    const struct {
        QPoint at;
        QColor color;
    } cases[] = {
        {{150, 60}, {153, 0, 0}},    {{450, 60}, {153, 0, 0}},
        {{300, 1}, {153, 0, 0}},      // the top edge keeps its whole stroke
        {{300, 118}, {0, 200, 155}},  // the translucent series over black
        {{300, 30}, {0, 0, 0}},      {{619, 119}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const QColor got = image.pixelColor(c.at);
        EXPECT_NEAR(got.red(), c.color.red(), 3) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(got.green(), c.color.green(), 3) << c.at.x() << "," << c.at.y();
        EXPECT_NEAR(got.blue(), c.color.blue(), 3) << c.at.x() << "," << c.at.y();
    }
}

TEST(GraphSlot, SwapsDrawingsSoTheCallerReusesTheOldOne) {
    testApp();
    GraphSlot slot;
    auto first = horizontalLines({{10, graph::kSeriesAColor}});
    auto second = horizontalLines({{20, graph::kSeriesBColor}, {30, graph::kSeriesBColor}});
    const auto firstSegments = first.segments;
    slot.setDrawing(first);
    slot.setDrawing(second);
    EXPECT_EQ(slot.drawing().segments.size(), 4u);
    EXPECT_EQ(second.segments, firstSegments);
}

// Between a resize and the next frame the slot still shows the last drawing, over its width.
TEST(GraphSlot, StretchesADrawingMadeForAnotherWidth) {
    testApp();
    GraphSlot slot;
    slot.resize(620, 120);
    graph::Drawing drawing{.width = 310, .height = 120, .segments = {}};
    drawing.segments.push_back({{0, 60}, {310, 60}, graph::kSeriesAColor, 2});
    slot.setDrawing(drawing);
    const QImage image = paint(slot);
    for (const int x : {5, 310, 615}) {
        EXPECT_EQ(image.pixelColor(x, 60), QColor(153, 0, 0)) << x;
    }
}

TEST(GraphSlot, AsksFor620By120AndGrowsButNeverBelow120High) {
    testApp();
    const GraphSlot slot;
    EXPECT_EQ(slot.sizeHint(), QSize(620, 120));
    EXPECT_LE(slot.minimumSize().width(), 320);
    EXPECT_EQ(slot.minimumSize().height(), 120);
    EXPECT_EQ(slot.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    EXPECT_EQ(slot.sizePolicy().verticalPolicy(), QSizePolicy::Expanding);
}

constexpr double kKiB = 1024;
constexpr double kMiB = 1024 * kKiB;

QStringList texts(std::initializer_list<const char*> utf8) {
    QStringList out;
    for (const char* text : utf8) {
        out << QString::fromUtf8(text);
    }
    return out;
}

QStringList labelsOf(const GraphSlot& slot, GraphSlot::Label::Kind kind) {
    QStringList texts;
    for (const GraphSlot::Label& label : slot.labels()) {
        if (label.kind == kind) {
            texts << label.text;
        }
    }
    return texts;
}

// Two minutes of values, half a second apart, rising from 0 to peak.
std::vector<double> rising(double peak) {
    std::vector<double> values;
    for (int i = 0; i < 240; ++i) {
        values.push_back(peak * i / 239);
    }
    return values;
}

const common::Timestamp kNewest{std::chrono::sys_days{std::chrono::December / 25 / 2026} +
                                    std::chrono::hours(10) + std::chrono::minutes(30),
                                std::chrono::seconds(0)};

// A slot of the given size showing the series drawn for it.
struct ShownSlot {
    QApplication& app = testApp();
    GraphSlot slot;
    ShownSlot(const GraphAxes& axes, QSize size, const std::vector<double>& first,
              const std::vector<double>& second, std::array<double, 2> tops) {
        slot.setAxes(axes);
        slot.resize(size);
        slot.show();  // a hidden widget hears of its resizes only when it shows
        GraphValues values;
        values.assign(first, second, tops, kNewest);
        auto drawing = *graph::DrawSparkline(first, slot.drawingWidth(), slot.drawingHeight(), 100);
        slot.setDrawing(drawing, values);
    }
};

TEST(GraphAxes, PercentScaleAndTimeScaleOverTheSpan) {
    const auto cpu = rising(100);
    ShownSlot shown({monitor::Unit::Percent, {QStringLiteral("CPU"), {}}}, {700, 220}, cpu, {},
                    {100, 0});
    const GraphSlot& slot = shown.slot;
    EXPECT_GE(slot.drawingHeight(), 160);
    EXPECT_LT(slot.drawingHeight(), 200);
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::Value),
              texts({"0.0%", "25.0%", "50.0%", "75.0%", "100.0%"}));
    // 119.5 s across about 630 pixels: a mark every 30 s back from the newest value.
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::Time),
              texts({"now", "-30 s", "-60 s", "-90 s"}));
    EXPECT_TRUE(labelsOf(slot, GraphSlot::Label::Kind::Peaks).isEmpty());
    // The marks stand where their values are drawn: 100 % on the top row of the drawing.
    const QRect area = slot.plotArea();
    for (const GraphSlot::Label& label : slot.labels()) {
        if (label.text == QStringLiteral("100.0%")) {
            EXPECT_NEAR(label.box.center().y(), area.top(), 1);
        }
        if (label.text == QStringLiteral("now")) {
            EXPECT_LE(label.box.right(), slot.width());
            EXPECT_GE(label.box.right(), area.right() - 2);
        }
    }
}

TEST(GraphAxes, TheReadoutGivesTheTimeAndValueUnderThePointer) {
    const auto cpu = rising(100);
    ShownSlot shown({monitor::Unit::Percent, {QStringLiteral("CPU"), {}}}, {700, 220}, cpu, {},
                    {100, 0});
    const QRect area = shown.slot.plotArea();
    EXPECT_EQ(shown.slot.readoutAt(area.right()), QStringLiteral("10:30:00   CPU 100.0%"));
    // The oldest value, 119.5 s before the newest.
    EXPECT_EQ(shown.slot.readoutAt(area.left()), QStringLiteral("10:28:00   CPU 0.0%"));
    EXPECT_TRUE(shown.slot.readoutAt(area.left() - 1).isEmpty());
    EXPECT_TRUE(shown.slot.readoutAt(area.right() + 1).isEmpty());
}

// 100 MB/s down and 2 KiB/s up both reach the top: each line's scale and peak say which is
// which.
TEST(GraphAxes, EachLineOfItsOwnScaleHasItsScaleAndItsPeak) {
    const auto down = rising(98.1 * kMiB);
    const auto up = rising(2 * kKiB);
    ShownSlot shown(
        {monitor::Unit::BytesPerSecond, {QStringLiteral("\u2193"), QStringLiteral("\u2191")}, true},
        {700, 220}, down, up, {graph::OwnScale(down), graph::OwnScale(up)});
    const GraphSlot& slot = shown.slot;
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::Peaks),
              QStringList{QStringLiteral("\u2193 peak 98.1 MiB/s \u00b7 \u2191 peak 2.0 KiB/s")});
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::Value),
              texts({"0 B/s", "25.0 MiB/s", "50.0 MiB/s", "75.0 MiB/s"}));
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::SecondValue),
              texts({"0 B/s", "512 B/s", "1.0 KiB/s", "1.5 KiB/s", "2.0 KiB/s"}));
    EXPECT_EQ(slot.readoutAt(slot.plotArea().right()),
              QStringLiteral("10:30:00   \u2193 98.1 MiB/s   \u2191 2.0 KiB/s"));
}

// Both lines end at the top right: each is named there, the second beside the first, so the
// two tell apart without their colours. A graph of one line names none.
TEST(GraphAxes, EachOfTwoLinesIsNamedAtItsNewestEnd) {
    const auto down = rising(98.1 * kMiB);
    const auto up = rising(2 * kKiB);
    ShownSlot shown(
        {monitor::Unit::BytesPerSecond, {QStringLiteral("\u2193"), QStringLiteral("\u2191")}, true},
        {700, 220}, down, up, {graph::OwnScale(down), graph::OwnScale(up)});
    auto drawing = *graph::DrawDualSparkline(down, up, shown.slot.drawingWidth(),
                                             shown.slot.drawingHeight(), 0, 0);
    shown.slot.setDrawing(drawing);
    const auto names = shown.slot.lineNameLabels();
    ASSERT_EQ(names.size(), 2u);
    const QRect area = shown.slot.plotArea();
    EXPECT_EQ(names[0].text, QStringLiteral("\u2193"));
    EXPECT_EQ(names[1].text, QStringLiteral("\u2191"));
    for (const auto& name : names) {
        EXPECT_TRUE(area.contains(name.box)) << name.text.toStdString();
        EXPECT_GT(name.box.right(), area.right() - 40) << name.text.toStdString();
    }
    EXPECT_FALSE(names[0].box.intersects(names[1].box));

    const auto cpu = rising(100);
    ShownSlot single({monitor::Unit::Percent, {QStringLiteral("CPU"), {}}}, {700, 220}, cpu, {},
                     {100, 0});
    EXPECT_TRUE(single.slot.lineNameLabels().empty());
}

// A window made smaller keeps a drawing 120 high at the least, inside its scales.
TEST(GraphAxes, TheDrawingKeepsItsMinimumInsideTheScales) {
    const auto cpu = rising(100);
    ShownSlot shown({monitor::Unit::Percent, {QStringLiteral("CPU"), {}}}, {700, 220}, cpu, {},
                    {100, 0});
    GraphSlot& slot = shown.slot;
    slot.resize(slot.minimumSize());
    EXPECT_EQ(slot.drawingHeight(), GraphSlot::kHeight);
    EXPECT_EQ(labelsOf(slot, GraphSlot::Label::Kind::Value), texts({"0.0%", "50.0%", "100.0%"}));
}

// Values that jump from one end of the scale to the other, steepest at both ends of the
// drawing, where a line's edge lies closest to the scales.
std::vector<double> jumping(int count, int seed, double peak) {
    std::vector<double> values;
    for (int i = 0; i < count; ++i) {
        values.push_back(peak * ((i * 37 + seed * 11) % 101) / 100);
    }
    values.front() = seed % 2 == 0 ? 0 : peak;
    values.back() = seed % 2 == 0 ? peak : 0;
    values[values.size() - 2] = peak - values.back();
    return values;
}

// What happens to a slot on screen: new values (one series, or two on their own scales), the
// pointer over the drawing at x, or the pointer leaving.
struct Values {
    int count, seed;
};
struct TwoLines {
    int count, seed;
    double secondPeak;
};
struct Pointer {
    int x;
};
struct Leave {};
using SlotStep = std::variant<Values, TwoLines, Pointer, Leave>;

GraphAxes axesFor(bool twoLines) {
    return twoLines ? GraphAxes{monitor::Unit::BytesPerSecond,
                                {QStringLiteral("\u2193"), QStringLiteral("\u2191")},
                                true}
                    : GraphAxes{monitor::Unit::Percent, {QStringLiteral("CPU"), {}}};
}

// Gives the slot the drawing and values of the step.
void show(GraphSlot& slot, const SlotStep& step) {
    GraphValues values;
    if (const auto* one = std::get_if<Values>(&step)) {
        const auto cpu = jumping(one->count, one->seed, 100);
        values.assign(cpu, {}, {100, 0}, kNewest);
        auto drawing = *graph::DrawSparkline(cpu, slot.drawingWidth(), slot.drawingHeight(), 100);
        slot.setDrawing(drawing, values);
    } else if (const auto* two = std::get_if<TwoLines>(&step)) {
        const auto down = jumping(two->count, two->seed, 40 * kMiB);
        const auto up = jumping(two->count, two->seed + 1, two->secondPeak);
        values.assign(down, up, {graph::OwnScale(down), graph::OwnScale(up)}, kNewest);
        auto drawing =
            *graph::DrawDualSparkline(down, up, slot.drawingWidth(), slot.drawingHeight(), 0, 0);
        slot.setDrawing(drawing, values);
    } else if (const auto* pointer = std::get_if<Pointer>(&step)) {
        QMouseEvent move(QEvent::MouseMove, QPointF(pointer->x, 60), QPointF(pointer->x, 60),
                         Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&slot, &move);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&slot, &leave);
    }
}

// A new drawing repaints only the drawing area while the labels stay: what the window shows
// after each step must be what a fresh slot paints for the same steps.
TEST(GraphSlot, RepaintsOfWhatChangedEndWithTheSamePixelsAsAFreshSlot) {
    testApp();
    const struct {
        const char* what;
        bool twoLines;
        std::initializer_list<SlotStep> steps;
    } cases[] = {
        {"values move under the same labels",
         false,
         {Values{240, 1}, Values{240, 2}, Values{240, 3}, Values{240, 4}}},
        {"the span grows, so the time marks move",
         false,
         {Values{60, 1}, Values{61, 2}, Values{130, 3}, Values{131, 4}}},
        {"under the pointer the readout follows the values",
         false,
         {Values{240, 1}, Pointer{300}, Values{240, 2}, Leave{}, Values{240, 3}}},
        {"two lines whose names move with their ends",
         true,
         {TwoLines{240, 1, 2 * kKiB}, TwoLines{240, 2, 2 * kKiB}, TwoLines{240, 3, 2 * kKiB}}},
        {"the second line's scale changes",
         true,
         {TwoLines{240, 1, 2 * kKiB}, TwoLines{240, 2, 700 * kKiB}, TwoLines{240, 2, 3 * kKiB}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GraphSlot slot;
        slot.setAxes(axesFor(c.twoLines));
        slot.resize(700, 260);
        slot.show();
        ASSERT_TRUE(
            waitUntil([&] { return slot.windowHandle() && slot.windowHandle()->isExposed(); }));
        GraphSlot fresh;
        fresh.setAxes(axesFor(c.twoLines));
        fresh.resize(slot.size());
        fresh.show();
        for (std::size_t i = 0; i < c.steps.size(); ++i) {
            const SlotStep& step = c.steps.begin()[i];
            show(slot, step);
            // Paints what is marked for repainting into the backing store, as the next frame
            // would.
            QCoreApplication::sendPostedEvents();
            QEvent request(QEvent::UpdateRequest);
            QCoreApplication::sendEvent(&slot, &request);
            show(fresh, step);
            const QImage shown = slot.screen()
                                     ->grabWindow(slot.winId(), 0, 0, slot.width(), slot.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            QImage expected(slot.size(), QImage::Format_RGB32);
            QPainter painter(&expected);
            fresh.render(&painter);
            painter.end();
            EXPECT_TRUE(shown == expected) << "after step " << i;
        }
    }
}

TEST(Lamp, FillsACircleWithItsColour) {
    testApp();
    Lamp lamp;
    lamp.setColor(QColor(0, 255, 198));
    const QImage image = paint(lamp);
    EXPECT_EQ(image.size(), QSize(12, 12));
    EXPECT_EQ(image.pixelColor(6, 6), QColor(0, 255, 198));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(1, 2, 3));  // outside the circle
}

}  // namespace
}  // namespace telvix::ui
