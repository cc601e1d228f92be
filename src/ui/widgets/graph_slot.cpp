/*
 * Surrounds a ready-made line drawing with scale marks, grid rows, a line of peaks and a readout
 * of the values under the pointer. Each new drawing is swapped in through setDrawing(), and
 * layoutAxes() turns its values into margins, label boxes and grid rows. paintEvent() draws from
 * those stored results and works out only the readout and the line names anew. plotArea() is
 * derived from the margins, so they have to be stored before a label is placed. Without setAxes()
 * the margins stay zero and the drawing fills the widget.
 */
#include "ui/widgets/graph_slot.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPen>
#include <QRegion>
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <utility>

#include "graph/axis.h"
#include "theme/variant.h"
#include "ui/widgets/thin_lines.h"

namespace telvix::ui {

namespace {

// QPen's default square cap would lengthen each segment by half its stroke at both ends; a flat
// cap stops at the end point.
QPen penFor(const graph::Segment& segment) {
    QPen pen(QColor(segment.color.r, segment.color.g, segment.color.b, segment.color.a));
    pen.setWidthF(segment.strokeWidth);
    pen.setCapStyle(Qt::FlatCap);
    return pen;
}

// Compares exactly what penFor() reads, since paintEvent() draws a whole run with its first
// segment's pen. A property added to one belongs in the other.
bool samePen(const graph::Segment& a, const graph::Segment& b) {
    return a.color == b.color && a.strokeWidth == b.strokeWidth;
}

// From the drawing's extent to the slot's, less an inset on both sides.
float scaleInside(float drawn, int shown, float inset) {
    // A drawing 100 wide shown on 202 pixels with an inset of 1 gives (202 - 2) / 100 = 2. An
    // empty drawing or a slot no wider than its insets gets 1, which avoids a division by zero and
    // a negative scale.
    return drawn > 0 && shown > 2 * inset ? (static_cast<float>(shown) - 2 * inset) / drawn : 1;
}

// Room for the value marks: one per 40 pixels of height, a time mark per 100 of width.
int valueSteps(int height) {
    // 120 pixels give 3 steps, anything less gives 2, and 400 or more give 10. The lower bound
    // also covers the negative height a very small slot yields.
    return std::clamp(height / 40, 2, 10);
}
int timeSteps(int width) {
    return std::clamp(width / 100, 2, 12);
}

// In minutes when the marks are whole minutes apart, so that neighbours read alike.
QString ageText(double seconds, bool minutes) {
    // Age 0 is the newest value, at the right end of the time scale.
    if (seconds <= 0) {
        return GraphSlot::tr("now");
    }
    // Fractions are cut, not rounded: 90.7 s reads "-90 s", or "-1 min" when minutes are asked
    // for.
    const auto whole = static_cast<long>(seconds);
    return minutes ? GraphSlot::tr("-%1 min").arg(whole / 60) : GraphSlot::tr("-%1 s").arg(whole);
}

// The widest value label the unit usually needs, so the scale's room stays put as values move.
double widestUsual(monitor::Unit unit) {
    // These are sample values whose text is measured, not limits: layoutAxes() still widens the
    // margin when a real mark's text is wider.
    switch (unit) {
        case monitor::Unit::Percent:
        case monitor::Unit::Celsius:
        case monitor::Unit::Watts:
            return 100;
        case monitor::Unit::Rpm:
            return 10000;
        case monitor::Unit::BytesPerSecond:
        case monitor::Unit::Bytes:
            // Just over 1000 × 1024², so still below 1024³: four digits before the point when
            // counted in units of 1024².
            return 1000.5 * 1024 * 1024;
        case monitor::Unit::SecondsPerSecond:
        case monitor::Unit::Seconds:
        case monitor::Unit::Volts:
        case monitor::Unit::Amperes:
            break;
    }
    return 0.888;
}

}  // namespace

void GraphValues::assign(std::span<const double> first, std::span<const double> second,
                         std::array<double, 2> scaleTops, const common::Timestamp& newestValue) {
    // assign() keeps the vectors' capacity, so series of a steady length are copied without
    // allocating. The spans must not point into these same vectors, which are overwritten while
    // the spans are read.
    series[0].assign(first.begin(), first.end());
    series[1].assign(second.begin(), second.end());
    tops = scaleTops;
    newest = newestValue;
}

// Qt does not clear an opaque widget before painting, so paintEvent() has to fill all of the
// rectangle it is asked to repaint.
GraphSlot::GraphSlot(QWidget* parent) : QWidget(parent) {
    setMinimumSize(kMinimumWidth, kHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Painting its own background spares the ancestors' repaint under it.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GraphSlot::setAxes(const GraphAxes& axes) {
    m_hasAxes = true;
    m_axes = axes;
    // Without tracking, Qt sends move events only while a button is held, and the readout would
    // not follow a free pointer.
    setMouseTracking(true);
    layoutAxes();
    update();
}

// The margins come on top of the 620 by 120 meant for the drawing itself; layoutAxes() calls
// updateGeometry() when they change, so that the parent's layout asks again.
QSize GraphSlot::sizeHint() const {
    return {620 + m_margins.left + m_margins.right, kHeight + m_margins.top + m_margins.bottom};
}

// At least one pixel each way, so that the scales and the pointer's position can be worked out
// even when the margins leave no room.
QRect GraphSlot::plotArea() const {
    return QRect(m_margins.left, m_margins.top,
                 std::max(1, width() - m_margins.left - m_margins.right),
                 std::max(1, height() - m_margins.top - m_margins.bottom));
}

QString GraphSlot::readable(double value) const {
    return QString::fromStdString(monitor::readable(m_axes.unit, value));
}

void GraphSlot::setDrawing(graph::Drawing& drawing) {
    // The size counts as well as the segments: the same segments made for another size are
    // stretched differently by scaleInside().
    const bool changed = drawing.width != m_drawing.width || drawing.height != m_drawing.height ||
                         drawing.segments != m_drawing.segments;
    if (!changed) {
        // Swapped even when nothing changed, so the caller gets a buffer back on both paths.
        std::swap(m_drawing, drawing);
        return;
    }
    std::swap(m_drawing, drawing);
    // The lines and their names stay inside the drawing area.
    update(plotArea());
}

void GraphSlot::setDrawing(graph::Drawing& drawing, GraphValues& values) {
    // The values go in first because layoutAxes() reads the scale tops and series from m_values.
    std::swap(m_values, values);
    if (!m_hasAxes) {
        setDrawing(drawing);
        return;
    }
    // Keeps the present labels for the comparison below and hands layoutAxes() the older vector to
    // clear and refill, so the two buffers take turns.
    std::swap(m_labelsBefore, m_labels);
    layoutAxes();
    // Under the pointer the readout shows the new values.
    if (m_labels != m_labelsBefore || m_hoverX >= 0) {
        // Bypasses the other overload, which would repaint the drawing area alone: the labels, the
        // peaks and the readout lie outside it.
        std::swap(m_drawing, drawing);
        update();
        return;
    }
    setDrawing(drawing);
}

// Works out margins, grid rows and labels from the font, the widget's size and m_values, so it has
// to run again after a change to any of these. It does not ask for a repaint itself.
void GraphSlot::layoutAxes() {
    // The style may still change the font of a widget that was not shown yet; polishing first
    // makes the metrics those of the font painted with.
    ensurePolished();
    const QFontMetrics metrics = fontMetrics();
    const int top = metrics.height() + 4;     // the peaks and the readout
    const int bottom = metrics.height() + 2;  // the time marks
    // Taken from the new top and bottom, as m_margins still holds the previous layout here.
    const int plotHeight = height() - top - bottom;
    const auto marksOf = [&](std::size_t line) {
        return graph::valueMarks(
            m_values.tops[line], valueSteps(plotHeight),
            m_axes.unit == monitor::Unit::BytesPerSecond || m_axes.unit == monitor::Unit::Bytes
                ? graph::Counting::Binary
                : graph::Counting::Decimal);
    };
    // A second scale needs both a second line and separate tops; two lines sharing one top are
    // read off the left scale.
    const bool secondScale = m_axes.ownScales && !m_axes.names[1].isEmpty();
    const auto widthOf = [&](const std::vector<graph::AxisMark>& marks) {
        // Starting from a usual wide value keeps the margin, and with it the plot's width, from
        // jumping as the marks change; a wider mark still enlarges it.
        int widest = metrics.horizontalAdvance(readable(widestUsual(m_axes.unit)));
        for (const graph::AxisMark& mark : marks) {
            widest = std::max(widest, metrics.horizontalAdvance(readable(mark.value)));
        }
        // The label boxes below are 6 pixels narrower than the margin, which leaves 2 pixels
        // beyond the widest text.
        return widest + 8;
    };
    const auto firstMarks = marksOf(0);
    const auto secondMarks = secondScale ? marksOf(1) : std::vector<graph::AxisMark>{};
    const Margins margins{widthOf(firstMarks), top, secondScale ? widthOf(secondMarks) : 8, bottom};
    // This runs for each new drawing on a slot with axes, so the parent's layout is disturbed only
    // when a margin really moved.
    if (margins.left != m_margins.left || margins.top != m_margins.top ||
        margins.right != m_margins.right || margins.bottom != m_margins.bottom) {
        m_margins = margins;
        setMinimumSize(kMinimumWidth, kHeight + margins.top + margins.bottom);
        updateGeometry();
    }

    // Read only now, because plotArea() works from the margins stored above.
    const QRect area = plotArea();
    const int half = metrics.height() / 2;
    // A mark at 0 falls on the bottom row and one at 1 on the top row: in an area of 120 rows
    // starting at 20, bottom() is 139 and 139 - 119 = 20.
    const auto rowOf = [&](const graph::AxisMark& mark) {
        return area.bottom() - static_cast<int>(mark.at * (area.height() - 1));
    };
    m_labels.clear();
    m_gridRows.clear();
    for (const graph::AxisMark& mark : firstMarks) {
        m_gridRows.push_back(rowOf(mark));
        m_labels.push_back({QRect(0, rowOf(mark) - half, m_margins.left - 6, 2 * half),
                            readable(mark.value), Qt::AlignRight | Qt::AlignVCenter,
                            Label::Kind::Value});
    }
    // The second scale gets labels but no grid rows: its marks may fall on other heights than the
    // first's, and the rows belong to the left scale.
    for (const graph::AxisMark& mark : secondMarks) {
        m_labels.push_back(
            {QRect(area.right() + 6, rowOf(mark) - half, m_margins.right - 6, 2 * half),
             readable(mark.value), Qt::AlignLeft | Qt::AlignVCenter, Label::Kind::SecondValue});
    }
    const std::size_t count = m_values.series[0].size();
    // Values are separated by count - 1 periods: 121 values half a second apart span 60 s. A
    // single value has no span and gets no time marks.
    const double span = count > 1 ? static_cast<double>(count - 1) * m_axes.period : 0;
    if (count > 1) {
        const auto marks = graph::ageMarks(span, timeSteps(area.width()));
        // The second mark's age stands for the step: marks at 0 and 30 s stay in seconds, marks at
        // 0 and 60 s turn to minutes.
        const bool minutes = marks.size() > 1 && marks[1].value >= 60;
        for (const graph::AxisMark& mark : marks) {
            const QString text = ageText(mark.value, minutes);
            const int x = area.left() + static_cast<int>(mark.at * area.width());
            const int labelWidth = metrics.horizontalAdvance(text) + 4;
            // The end marks stay under the drawing, clear of the value marks beside it.
            const int left = std::clamp(x - labelWidth / 2, area.left(),
                                        std::max(area.left(), width() - labelWidth));
            m_labels.push_back({QRect(left, area.bottom() + 2, labelWidth, m_margins.bottom - 2),
                                text, Qt::AlignCenter, Label::Kind::Time});
        }
    }
    if (!m_axes.names[1].isEmpty() && count > 0) {
        // Passing all four strings to one arg() call replaces them in a single pass, so a "%1"
        // inside a name is not taken for a place marker.
        const QString peaks =
            tr("%1 peak %2 \u00b7 %3 peak %4")
                .arg(m_axes.names[0], readable(graph::peakOf(m_values.series[0])), m_axes.names[1],
                     readable(graph::peakOf(m_values.series[1])));
        // Ends where the drawing ends; a line longer than the drawing runs on over the scale.
        m_labels.push_back({QRect(0, 0, area.right() + 1, m_margins.top), peaks,
                            Qt::AlignRight | Qt::AlignVCenter, Label::Kind::Peaks});
    }
}

// Turns the pointer's column into a share of the plot's width, that into the nearest value's
// index, and the index into a time counted back from the newest value.
QString GraphSlot::readoutAt(int x) const {
    const QRect area = plotArea();
    const auto& first = m_values.series[0];
    // Leaving on an empty series also keeps count - 1 below from wrapping round.
    if (!m_hasAxes || first.empty() || x < area.left() || x > area.right()) {
        return {};
    }
    const std::size_t count = first.size();
    // Dividing by width - 1 makes the last column exactly 1, the newest value; the max() covers a
    // plot one pixel wide.
    const double at = static_cast<double>(x - area.left()) / std::max(1, area.width() - 1);
    const std::size_t i = graph::nearestIndex(count, at);
    // With 121 values half a second apart, index 60 lies (121 - 1 - 60) × 0.5 = 30 s back. The
    // cast is needed because fractional seconds do not convert to the clock's own ticks by
    // themselves.
    const auto back = std::chrono::duration_cast<std::chrono::system_clock::duration>(
        std::chrono::duration<double>(static_cast<double>(count - 1 - i) * m_axes.period));
    const common::Timestamp when{m_values.newest.time - back, m_values.newest.offset};
    QString text = QString::fromStdString(when.clockForm());
    for (std::size_t line = 0; line < m_values.series.size(); ++line) {
        const auto& values = m_values.series[line];
        // The second series is empty on a graph of one line and may be shorter than the first; a
        // line without a value at this index is left out.
        if (i < values.size()) {
            text += QStringLiteral("   %1 %2").arg(m_axes.names[line], readable(values[i]));
        }
    }
    return text;
}

// Label boxes and the number of marks depend on the size. The drawing keeps its old size and is
// stretched until the next one arrives.
void GraphSlot::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_hasAxes) {
        layoutAxes();
    }
}

