#pragma once

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <chrono>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "built_window.h"
#include "gui_test_support.h"
#include "monitor/stats.h"
#include "sample_support.h"
#include "snapshot/byte_sink.h"
#include "ui/export/export_flow.h"
#include "ui/window_context.h"

// Lets test failures show texts as text.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace telvix::ui::testing {

using namespace std::chrono_literals;

// 2024-03-09 10:11:12 UTC plus the given seconds, in a zone one hour east of UTC.
inline common::Timestamp stampAt(std::chrono::seconds after) {
    using namespace std::chrono;
    return {.time = sys_days{year{2024} / 3 / 9} + 10h + 11min + 12s + after, .offset = 1h};
}

// A document that writes until the sink refuses it, so only a cancel ends it in time.
inline std::optional<common::Error> writeUntilRefused(snapshot::ByteSink& out) {
    const std::string piece(4096, 'x');
    const auto giveUp = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < giveUp) {
        if (!out.write(piece)) {
            return common::Error{"refused"};
        }
        std::this_thread::sleep_for(2ms);
    }
    return std::nullopt;
}

inline monitor::Stats sampleAt(std::chrono::seconds after, double cpu = 12.34) {
    return sampleOf(cpu, 56.78, 20, 1536.4, stampAt(after));
}

inline QListView* snapshotList(const BuiltWindow& w) {
    return w.find<QListView>("snapList");
}

// Selects the Snapshots tab's row, as a click on it does.
inline void selectSnapshotRow(const BuiltWindow& w, int row) {
    QListView* list = snapshotList(w);
    list->selectionModel()->select(list->model()->index(row, 0),
                                   QItemSelectionModel::ClearAndSelect);
}

inline void setSample(WindowContext& ctx, const monitor::Stats& sample) {
    ctx.telemetry.record(sample);
}

inline void setProfileText(WindowContext& ctx, std::string text) {
    std::lock_guard lock(ctx.profile.profileMu);
    ctx.profile.profileText = snapshot::SharedText(std::move(text));
}

inline std::size_t storedCount(WindowContext& ctx) {
    std::lock_guard lock(ctx.store.snapsMu);
    return ctx.store.snaps.size();
}

inline long selectedIndex(WindowContext& ctx) {
    std::lock_guard lock(ctx.store.snapsMu);
    return ctx.store.selectedSnapIndex;
}

class StringSink final : public snapshot::ByteSink {
public:
    bool write(std::string_view bytes) override {
        text += bytes;
        return true;
    }
    std::string text;
};

// The visible top-level or child widget of type T, once it shows.
template <typename T>
T* waitForVisible(QWidget* root) {
    T* found = nullptr;
    waitUntil([&] {
        for (T* candidate : root->findChildren<T*>()) {
            if (candidate->isVisible()) {
                found = candidate;
                return true;
            }
        }
        return false;
    });
    return found;
}

template <typename T>
bool noneVisible(QWidget* root) {
    QCoreApplication::processEvents();
    for (T* candidate : root->findChildren<T*>()) {
        if (candidate->isVisible()) {
            return false;
        }
    }
    return true;
}

struct ShownMessage {
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

// Reads and closes the message box that shows over root; empty when none shows.
inline ShownMessage takeMessage(QWidget* root) {
    QMessageBox* box = waitForVisible<QMessageBox>(root);
    if (!box) {
        return {};
    }
    ShownMessage message{box->windowTitle(), box->text(), box->icon()};
    box->button(QMessageBox::Ok)->click();
    waitUntil([&] { return noneVisible<QMessageBox>(root); });
    return message;
}

inline QLineEdit* fileNameEdit(QFileDialog* dialog) {
    return dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
}

// True once every export started over owner has finished and shown what it has to show.
inline bool exportsFinished(QWidget* owner) {
    return owner->findChildren<ExportJob*>().isEmpty();
}

// Confirms path in the save dialog (when it asks before replacing a file, says yes) and waits
// until the export it starts has finished.
inline void acceptSave(QFileDialog* dialog, const QString& path) {
    QWidget* owner = dialog->parentWidget();
    fileNameEdit(dialog)->setText(path);
    QTimer replaceAnswer;
    QObject::connect(&replaceAnswer, &QTimer::timeout, &replaceAnswer, [] {
        auto* question = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (question && question->button(QMessageBox::Yes)) {
            question->button(QMessageBox::Yes)->click();
        }
    });
    replaceAnswer.start(10);
    static_cast<QDialog*>(dialog)->accept();  // public in QDialog, dispatched to the file dialog
    waitUntil([owner] { return exportsFinished(owner); }, 60000);
}

inline QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace telvix::ui::testing
