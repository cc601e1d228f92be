#include "app/app.h"

#include <malloc.h>

#include <QApplication>
#include <QIcon>
#include <QImageReader>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/settings.h"
#include "app/window_settings.h"
#include "app/window_signals.h"
#include "common/app_info.h"
#include "common/open_file_limit.h"
#include "theme/sith_theme.h"
#include "ui/build.h"
#include "ui/quit_flow.h"
#include "ui/translations.h"

namespace telvix::app {
namespace {

constexpr const char* kNoDisplay =
    "telvix: cannot open a display; the window needs a graphical session (telvix profile, "
    "snapshot and serve need none)\n";

bool displayNamed() {
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value && *value) {
            return true;
        }
    }
    return false;
}

// Messages of the window-system start-up, held back until it is known to have worked: when no
// platform plugin starts, the toolkit aborts after several lines that say less than ours.
struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};
std::vector<HeldMessage> heldMessages;

void holdStartupMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtFatalMsg) {
        std::fputs(kNoDisplay, stderr);
        std::_Exit(1);
    }
    heldMessages.push_back({type, context.category ? context.category : "", text});
}

void releaseStartupMessages(QtMessageHandler previous) {
    qInstallMessageHandler(previous);
    for (const auto& message : heldMessages) {
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.c_str());
        qt_message_output(message.type, context, message.text);
    }
    heldMessages.clear();
}

// Keeps the window's peak memory down at no cost in time: one heap for all its threads, and
// every block of 128 KiB or more (the history's list of every process, images) mapped on its own
// and given back when freed, where malloc would raise that bound to the largest block freed and
// keep such blocks in each thread's heap.
void keepHeapSmall() {
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
    mallopt(M_TRIM_THRESHOLD, 128 * 1024);
}

// Read by the built-in PNG reader: left to guess the format, Qt would load every image plugin
// first to ask whether it reads PNG.
QIcon windowIcon() {
    QIcon icon;
    for (const int size : {16, 32, 64, 128}) {
        QImageReader reader(QStringLiteral(":/icons/telvix-%1.png").arg(size), "png");
        reader.setAutoDetectImageFormat(false);
        icon.addPixmap(QPixmap::fromImage(reader.read()));
    }
    return icon;
}

}  // namespace

int Run(int& argc, char** argv, const WindowOptions& options) {
    if (!displayNamed()) {
        std::fputs(kNoDisplay, stderr);
        return 1;
    }
    keepHeapSmall();
    common::raiseOpenFileLimit();
    // The window's class on X11 whatever the program file is called.
    QCoreApplication::setApplicationName(QString::fromUtf8(AppProgram));
    const QtMessageHandler previous = qInstallMessageHandler(holdStartupMessage);
    QApplication app(argc, argv);
    releaseStartupMessages(previous);
    ui::installTranslations(app);
    QApplication::setWindowIcon(windowIcon());
    // Lets Wayland match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(AppId));
    theme::applyTheme(app);
    // SIGTERM, SIGINT and SIGHUP end the window as Quit does. Made before the window and so
    // destroyed after it: a signal while the window shuts down finds the quit already under way
    // rather than ending the process half-way through writing the history.
    QPointer<QWidget> quitting;
    const WindowSignals quitOnSignals([&quitting](int) {
        if (quitting) {
            ui::quitWithoutAsking(*quitting);
        }
    });
    // Destroyed before the application object: the window stops its background tasks first.
    const std::unique_ptr<QWidget> window(ui::Build(app));
    quitting = window.get();
    const QString settingsFile = settingsPath();
    const Settings settings = loadSettings(settingsFile);
    applySettings(*window, settings);
    // Both ways out, closing the window and Quit, end the event loop while the window still
    // stands; a settings file that cannot be written is left as it was, which saveSettings says.
    QObject::connect(&app, &QCoreApplication::aboutToQuit, window.get(),
                     [&] { saveSettings(settingsFile, captureSettings(*window, settings)); });
    window->show();
    if (options.startMonitoring || settings.startMonitoring) {
        if (auto* start = window->findChild<QPushButton*>(QStringLiteral("startBtn"))) {
            start->click();
        }
    }
    return app.exec();
}

}  // namespace telvix::app
