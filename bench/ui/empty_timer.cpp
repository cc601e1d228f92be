// The floors of a Qt program on this machine, for bench/measure_overhead.sh: a window of the
// main window's size and a 33 ms timer that does nothing, or with --repaint a timer that
// repaints the whole window on every tick (all of it drawn and pushed to the X server anew).
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <cstring>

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

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool repaint = argc > 1 && std::strcmp(argv[1], "--repaint") == 0;
    Repainted window;
    window.setWindowTitle(repaint ? QStringLiteral("Telvix repaint timer")
                                  : QStringLiteral("Telvix empty timer"));
    window.resize(820, 860);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(33);
    if (repaint) {
        QObject::connect(&timer, &QTimer::timeout, &window, &Repainted::nextFrame);
    } else {
        QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    }
    timer.start();
    window.show();
    return app.exec();
}
