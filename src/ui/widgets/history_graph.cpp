/*
 * Plots series of samples over a time range as bands from minimum to maximum with the average on
 * top, and reports the sample under the pointer through signals. setData() settles the value
 * scale, layoutPlots() turns the samples into pixel shapes, and paintEvent() renders them into a
 * kept image that it copies to the screen. Since the image is reused until marked stale, changes
 * to what is shown have to go through redraw(); a plain update() would copy the old picture.
 * Scale, label margin and shapes depend on each other in that order.
 */
#include "ui/widgets/history_graph.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

#include "common/timestamp.h"
#include "theme/variant.h"

namespace telvix::ui {
namespace {

constexpr int kLeastLeft = 48;  // room for the value labels, at least
constexpr int kRight = 8;
constexpr int kTop = 22;     // the title and the readout
constexpr int kBottom = 20;  // the time labels
// Counts the steps, not the labels: the loops run from 0 to 4 inclusive and give five rows, the
// lowest at value 0.
constexpr int kValueMarks = 4;

// t is in seconds since the system clock's epoch; its fraction is kept as far as the clock's ticks
// allow.
common::Timestamp stampAt(double t, std::chrono::seconds offset) {
    const auto time = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::duration<double>(t)));
    return {time, offset};
}

// Hands a graph from the GUI thread to the pooled thread that paints it, and back: the job too,
// which Qt's own locks carry out of the sight of the thread sanitizer. GUI thread and that one.
std::mutex paintHandOver;

// The shapes are stored relative to the plot's corner; this moves them to the widget's
// coordinates.
QPolygonF polygon(const std::vector<graph::Point>& points, QPointF origin) {
    QPolygonF out;
    out.reserve(static_cast<qsizetype>(points.size()));
    for (const graph::Point& p : points) {
        out.append(QPointF(origin.x() + p.x, origin.y() + p.y));
    }
    return out;
}

}  // namespace

// Puts marks on round local times: picks the smallest listed step that fits the range at most
// eight times, then walks its multiples from the first one inside the range.
std::vector<TimeMark> timeMarks(double from, double to, std::chrono::seconds utcOffset) {
    constexpr double kHour = 3600;
    constexpr double kDay = 24 * kHour;
    const double span = to - from;
    std::vector<TimeMark> marks;
    // Written as a negation so that a NaN span is turned away too, along with empty and reversed
    // ranges.
    if (!(span > 0)) {
        return marks;
    }
    // Steps in seconds, each with whether its marks name days.
    const std::pair<double, bool> steps[] = {
        {600, false},       {1800, false},      {kHour, false},      {2 * kHour, false},
        {4 * kHour, false}, {6 * kHour, false}, {12 * kHour, false}, {kDay, true},
        {2 * kDay, true},   {5 * kDay, true},   {10 * kDay, true}};
    // The longest step is the fallback, so a range beyond 80 days keeps ten-day marks and may show
    // more than eight.
    auto [step, days] = steps[std::size(steps) - 1];
    for (const auto& [s, d] : steps) {
        // A day of 86400 s is 12 steps of two hours but 6 of four hours, so it gets four-hour
        // marks.
        if (span / s <= 8) {
            step = s;
            days = d;
            break;
        }
    }
    const double local = static_cast<double>(utcOffset.count());
    // Rounding is done in local time and then taken back to UTC. With from = 10000, an offset of
    // 7200 and a step of 14400, 17200 / 14400 rounds up to 2, and 28800 - 7200 = 21600 is 06:00
    // UTC, 08:00 local. A mark exactly at the range's end is left out.
    for (double t = std::ceil((from + local) / step) * step - local; t < to; t += step) {
        const std::string form = stampAt(t, utcOffset).displayForm();  // YYYY-MM-DD hh:mm:ss
        // Characters 5 to 9 of the form are MM-DD and 11 to 15 are hh:mm.
        marks.push_back({t, QString::fromStdString(days ? form.substr(5, 5) : form.substr(11, 5))});
    }
    return marks;
}

