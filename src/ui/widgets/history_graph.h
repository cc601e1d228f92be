#pragma once

#include <QColor>
#include <QImage>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "graph/band.h"

class QPainter;

namespace telvix::ui {

// A graph over time of one or two series, each a min–max band with its average line, with a
// time axis, a value axis and a readout of the time and values under the pointer.
// GUI thread only.
class HistoryGraph final : public QWidget {
    Q_OBJECT
public:
    struct Series {
        QString name;
        QColor color;
        std::vector<graph::BandSample> samples;  // t in seconds since the epoch, in time order

        friend bool operator==(const Series&, const Series&) = default;
    };
    // How a value reads on the axis and in the readout.
    using Format = std::function<QString(double)>;
    // Fixed: the value axis ends at the given top. Grows: it ends at the data's highest value
    // rounded up to 1, 2 or 5 times a power of ten, but never below the given top.
    enum class Scale { Fixed, Grows };

    HistoryGraph(QString title, Format format, Scale scale, double top, QWidget* parent = nullptr);

    // Shows [from, to) (seconds since the epoch) in the zone with the given offset. Neighbours
    // further apart than maxGap seconds are not joined. False, and nothing is drawn again, when
    // the graph shows just that already.
    bool setData(double from, double to, std::chrono::seconds utcOffset, std::vector<Series> series,
                 double maxGap);

    // Minutes (seconds since the epoch) at which an alert fired, marked across the graph.
    void setAlertMarks(std::vector<double> times);
    const std::vector<double>& alertMarks() const { return m_alertMarks; }

    QSize sizeHint() const override;

    // What the readout shows for the pointer at x (widget coordinates); empty off the data.
    QString readoutAt(int x) const;
    // The time of the sample the readout shows for the pointer at x; none off the data.
    std::optional<double> sampleAt(int x) const;
    // Text the readout adds after the values while it shows the sample at t, such as the
    // minute's top process; replaces any earlier note. New data drops it.
    void setNote(double t, QString note);
    // A line marks the sample at t, or none.
    void setPinned(std::optional<double> t);
    double valueMax() const { return m_valueMax; }
    // Where the data is drawn, right of the value labels and above the time labels.
    QRect plotArea() const;
    // Keeps the value labels at least this wide, so graphs stacked together line up.
    void setLeastLabelWidth(int pixels);
    const std::vector<graph::BandPlot>& plots() const { return m_plots; }

Q_SIGNALS:
    // The pointer came over the sample at t (its time in seconds since the epoch).
    void sampleHovered(double t);
    void sampleClicked(double t);
    void escapePressed();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void layoutPlots();
    // The picture changed: painted afresh at the next paint event.
    void redraw();
    void paintPicture(QPainter& painter) const;
    void drawLegend(QPainter& painter, const QColor& text) const;

    QString m_title;
    Format m_format;
    Scale m_scale;
    double m_top;
    double m_from = 0;
    double m_to = 1;
    std::chrono::seconds m_offset{0};
    double m_maxGap = 0;
    double m_valueMax = 1;
    int m_left = 48;
    int m_leastLeft = 0;
    std::vector<Series> m_series;
    std::vector<double> m_alertMarks;
    std::vector<graph::BandPlot> m_plots;  // one per series, in plot-area coordinates
    int m_hoverX = -1;
    std::optional<double> m_hovered;  // the sample under the pointer
    std::optional<std::pair<double, QString>> m_note;
    std::optional<double> m_pinned;
    QImage m_picture;  // what the last paint showed, kept while nothing in it changes
    bool m_pictureStale = true;
};

// Time-axis marks for [from, to) in the zone with the given offset: whole hours or days in a
// step that leaves at most eight marks, each with its label ("hh:mm", or "MM-DD" for days).
// Marks fall on whole multiples of the step in local time, so they stay put as time moves on.
struct TimeMark {
    double t;
    QString label;
};
std::vector<TimeMark> timeMarks(double from, double to, std::chrono::seconds utcOffset);

}  // namespace telvix::ui
