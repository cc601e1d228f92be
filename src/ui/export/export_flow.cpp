#include "ui/export/export_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QStandardPaths>
#include <QVariant>
#include <utility>

namespace telvix::ui {
namespace {

void showMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                 const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// The folder of the last confirmed export lives on the outermost window, so the main window
// and the dialogs over it share it, and each window starts afresh.
constexpr const char* kLastFolderProperty = "telvixLastExportFolder";

QWidget* outermost(QWidget* widget) {
    while (widget->parentWidget()) {
        widget = widget->parentWidget();
    }
    return widget;
}

// The folder of the last confirmed export while it exists, else the user's documents folder,
// else the home folder; never the working folder the program happens to start in.
QString startFolder(QWidget* parent) {
    const QString last = outermost(parent)->property(kLastFolderProperty).toString();
    if (!last.isEmpty() && QFileInfo(last).isDir()) {
        return last;
    }
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

}  // namespace

void showInformation(QWidget* parent, const QString& title, const QString& text) {
    showMessage(QMessageBox::Information, parent, title, text);
}

void showError(QWidget* parent, const QString& title, const QString& text) {
    showMessage(QMessageBox::Critical, parent, title, text);
}

void exportToChosenFile(QWidget* parent, const QString& title, const QString& defaultName,
                        DocumentWriter write) {
    auto* dialog = new QFileDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog behaves the same on every desktop and asks before replacing a file.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension still gets the format's one.
    const QString suffix = QFileInfo(defaultName).suffix();
    dialog->setNameFilters({QStringLiteral("%1 files (*.%2)").arg(suffix.toUpper(), suffix),
                            QStringLiteral("All files (*)")});
    dialog->setDefaultSuffix(suffix);
    dialog->resize(760, 480);
    dialog->setDirectory(startFolder(parent));
    dialog->selectFile(defaultName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [parent, title, write = std::move(write)](const QString& path) {
                         outermost(parent)->setProperty(kLastFolderProperty,
                                                        QFileInfo(path).absolutePath());
                         if (const auto cause = saveDocument(path, write)) {
                             showError(parent, title,
                                       QStringLiteral("Could not write \"%1\": %2")
                                           .arg(QDir::toNativeSeparators(path), *cause));
                         }
                     });
    dialog->open();
}

}  // namespace telvix::ui
