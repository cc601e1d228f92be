#include "ui/export/export_flow.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QStandardPaths>
#include <QTimer>
#include <QVariant>
#include <utility>

#include "common/units.h"
#include "ui/export/file_system_path.h"
#include "ui/gui_dispatcher.h"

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

// Qt's dialog gives a name typed without an extension the format's one, which would turn a
// device typed by its name (/dev/null) into a new file beside it. A typed name that already is
// a device, pipe or socket is taken as it is; the question before replacing does not apply, as
// nothing is replaced.
class SaveDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

protected:
    void accept() override {
        const auto* typed = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (typed && !typed->text().isEmpty()) {
            const QFileInfo target(QDir(directory()).filePath(typed->text()));
            if (target.exists() && !target.isFile() && !target.isDir()) {
                Q_EMIT fileSelected(target.absoluteFilePath());
                QDialog::accept();
                return;
            }
        }
        QFileDialog::accept();
    }
};

}  // namespace

void showInformation(QWidget* parent, const QString& title, const QString& text) {
    showMessage(QMessageBox::Information, parent, title, text);
}

void showError(QWidget* parent, const QString& title, const QString& text) {
    showMessage(QMessageBox::Critical, parent, title, text);
}

ExportJob::ExportJob(QWidget* parent, const QString& title, const QString& path,
                     output::DocumentWriter write)
    : QObject(parent),
      m_parent(parent),
      m_title(title),
      m_path(path),
      m_dispatcher(new GuiDispatcher(this)) {
    setObjectName(QStringLiteral("exportJob"));
    QTimer::singleShot(kQuietMs, this, &ExportJob::showProgress);
    m_thread = std::jthread([this, path, write = std::move(write)](std::stop_token stop) {
        const output::SaveControl control{
            .stop = stop,
            .progress =
                [this](std::uint64_t written) {
                    m_written = written;
                    // One update waits at a time: the dialog shows the latest count, and a fast
                    // export does not flood the GUI thread.
                    if (!m_writtenPosted.exchange(true)) {
                        m_dispatcher->post([this] {
                            m_writtenPosted = false;
                            showWritten();
                        });
                    }
                },
        };
        // Even finding the name's bytes reads a folder, which a stalled file system can hold.
        std::optional<QString> cause;
        if (const auto failure = output::saveDocument(fileSystemPath(path), write, control)) {
            cause = QString::fromStdString(failure->message);
        }
        m_dispatcher->post(
            [this, cause, stopped = stop.stop_requested()] { finish(cause, stopped); });
    });
}

ExportJob::~ExportJob() {
    m_thread.request_stop();
    m_thread.join();
    delete m_progress;
}

void ExportJob::showProgress() {
    if (m_done) {
        return;
    }
    m_progress = new QProgressDialog(m_parent);
    m_progress->setObjectName(QStringLiteral("exportProgress"));
    m_progress->setWindowTitle(m_title);
    m_progress->setWindowModality(Qt::WindowModal);
    m_progress->setRange(0, 0);  // the document's length is known only once it is written
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setCancelButtonText(tr("Cancel"));
    connect(m_progress, &QProgressDialog::canceled, this, [this] {
        m_thread.request_stop();
        m_progress->setLabelText(tr("Cancelling..."));
    });
    showWritten();
    m_progress->show();
}

void ExportJob::showWritten() {
    if (m_progress && !m_thread.get_stop_token().stop_requested()) {
        m_progress->setLabelText(
            tr("Writing \"%1\"\n%2 written")
                .arg(QDir::toNativeSeparators(m_path), QString::fromStdString(common::readableBytes(
                                                           static_cast<double>(m_written)))));
    }
}

void ExportJob::finish(const std::optional<QString>& cause, bool stopped) {
    m_done = true;
    if (m_progress) {
        m_progress->deleteLater();
    }
    if (cause && !stopped) {
        showError(m_parent, m_title,
                  tr("Could not write \"%1\": %2").arg(QDir::toNativeSeparators(m_path), *cause));
    }
    deleteLater();
}

void exportToChosenFile(QWidget* parent, const QString& title, const QString& defaultName,
                        output::DocumentWriter write) {
    auto* dialog = new SaveDialog(parent, title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // Qt's own dialog behaves the same on every desktop and asks before replacing a file.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A name typed without an extension still gets the format's one.
    const QString suffix = QFileInfo(defaultName).suffix();
    dialog->setNameFilters({ExportJob::tr("%1 files (*.%2)").arg(suffix.toUpper(), suffix),
                            ExportJob::tr("All files (*)")});
    dialog->setDefaultSuffix(suffix);
    dialog->resize(760, 480);
    dialog->setDirectory(startFolder(parent));
    dialog->selectFile(defaultName);
    QObject::connect(dialog, &QFileDialog::fileSelected, dialog,
                     [parent, title, write = std::move(write)](const QString& path) {
                         outermost(parent)->setProperty(kLastFolderProperty,
                                                        QFileInfo(path).absolutePath());
                         new ExportJob(parent, title, path, write);
                     });
    dialog->open();
}

QString lastExportFolder(const QWidget& window) {
    return window.property(kLastFolderProperty).toString();
}

void setLastExportFolder(QWidget& window, const QString& folder) {
    window.setProperty(kLastFolderProperty, folder);
}

}  // namespace telvix::ui
