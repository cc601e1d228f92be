// The floor of a Qt program on this machine, for bench/measure_overhead.sh: a window of the
// main window's size and a 33 ms timer that does nothing.
#include <QApplication>
#include <QTimer>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Telvix empty timer"));
    window.resize(820, 860);
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(33);
    QObject::connect(&timer, &QTimer::timeout, &window, [] {});
    timer.start();
    window.show();
    return app.exec();
}
