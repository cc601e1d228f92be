#pragma once

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>
#include <functional>

namespace telvix::ui::testing {

// The one application object of the test program, made on first use (offscreen platform).
// Qt's settings (the file dialog's history) and its runtime folder go to a folder of the
// program's own, removed at exit, not into the user's home or a shared /tmp/runtime-<user>.
inline QApplication& testApp() {
    static int argc = 1;
    static char name[] = "telvix_ui_tests";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir home(QDir::tempPath() + QStringLiteral("/telvix_ui_tests-home-XXXXXX"));
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
        qputenv("XDG_RUNTIME_DIR", home.path().toLocal8Bit());
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until done() holds or the timeout passes; returns done(). The default
// only runs out when things are stuck, however loaded the machine.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 60000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return done();
}

// Lays out and paints what is pending in window now, as its next frames would, so a test sees
// what a user would without waiting for frames that a loaded machine delivers late.
inline void settle(QWidget& window) {
    for (int round = 0; round < 2; ++round) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents();
        QEvent request(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(&window, &request);
    }
}

template <typename T>
T* find(QWidget* root, const char* objectName) {
    return root->findChild<T*>(QString::fromLatin1(objectName));
}

}  // namespace telvix::ui::testing