// Both events can change the font metrics the margins rest on. Colours are read from the palette
// at each paint and need no new layout.
void GraphSlot::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (m_hasAxes &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)) {
        layoutAxes();
    }
}

void GraphSlot::mouseMoveEvent(QMouseEvent* event) {
    m_hoverX = static_cast<int>(event->position().x());
    // The whole slot, as the pointer moves both the cursor line in the plot and the readout above
    // it.
    update();
}

void GraphSlot::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // -1 stands for no pointer, and the next paint shows the peaks again.
    m_hoverX = -1;
    update();
}

// Lines at the top and bottom edges would lose half their stroke: the drawing goes a pixel
// inside the area on every side.
constexpr float kInset = 1;

// For a drawing 100 wide on an area of 202 pixels, x = 100 lands at 1 + 100 × 2 = 201 from the
// area's left, one pixel inside its edge. paintEvent() repeats this formula, so a change here has
// to be made there too, or the names leave their lines.
QPointF GraphSlot::placed(const graph::Point& point) const {
    const QRect area = plotArea();
    return QPointF(area.topLeft()) +
           QPointF(kInset + point.x * scaleInside(m_drawing.width, area.width(), kInset),
                   kInset + point.y * scaleInside(m_drawing.height, area.height(), kInset));
}

std::vector<GraphSlot::Label> GraphSlot::lineNameLabels() const {
    std::vector<Label> labels;
    if (!m_hasAxes || m_axes.names[1].isEmpty()) {
        return labels;
    }
    // The first line's segments come first in the drawing, then the second's.
    std::array<const graph::Segment*, 2> ends{};
    for (const graph::Segment& segment : m_drawing.segments) {
        // A segment replaces the earlier one of its colour, so each entry finishes on its line's
        // last segment, the newest. Colour alone tells the lines apart here.
        ends[ends[0] && segment.color != ends[0]->color ? 1 : 0] = &segment;
    }
    const QFontMetrics metrics = fontMetrics();
    const QRect area = plotArea();
    for (std::size_t line = 0; line < ends.size() && ends[line]; ++line) {
        const QPointF end = placed(ends[line]->to);
        const QString& name = m_axes.names[line];
        const int textWidth = metrics.horizontalAdvance(name) + 2;
        // The name sits 2 pixels above the line's end, and is pushed back inside the plot when the
        // end is close to the top or bottom.
        const int top = std::clamp(static_cast<int>(end.y()) - metrics.height() - 2, area.top(),
                                   area.bottom() - metrics.height());
        QRect box(static_cast<int>(end.x()) - textWidth - 4, top, textWidth, metrics.height());
        // The first label is already in place when line is 1, so front() exists; only the second
        // name gives way.
        if (line == 1 && box.intersects(labels.front().box)) {
            box.moveRight(labels.front().box.left() - 6);
        }
        labels.push_back({box, name, Qt::AlignRight | Qt::AlignVCenter, Label::Kind::LineName});
    }
    return labels;
}

