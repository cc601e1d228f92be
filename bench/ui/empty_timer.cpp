// The floors of a Qt program on this machine, for bench/measure_overhead.sh: a window of the
// main window's size and a 33 ms timer that does nothing; with --repaint a timer that repaints
// the whole window on every tick (all of it drawn and pushed to the X server anew); with --strip
// a timer that moves the edge of a bar as wide as the CPU tab's by a few pixels on every tick and
// repaints only the columns that changed, the least any animation at that rate costs.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class Repainted final : public QWidget {
public:
    Repainted() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void nextFrame() {
        m_even = !m_even;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Two shades in turn, so that every pixel really changes.
        QPainter(this).fillRect(rect(), m_even ? QColor(30, 30, 30) : QColor(34, 34, 34));
    }

private:
    bool m_even = false;
};

class Strip final : public QWidget {
public:
    static constexpr QRect kBar{20, 120, 745, 22};
    static constexpr int kStep = 3;

    Strip() { setAttribute(Qt::WA_OpaquePaintEvent); }
    void nextFrame() {
        const int before = m_edge;
        // Back and forth over the bar, as an eased value follows a load that moves.
        if (m_edge + m_step < 0 || m_edge + m_step > kBar.width()) {
            m_step = -m_step;
        }
        m_edge += m_step;
        update(kBar.left() + std::min(before, m_edge), kBar.top(), std::abs(m_edge - before),
               kBar.height());
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(12, 12, 14));
        painter.fillRect(QRect(kBar.topLeft(), QSize(m_edge, kBar.height())), QColor(153, 0, 0));
    }

private:
    int m_edge = 0;
    int m_step = kStep;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const char* mode = argc > 1 ? argv[1] : "";
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(33);
    std::unique_ptr<QWidget> window;
    if (std::strcmp(mode, "--repaint") == 0) {
        auto* repainted = new Repainted;
        QObject::connect(&timer, &QTimer::timeout, repainted, &Repainted::nextFrame);
        repainted->setWindowTitle(QStringLiteral("Telvix repaint timer"));
        window.reset(repainted);
    } else if (std::strcmp(mode, "--strip") == 0) {
        auto* strip = new Strip;
        QObject::connect(&timer, &QTimer::timeout, strip, &Strip::nextFrame);
        strip->setWindowTitle(QStringLiteral("Telvix strip timer"));
        window.reset(strip);
    } else {
        window = std::make_unique<QWidget>();
        QObject::connect(&timer, &QTimer::timeout, window.get(), [] {});
        window->setWindowTitle(QStringLiteral("Telvix empty timer"));
    }
    window->resize(820, 860);
    timer.start();
    window->show();
    return app.exec();
}
