#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "output/file_sink.h"

class QProgressDialog;
class QWidget;

namespace telvix::ui {

class GuiDispatcher;

// Non-blocking message dialogs over parent, deleted when closed. GUI thread.
void showInformation(QWidget* parent, const QString& title, const QString& text);
void showError(QWidget* parent, const QString& title, const QString& text);

// One document being written on a thread of its own, so the window keeps painting and no open
// or write can hold the GUI thread. After half a second a progress dialog shows the bytes
// written and offers Cancel; a failure is reported in an error dialog naming the file, a
// cancelled export is not. Deletes itself when done; deleting it earlier cancels the export
// and waits for its thread. A child of parent; GUI thread.
class ExportJob final : public QObject {
    Q_OBJECT

public:
    static constexpr int kQuietMs = 500;

    // path is the file as the user chose it, shown in the dialogs.
    ExportJob(QWidget* parent, const QString& title, const QString& path,
              output::DocumentWriter write);
    ~ExportJob() override;
    Q_DISABLE_COPY_MOVE(ExportJob)

    // Whether the document is still being written: not yet finished, failed or cancelled.
    bool underWay() const { return !m_done; }

private:
    void showProgress();
    void showWritten();
    void finish(const std::optional<QString>& cause, bool stopped);

    QWidget* m_parent;
    QString m_title;
    QString m_path;
    GuiDispatcher* m_dispatcher;
    QPointer<QProgressDialog> m_progress;
    std::atomic<std::uint64_t> m_written{0};
    std::atomic<bool> m_writtenPosted{false};
    bool m_done = false;
    // Last, so it is joined before anything it uses goes.
    std::jthread m_thread;
};

// Opens a save dialog over parent proposing defaultName, in the folder of the window's last
// confirmed export (the documents folder the first time); when the user confirms a file,
// starts an ExportJob for it. Cancel does nothing. Returns at once; write is kept until the
// dialog completes. GUI thread.
void exportToChosenFile(QWidget* parent, const QString& title, const QString& defaultName,
                        output::DocumentWriter write);

// The folder of the window's last confirmed export, empty before the first; kept between runs
// by the settings. GUI thread.
QString lastExportFolder(const QWidget& window);
void setLastExportFolder(QWidget& window, const QString& folder);

}  // namespace telvix::ui
