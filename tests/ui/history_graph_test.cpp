#include "ui/widgets/history_graph.h"

#include <gtest/gtest.h>

#include <QImage>
#include <chrono>
#include <vector>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

const QColor kFirst(230, 60, 60);
const QColor kSecond(0, 255, 198);

// A flat series over the hour at value.
HistoryGraph::Series flat(const char* name, QColor color, double value) {
    std::vector<graph::BandSample> samples;
    for (int minute = 0; minute <= 60; ++minute) {
        samples.push_back({minute * 60.0, value, value, value});
    }
    return {QString::fromLatin1(name), color, std::move(samples)};
}

bool near(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 &&
           std::abs(a.blue() - b.blue()) < 40;
}

struct Graph {
    QApplication& app = testing::testApp();
    HistoryGraph graph{QStringLiteral("Network"), [](double v) { return QString::number(v); },
                       HistoryGraph::Scale::Fixed, 100};
    explicit Graph(std::vector<HistoryGraph::Series> series) {
        QPalette black = graph.palette();
        black.setColor(QPalette::Window, Qt::black);
        graph.setPalette(black);
        graph.resize(640, 240);
        graph.setData(0, 3600, std::chrono::seconds(0), std::move(series), 120);
        image = graph.grab().toImage();
    }
    // Pixels of the colour in row y between the columns.
    int count(QColor color, int y, int from, int to) const {
        int n = 0;
        for (int x = from; x < to; ++x) {
            n += near(image.pixelColor(x, y), color) ? 1 : 0;
        }
        return n;
    }
    // The most runs of the colour in any row next to y, across the plot area.
    int mostRuns(QColor color, int y, const QRect& area) const {
        int most = 0;
        for (int row = y - 2; row <= y + 2; ++row) {
            int runs = 0;
            bool in = false;
            for (int x = area.left() + 2; x < area.right() - 2; ++x) {
                const bool now = near(image.pixelColor(x, row), color);
                runs += now && !in ? 1 : 0;
                in = now;
            }
            most = std::max(most, runs);
        }
        return most;
    }
    int rowOf(double value) const {
        const QRect area = graph.plotArea();
        return area.bottom() - static_cast<int>(value / 100 * area.height());
    }
    QImage image;
};

// Two series: a legend of line samples beside the title, and the second line dashed, so the
// two tell apart without their colours.
TEST(HistoryGraph, TwoSeriesHaveALegendAndADashedSecondLine) {
    Graph two({flat("down", kFirst, 50), flat("up", kSecond, 20)});
    const int legendRow = 11;
    const int right = two.graph.width();
    EXPECT_GT(two.count(kFirst, legendRow, right / 2, right), 5);
    EXPECT_GT(two.count(kSecond, legendRow, right / 2, right), 5);

    // Along its own row the dashed line breaks into many runs; the solid one is one run.
    const QRect area = two.graph.plotArea();
    EXPECT_GT(two.mostRuns(kSecond, two.rowOf(20), area), 20);
    EXPECT_EQ(two.mostRuns(kFirst, two.rowOf(50), area), 1);

    Graph one({flat("CPU", kFirst, 50)});
    EXPECT_EQ(one.count(kFirst, legendRow, right / 2, right), 0);
}

// The tab asks again each minute: the same rows draw nothing again, any other sample does.
TEST(HistoryGraph, TheSameDataAgainChangesNothing) {
    Graph graph({flat("CPU", kFirst, 50)});
    EXPECT_FALSE(
        graph.graph.setData(0, 3600, std::chrono::seconds(0), {flat("CPU", kFirst, 50)}, 120));
    auto moved = flat("CPU", kFirst, 50);
    moved.samples.back().max = 51;
    EXPECT_TRUE(graph.graph.setData(0, 3600, std::chrono::seconds(0), {moved}, 120));
    EXPECT_TRUE(graph.graph.setData(60, 3660, std::chrono::seconds(0), {moved}, 120));
    EXPECT_TRUE(graph.graph.setData(60, 3660, std::chrono::seconds(3600), {moved}, 120));
}

}  // namespace
}  // namespace telvix::ui
