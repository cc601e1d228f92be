#include "ui/export/export_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <utility>

namespace telvix::ui {
namespace {

void showMessage(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                 const QString& text) {
    auto* box = new QMessageBox(icon, title, text, QMessageBox::Ok, parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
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
    dialog->selectFile(defaultName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [parent, title, write = std::move(write)](const QString& path) {
                         if (const auto cause = saveDocument(path, write)) {
                             showError(parent, title,
                                       QStringLiteral("Could not write \"%1\": %2")
                                           .arg(QDir::toNativeSeparators(path), *cause));
                         }
                     });
    dialog->open();
}

}  // namespace telvix::ui