void GraphSlot::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QRect area = plotArea();
    const theme::Variant variant = theme::variantOf(palette());
    if (m_hasAxes) {
        const QColor grid = theme::themeColor("graphGrid", variant);
        // Grid rows go first so that the labels and lines are painted over them.
        for (const int y : m_gridRows) {
            drawRow(painter, area.left(), area.right(), y, grid);
        }
        const QColor text = palette().color(QPalette::WindowText);
        const QString readout = m_hoverX >= 0 ? readoutAt(m_hoverX) : QString();
        for (const Label& label : m_labels) {
            // The readout takes the peaks' place while the pointer is over the drawing. Laying
            // out a label costs more than its pixels: those outside what is repainted (with a
            // pixel for the glyphs' edges) are left alone.
            if ((!readout.isEmpty() && label.kind == Label::Kind::Peaks) ||
                !event->region().intersects(label.box.adjusted(-1, -1, 1, 1))) {
                continue;
            }
            painter.setPen(label.kind == Label::Kind::SecondValue
                               ? theme::themeColor("secondSeriesText", variant)
                               : text);
            painter.drawText(label.box, label.flags, label.text);
        }
        if (!readout.isEmpty()) {
            painter.setPen(text);
            // A readout that is not empty means the pointer's column lies inside the plot, so the
            // cursor line below needs no check of its own.
            painter.drawText(QRect(area.left(), 0, area.width(), m_margins.top),
                             Qt::AlignLeft | Qt::AlignVCenter, readout);
            drawColumn(painter, m_hoverX, area.top(), area.bottom(),
                       theme::themeColor("graphCursor", variant));
        }
    }
    const auto& segments = m_drawing.segments;
    if (segments.empty()) {
        return;
    }
    // As placed() does, with the scales worked out once per frame.
    const auto place = [sx = scaleInside(m_drawing.width, area.width(), kInset),
                        sy = scaleInside(m_drawing.height, area.height(), kInset),
                        origin = QPointF(area.topLeft())](const graph::Point& p) {
        return origin + QPointF(kInset + p.x * sx, kInset + p.y * sy);
    };
    painter.setRenderHint(QPainter::Antialiasing);
    // Runs of one pen go out in one call; flat caps keep joints of the translucent series from
    // being painted twice. An antialiased polyline would join better but costs ten times more.
    std::size_t begin = 0;
    // Segments with pens A A A B B go out in two calls, of three lines and two. Only neighbours
    // are joined, which keeps the drawing's painting order.
    while (begin < segments.size()) {
        // clear() keeps the capacity, so later runs and paints reuse the storage.
        m_lines.clear();
        std::size_t end = begin;
        while (end < segments.size() && samePen(segments[end], segments[begin])) {
            m_lines.emplace_back(place(segments[end].from), place(segments[end].to));
            ++end;
        }
        painter.setPen(penFor(segments[begin]));
        painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
        begin = end;
    }
    // Written last, so that the names stay readable where a line passes beneath them.
    painter.setPen(palette().color(QPalette::WindowText));
    for (const Label& label : lineNameLabels()) {
        painter.drawText(label.box, label.flags, label.text);
    }
}

}  // namespace telvix::ui
