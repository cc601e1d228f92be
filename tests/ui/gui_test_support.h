#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QWidget>
#include <functional>

namespace telvix::ui::testing {

// The one application object of the test program, made on first use (offscreen platform).
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "telvix_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until done() holds or the timeout passes; returns done().
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 5000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

template <typename T>
T* find(QWidget* root, const char* objectName) {
    return root->findChild<T*>(QString::fromLatin1(objectName));
}

}  // namespace telvix::ui::testing