HistoryGraph::HistoryGraph(QString title, Format format, Scale scale, double top, QWidget* parent)
    : QWidget(parent),
      m_title(std::move(title)),
      m_format(std::move(format)),
      m_scale(scale),
      m_top(top) {
    // Spans its page; narrow windows still get a readable graph.
    setMinimumSize(200, 150);
    // With a fixed vertical policy the height comes from sizeHint(), while the width follows the
    // page.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setMouseTracking(true);
    // Holds because the picture copied by paintEvent() covers the whole widget, background
    // included.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QSize HistoryGraph::sizeHint() const {
    return {620, 150};
}

// Alert times are turned into columns while painting, so a new set needs a new picture but no new
// layout.
void HistoryGraph::setAlertMarks(std::vector<double> times) {
    if (times != m_alertMarks) {
        m_alertMarks = std::move(times);
        redraw();
    }
}

// Returns whether anything changed. With equal data the note, the hovered sample and the finished
// picture are all kept.
bool HistoryGraph::setData(double from, double to, std::chrono::seconds utcOffset,
                           std::vector<Series> series, double maxGap) {
    if (from == m_from && to == m_to && utcOffset == m_offset && maxGap == m_maxGap &&
        series == m_series) {
        return false;
    }
    m_from = from;
    m_to = to;
    m_offset = utcOffset;
    m_series = std::move(series);
    m_maxGap = maxGap;
    // The note and the hovered time belong to samples of the old data. Forgetting the hovered one
    // also lets the next pointer move report its sample again. The pinned time stays.
    m_note.reset();
    m_hovered.reset();
    // Starting from 0 keeps the scale's top from falling below zero when there are no samples or
    // only negative ones.
    double highest = 0;
    for (const Series& s : m_series) {
        for (const graph::BandSample& sample : s.samples) {
            highest = std::max(highest, sample.max);
        }
    }
    // On a scale that is not fixed, m_top is the least height: with m_top 10, a highest sample of
    // 4 still passes 10 to niceCeiling(), and one of 37 passes 37.
    m_valueMax = m_scale == Scale::Fixed ? m_top : graph::niceCeiling(std::max(highest, m_top));
    // Has to follow m_valueMax, which both the label widths and the shapes are worked out from.
    layoutPlots();
    redraw();
    return true;
}

void HistoryGraph::redraw() {
    m_pictureStale = true;
    update();
}

// m_left is set by layoutPlots(). At least one pixel each way, as the pointer's time is found by
// dividing by this width.
QRect HistoryGraph::plotArea() const {
    return QRect(m_left, kTop, std::max(1, width() - m_left - kRight),
                 std::max(1, height() - kTop - kBottom));
}

void HistoryGraph::layoutPlots() {
    // As wide as the widest value label needs, in the font the theme gives when painting.
    ensurePolished();
    m_left = std::max(kLeastLeft, m_leastLeft);
    for (int i = 0; i <= kValueMarks; ++i) {
        // All five labels are measured, as the top value need not have the widest text. Labels are
        // written in a box 6 pixels narrower than m_left, which leaves 4 spare.
        m_left = std::max(
            m_left, fontMetrics().horizontalAdvance(m_format(m_valueMax * i / kValueMarks)) + 10);
    }
    const QRect area = plotArea();
    m_plots.clear();
    for (const Series& s : m_series) {
        // One plot for each series, in the same order: paintPicture() takes the colours from
        // m_series by the plot's index.
        m_plots.push_back(graph::DrawBand(s.samples, m_from, m_to, m_valueMax,
                                          static_cast<float>(area.width()),
                                          static_cast<float>(area.height()), m_maxGap));
    }
}

// Graphs given the same width, if it is enough for their own labels, start their plots at the same
// column.
void HistoryGraph::setLeastLabelWidth(int pixels) {
    if (pixels != m_leastLeft) {
        m_leastLeft = pixels;
        layoutPlots();
        redraw();
    }
}

// A new font or style changes the label widths, so the layout comes before the redraw. A new
// palette only changes colours, but those are fixed in the kept picture.
void HistoryGraph::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        layoutPlots();
    }
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
        event->type() == QEvent::PaletteChange) {
        redraw();
    }
}

