#pragma once

#include <QLocale>
#include <QString>

class QCoreApplication;

namespace telvix::ui {

// Puts the window's texts into the first of the locale's languages (for the system locale:
// LANGUAGE, then LC_ALL, LC_MESSAGES and LANG) that Telvix has a catalogue for, with Qt's own
// texts (standard buttons, file dialogs) in the same language where they are installed. English,
// the language of the sources, wins where it comes first. Returns the language chosen, such as
// "de", or an empty text for English. Number formats are not touched: files and labels keep
// their full stops whatever the language. GUI thread, before the window is built.
QString installTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

}  // namespace telvix::ui
