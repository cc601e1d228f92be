#pragma once

class QColor;
class QPainter;

namespace telvix::ui {

// Lines one pixel thick across or down a widget, in what may be a translucent colour, with the
// pixels a one-pixel pen gives them. Qt's raster engine draws such a line as one span per pixel
// and hands a translucent fill of more than about 95 spans to its thread pool, waiting for it:
// a grid line woke four threads to blend a few hundred pixels. Filled as rectangles of at most
// kRowsPerFill rows, the same pixels blend on the painting thread.
inline constexpr int kRowsPerFill = 64;

// From (left, y) to (right, y), both ends included.
void drawRow(QPainter& painter, int left, int right, int y, const QColor& color);
// From (x, top) to (x, bottom), both ends included.
void drawColumn(QPainter& painter, int x, int top, int bottom, const QColor& color);

}  // namespace telvix::ui