void HistoryGraph::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The shapes are in pixels of the old size and would no longer match the plot.
    layoutPlots();
    redraw();
}

// Gives the time of the sample nearest to the column, from the first series that has one close
// enough; nothing off the plot or inside a gap.
std::optional<double> HistoryGraph::sampleAt(int x) const {
    const QRect area = plotArea();
    if (x < area.left() || x > area.right()) {
        return std::nullopt;
    }
    const double t = m_from + (m_to - m_from) * (x - area.left()) / area.width();
    for (const Series& s : m_series) {
        const auto i = graph::nearestSample(s.samples, t);
        // Close enough is the larger of m_maxGap and the time one pixel covers. A day over 600
        // pixels makes 144 s per pixel, so a gap of 60 s still lets a sample 100 s away be found.
        if (i &&
            std::abs(s.samples[*i].t - t) <= std::max(m_maxGap, (m_to - m_from) / area.width())) {
            return s.samples[*i].t;
        }
    }
    return std::nullopt;
}

// The note is kept with its sample's time, and readoutAt() shows it only for that time, so a note
// that arrives after the pointer moved on stays hidden.
void HistoryGraph::setNote(double t, QString note) {
    m_note.emplace(t, std::move(note));
    redraw();
}

// A time outside the range is remembered but not drawn; it appears once the range covers it.
void HistoryGraph::setPinned(std::optional<double> t) {
    m_pinned = t;
    redraw();
}

QString HistoryGraph::readoutAt(int x) const {
    const QRect area = plotArea();
    if (x < area.left() || x > area.right()) {
        return {};
    }
    const double t = m_from + (m_to - m_from) * (x - area.left()) / area.width();
    QString text;
    std::optional<double> shownTime;
    for (const Series& s : m_series) {
        const auto i = graph::nearestSample(s.samples, t);
        // The same conversion and tolerance as in sampleAt(), so that the readout names the sample
        // the signals report. A change to one has to be made in the other.
        if (!i ||
            std::abs(s.samples[*i].t - t) > std::max(m_maxGap, (m_to - m_from) / area.width())) {
            continue;
        }
        const graph::BandSample& p = s.samples[*i];
        // The first series with a sample here gives the time for the whole line; 16 characters end
        // the stamp at the minutes.
        if (!shownTime) {
            shownTime = p.t;
            text = QString::fromStdString(stampAt(p.t, m_offset).displayForm().substr(0, 16));
        }
        text += QStringLiteral("   %1 %2 (%3 – %4)")
                    .arg(s.name, m_format(p.avg), m_format(p.min), m_format(p.max));
    }
    // Comparing doubles exactly works when the note carries the time that sampleHovered() gave
    // out, as both come unchanged from the same sample.
    if (shownTime && m_note && m_note->first == *shownTime && !m_note->second.isEmpty()) {
        text += QStringLiteral(" \u2014 ") + m_note->second;
    }
    return text;
}

void HistoryGraph::mouseMoveEvent(QMouseEvent* event) {
    m_hoverX = static_cast<int>(event->position().x());
    const auto hovered = sampleAt(m_hoverX);
    // Sent once on reaching a sample, not for each pixel moved across it. A directly connected
    // slot runs before the redraw below, so a note it sets appears in the same picture.
    if (hovered && hovered != m_hovered) {
        Q_EMIT sampleHovered(*hovered);
    }
    // Stored even when empty, so that coming back from a gap to the same sample reports it again.
    m_hovered = hovered;
    redraw();
}

void HistoryGraph::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        Q_EMIT escapePressed();
        return;
    }
    // The base class leaves keys it does not use to the parent widget.
    QWidget::keyPressEvent(event);
}

void HistoryGraph::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // A click off the plot or in a gap has no sample and sends nothing.
    if (const auto t = sampleAt(static_cast<int>(event->position().x()))) {
        Q_EMIT sampleClicked(*t);
    }
}

void HistoryGraph::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_hoverX = -1;
    m_hovered.reset();
    redraw();
}

