#include "ui/widgets/graph_slot.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "gui_test_support.h"
#include "ui/widgets/lamp.h"

namespace telvix::ui {
namespace {

using testing::testApp;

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
