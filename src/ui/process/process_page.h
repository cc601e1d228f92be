#pragma once

#include <QWidget>
#include <filesystem>
#include <optional>
#include <vector>

#include "process/process.h"
#include "process/process_signal.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;

namespace telvix::ui {

class ProcessSortFilterModel;
class ProcessTableModel;

// The Processes page (procPage): the filter procFilter, the table procView (sorted by CPU at
// first), and procEndBtn / procKillBtn, which signal the selected process after a confirmation
// naming it (Enter confirms, Escape cancels). The processes it shows are handed to it; it reads
// none itself. GUI thread only.
class ProcessPage final : public QWidget {
    Q_OBJECT

public:
    // root is the /proc the shown processes were read from: a signal re-checks the process
    // there just before it is sent.
    explicit ProcessPage(std::filesystem::path root = "/proc", QWidget* parent = nullptr);
    Q_DISABLE_COPY_MOVE(ProcessPage)

    // Applies one refresh in place; the sort, scroll position and selection stay.
    void showProcesses(std::vector<process::Process> processes);
    // What the page says while no refresh comes, for instance before monitoring starts.
    void setHint(const QString& hint);

    const ProcessTableModel& model() const { return *m_model; }
    QTableView* view() const { return m_view; }

private:
    std::optional<process::Process> selectedProcess() const;
    void updateButtons();
    void endSelected(process::Signal signal);

    const std::filesystem::path m_root;
    ProcessTableModel* m_model;
    ProcessSortFilterModel* m_proxy;
    QLineEdit* m_filter;
    QTableView* m_view;
    QPushButton* m_endButton;
    QPushButton* m_killButton;
    QLabel* m_countLabel;
};

}  // namespace telvix::ui