// Right of the title, each series' name after a sample of its line.
void HistoryGraph::drawLegend(QPainter& painter, const QColor& text) const {
    constexpr int kSample = 18;
    const QFontMetrics metrics = fontMetrics();
    int x = width() - kRight;
    // Works from the right edge leftwards, last series first, so the names read in series order.
    // On a graph 620 wide, a name 40 wide starts at 612 - 40 = 572, its sample line runs from 550
    // to 568, and the next entry ends at 538. The test before the decrement stops the unsigned
    // index at 0.
    for (std::size_t i = m_series.size(); i-- > 0;) {
        const QString& name = m_series[i].name;
        x -= metrics.horizontalAdvance(name);
        painter.setPen(text);
        painter.drawText(QRect(x, 0, metrics.horizontalAdvance(name), kTop),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        x -= kSample + 4;
        QPen line(m_series[i].color);
        line.setWidthF(1.5);
        line.setStyle(i > 0 ? Qt::DashLine : Qt::SolidLine);
        painter.setPen(line);
        painter.drawLine(x, kTop / 2, x + kSample, kTop / 2);
        x -= 12;
    }
}

void HistoryGraph::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    // The picture is kept in device pixels so that it stays sharp: 620 by 150 at a ratio of 1.5
    // makes 930 by 225.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (m_pictureStale || m_picture.size() != pixels) {
        if (m_picture.size() != pixels) {
            m_picture = QImage(pixels, QImage::Format_RGB32);
        }
        // Lets the painter work in the widget's own coordinates, and drawImage() below copy the
        // picture at its proper size.
        m_picture.setDevicePixelRatio(ratio);
        // Qt's raster engine splits every fill of a hundred rows or so over the global thread
        // pool and waits for it: a dozen threads woken for every line and band of every graph.
        // Painted on one of the pool's own threads, it fills inline.
        std::condition_variable paintedOne;
        bool painted = false;
        // Locked before the job is queued, so the job cannot start painting until wait() lets go
        // of the mutex, and its notification cannot come too early.
        std::unique_lock lock(paintHandOver);
        // The job refers to locals of this call, which is sound only because the call does not
        // return until painted is set.
        QThreadPool::globalInstance()->start([this, &paintedOne, &painted] {
            const std::lock_guard held(paintHandOver);
            {
                // The inner scope ends the painter before painted is set, so the GUI thread finds
                // the image finished and no longer in use.
                QPainter painter(&m_picture);
                // A painter on an image does not take over the widget's font, and the label widths
                // were measured in that one.
                painter.setFont(font());
                paintPicture(painter);
            }
            painted = true;
            // Notified with the mutex still held: otherwise the GUI thread could wake by itself,
            // see painted and destroy paintedOne before this call reached it.
            paintedOne.notify_one();
        });
        // The condition guards against waking without a notification. The GUI thread stands still
        // here, so a job in the global pool must not wait for it in turn.
        paintedOne.wait(lock, [&painted] { return painted; });
        m_pictureStale = false;
    }
    QPainter(this).drawImage(0, 0, m_picture);
}

