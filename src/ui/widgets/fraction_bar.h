#pragma once

#include <QProgressBar>
#include <QRect>
#include <QSizeF>
#include <QStaticText>
#include <QString>
#include <memory>

namespace telvix::ui {

class PercentLabels;

// A progress bar holding a fraction from 0 to 1, labelled with the fraction × 100 cut to a
// whole number and "%". The dashboard sets its bars thirty times a second, so it paints itself
// flat and opaque, and only when a pixel or the label changes. GUI thread only.
class FractionBar final : public QProgressBar {
    Q_OBJECT
public:
    explicit FractionBar(QWidget* parent = nullptr);

    double fraction() const { return m_fraction; }
    // Values outside 0..1 are held at the nearer end.
    void setFraction(double fraction);
    // Whether the bar would look the same at that fraction: the same filled width and label.
    bool shows(double fraction) const;
    // A bar that the refresh loop moves frame after frame paints each change at once, together
    // with whatever else that frame changed, instead of waking the event loop again for it.
    void setPaintedAtOnce(bool atOnce) { m_paintedAtOnce = atOnce; }
    QString text() const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    static double held(double fraction);
    int filledWidth(double fraction) const;
    const QStaticText& label() const;
    // Takes the labels laid out in the present font and measures the shown one.
    void takeLabels();
    // Where the label's pixels lie.
    QRect labelRect() const;

    double m_fraction = 0;
    int m_percent = 0;
    int m_filled = 0;  // the edge on screen, at the present width
    std::shared_ptr<PercentLabels> m_labels;
    QSizeF m_labelSize;
    bool m_paintedAtOnce = false;
};

}  // namespace telvix::ui
