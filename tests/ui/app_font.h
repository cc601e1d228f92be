#pragma once

#include <QApplication>
#include <QFont>

#include "theme/sith_theme.h"

namespace telvix::ui::testing {

// The theme's font at a pixel size as the application's font while it lives.
class AppFont {
public:
    explicit AppFont(int pixels) : m_previous(QApplication::font()) {
        QFont font = theme::SithTheme().Font({});
        font.setPixelSize(pixels);
        QApplication::setFont(font);
    }
    ~AppFont() { QApplication::setFont(m_previous); }
    AppFont(const AppFont&) = delete;
    AppFont& operator=(const AppFont&) = delete;

private:
    const QFont m_previous;
};

}  // namespace telvix::ui::testing
