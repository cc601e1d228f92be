#pragma once

#include <QWidget>
#include <filesystem>
#include <mutex>
#include <optional>
#include <thread>

#include "process/process.h"
#include "process/process_details.h"

class QLabel;
class QPlainTextEdit;
class QTabWidget;
class QTimer;
class QTreeWidget;

namespace telvix::ui {

// The details of one process (procDetails), read in the background at once and every second
// while the window is open: general facts, open files, the largest mappings, limits and, for
// one's own processes, the environment. When the process ends the window says so and keeps
// what it last showed. GUI thread only.
class ProcessDetailsWindow final : public QWidget {
    Q_OBJECT

public:
    ProcessDetailsWindow(std::filesystem::path root, const process::Process& process,
                         QWidget* parent = nullptr);
    ~ProcessDetailsWindow() override;
    Q_DISABLE_COPY_MOVE(ProcessDetailsWindow)

    const process::ProcessKey& key() const { return m_key; }
    // Reads again now, unless a reading is under way.
    void refresh();
    // The number of readings shown so far; tests wait on it.
    int readings() const { return m_readings; }

    static constexpr int kRefreshMs = 1000;

Q_SIGNALS:
    // From the reading thread; connected once, queued, on the GUI thread.
    void readingDone();

private:
    void takeReading();
    void present(const process::ProcessDetails& details);
    void showGeneral(const process::ProcessDetails& details);

    const std::filesystem::path m_root;
    const process::ProcessKey m_key;
    const QString m_who;
    QLabel* m_status;
    QTabWidget* m_tabs;
    QWidget* m_general;
    QTreeWidget* m_files;
    QTreeWidget* m_maps;
    QTreeWidget* m_limits;
    QPlainTextEdit* m_environment;
    QTimer* m_timer;
    bool m_reading = false;
    // The reading thread's result, handed over under the lock rather than inside a Qt event,
    // where the thread sanitizer could not see the hand-over.
    std::mutex m_resultMutex;
    std::optional<process::ProcessDetails> m_result;
    std::jthread m_reader;  // last: joined before the rest goes
    bool m_ended = false;
    int m_readings = 0;
};

}  // namespace telvix::ui
