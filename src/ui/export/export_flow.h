#pragma once

#include <QString>

#include "ui/export/file_sink.h"

class QWidget;

namespace telvix::ui {

// Non-blocking message dialogs over parent, deleted when closed. GUI thread.
void showInformation(QWidget* parent, const QString& title, const QString& text);
void showError(QWidget* parent, const QString& title, const QString& text);

// Opens a save dialog over parent proposing defaultName, in the folder of the window's last
// confirmed export (the documents folder the first time); when the user confirms a file,
// writes the document there and reports a failure in an error dialog naming the file. Cancel
// does nothing. Returns at once; write is kept until the dialog completes. GUI thread.
void exportToChosenFile(QWidget* parent, const QString& title, const QString& defaultName,
                        DocumentWriter write);

}  // namespace telvix::ui