// Runs on a pool thread while the GUI thread waits in paintEvent(), which is why it may read the
// members without further locking. It should stay a reader: calls that change the widget belong on
// the GUI thread. Later steps are painted over earlier ones.
void HistoryGraph::paintPicture(QPainter& painter) const {
    const QPalette& pal = palette();
    painter.fillRect(rect(), pal.color(QPalette::Window));
    const QRect area = plotArea();
    const theme::Variant variant = theme::variantOf(pal);
    const QColor grid = theme::themeColor("graphGrid", variant);
    const QColor labels = pal.color(QPalette::WindowText);

    // The readout under the pointer takes the title's place.
    const QString readout = m_hoverX >= 0 ? readoutAt(m_hoverX) : QString();
    painter.setPen(labels);
    painter.drawText(QRect(m_left, 0, width() - m_left - kRight, kTop),
                     Qt::AlignLeft | Qt::AlignVCenter, readout.isEmpty() ? m_title : readout);
    // The legend shares the top row with the readout, so it is shown only beside the title, and
    // only when there are lines to tell apart.
    if (readout.isEmpty() && m_series.size() > 1) {
        drawLegend(painter, labels);
    }
    for (int i = 0; i <= kValueMarks; ++i) {
        const double value = m_valueMax * i / kValueMarks;
        // Multiplying before dividing loses less: for a height of 110 and i = 3, 110 × 3 / 4 is
        // 82, while 110 / 4 × 3 would be 81.
        const int y = area.bottom() - area.height() * i / kValueMarks;
        painter.setPen(grid);
        painter.drawLine(area.left(), y, area.right(), y);
        painter.setPen(labels);
        painter.drawText(QRect(0, y - 8, m_left - 6, 16), Qt::AlignRight | Qt::AlignVCenter,
                         m_format(value));
    }
    // An empty or reversed range yields no marks, so the division by m_to - m_from is not reached
    // with zero.
    for (const TimeMark& mark : timeMarks(m_from, m_to, m_offset)) {
        const int x =
            area.left() + static_cast<int>((mark.t - m_from) / (m_to - m_from) * area.width());
        painter.setPen(grid);
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(labels);
        painter.drawText(QRect(x - 40, area.bottom() + 2, 80, kBottom - 2), Qt::AlignCenter,
                         mark.label);
    }

    // With a point per pixel, smoothing buys nothing visible and costs most of the paint.
    const QPointF origin(area.left(), area.top());
    for (std::size_t i = 0; i < m_plots.size(); ++i) {
        QColor fill = m_series[i].color;
        // Translucent, so that the grid and an overlapping band remain visible through it.
        fill.setAlpha(70);
        QPen line(m_series[i].color);
        line.setWidthF(1.5);
        // The second line is dashed, so the two tell apart without their colours.
        if (i > 0) {
            line.setStyle(Qt::DashLine);
        }
        // Each series paints its bands before its averages, which keeps its line on top of its own
        // fill.
        for (const auto& band : m_plots[i].bands) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawPolygon(polygon(band, origin));
        }
        painter.setBrush(Qt::NoBrush);
        painter.setPen(line);
        for (const auto& avg : m_plots[i].lines) {
            painter.drawPolyline(polygon(avg, origin));
        }
    }
    // Amber, apart from both series' colours; a small flag at the top tells it from the grid.
    const QColor alertColor(255, 176, 0);
    for (const double t : m_alertMarks) {
        // The end is excluded: a mark at m_to would land one column right of the plot. Passing
        // this test also means the range is not empty, so the division below has a divisor above
        // zero.
        if (t < m_from || t >= m_to) {
            continue;
        }
        const int x = area.left() + static_cast<int>((t - m_from) / (m_to - m_from) * area.width());
        painter.setPen(QPen(alertColor, 1.5));
        painter.drawLine(x, area.top(), x, area.bottom());
        painter.setPen(Qt::NoPen);
        painter.setBrush(alertColor);
        painter.drawPolygon(QPolygon(
            {QPoint(x, area.top()), QPoint(x + 7, area.top() + 4), QPoint(x, area.top() + 8)}));
    }
    painter.setPen(theme::themeColor("graphFrame", variant));
    painter.setBrush(Qt::NoBrush);
    // An outline drawn with a one-pixel pen reaches one pixel beyond its rectangle on the right
    // and below; the adjustment keeps it on the plot's last column and row.
    painter.drawRect(area.adjusted(0, 0, -1, -1));

    // The same half-open range as for the alert marks. Drawn after them, so the pinned time stays
    // visible where the two meet.
    if (m_pinned && *m_pinned >= m_from && *m_pinned < m_to) {
        painter.setPen(QPen(QColor(255, 210, 90), 1.5));
        const int x =
            area.left() + static_cast<int>((*m_pinned - m_from) / (m_to - m_from) * area.width());
        painter.drawLine(x, area.top(), x, area.bottom());
    }
    // The readout is empty whenever the pointer is off the plot, so m_hoverX is a column inside it
    // here.
    if (!readout.isEmpty()) {
        painter.setPen(theme::themeColor("graphCursor", variant));
        painter.drawLine(m_hoverX, area.top(), m_hoverX, area.bottom());
    }
}

}  // namespace telvix::ui
