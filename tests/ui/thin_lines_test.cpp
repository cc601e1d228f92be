/*
 * Checks that drawRow and drawColumn give exactly the pixels that QPainter's one pixel wide pen
 * gives. The same lines are drawn on two equal images, one by each method, and the images are
 * compared as a whole, so a stray, missing or doubly blended pixel shows up anywhere.
 */
#include "ui/widgets/thin_lines.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPainter>

#include "gui_test_support.h"

namespace telvix::ui {
namespace {

struct Line {
    int x1, y1, x2, y2;
};

// Rows and columns of every length around the rows of one fill, either way round, in the
// graphs' translucent colours and an opaque one, on the formats a backing store uses.
TEST(ThinLines, BlendThePixelsOfAOnePixelPen) {
    testing::testApp();
    // The columns cover exactly kRowsPerFill rows, one row more, and two rows more than two fills,
    // then the full height drawn upwards. The column at x = 13 crosses both long rows, where a
    // translucent colour is blended twice.
    const Line lines[] = {{3, 5, 700, 5},
                          {700, 9, 3, 9},
                          {0, 0, 0, 0},
                          {10, 2, 10, 2 + kRowsPerFill - 1},
                          {11, 2, 11, 2 + kRowsPerFill},
                          {12, 2, 12, 2 + 2 * kRowsPerFill + 1},
                          {13, 439, 13, 0},
                          {14, 30, 14, 31}};
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
        for (const QColor color :
             {QColor(255, 255, 255, 28), QColor(0, 0, 0, 120), QColor(200, 40, 10)}) {
            QImage expected(710, 440, format);
            expected.fill(QColor(20, 30, 40));
            QImage drawn = expected.copy();
            {
                // Both painters end with this block, so the drawing is finished before the images
                // are compared.
                QPainter pen(&expected);
                pen.setPen(color);
                QPainter fills(&drawn);
                for (const Line& line : lines) {
                    pen.drawLine(line.x1, line.y1, line.x2, line.y2);
                    // The single point has equal rows too, so it is drawn as a row of one pixel.
                    if (line.y1 == line.y2) {
                        drawRow(fills, line.x1, line.x2, line.y1, color);
                    } else {
                        drawColumn(fills, line.x1, line.y1, line.y2, color);
                    }
                }
            }
            EXPECT_EQ(drawn, expected)
                << "format " << format << ", colour " << color.name(QColor::HexArgb).toStdString();
        }
    }
}

}  // namespace
}  // namespace telvix::ui
