#include "app/app.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>
#include <memory>

#include "common/app_info.h"
#include "theme/sith_theme.h"
#include "ui/build.h"

namespace telvix::app {

int Run(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/telvix.svg")));
    // Lets Wayland match the window to its menu entry and icon.
    QGuiApplication::setDesktopFileName(QString::fromUtf8(AppId));
    theme::applyTheme(app);
    // Destroyed before the application object: the window stops its background tasks first.
    const std::unique_ptr<QWidget> window(ui::Build(app));
    window->show();
    return app.exec();
}

}  // namespace telvix::app
