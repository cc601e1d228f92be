#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "process/process.h"
#include "process/process_reader.h"
#include "process/process_signal.h"
#include "ui/process/privileged_action.h"
#include "ui/process/process_columns.h"
#include "ui/process/process_sort_filter_model.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTreeView;

namespace telvix::ui {

class ProcessDetailsWindow;
class ProcessTableModel;
class ProcessTreeModel;

// What the Processes page keeps between runs.
struct ProcessPageState {
    bool tree = false;
    bool kernelThreads = false;
    ProcessView view = ProcessView::All;
    QString columns;  // as columnsText writes them; empty for the defaults
    CpuScale cpuScale = CpuScale::OneCore;

    friend bool operator==(const ProcessPageState&, const ProcessPageState&) = default;
};

// The names views have in the settings: "all", "mine", "active"; All for any other.
QString processViewKey(ProcessView view);
ProcessView processViewOfKey(const QString& key);

// The Processes page (procPage): the filter procFilter (Ctrl+F; Escape clears it), the view
// procViewCombo, procKernelThreadsCheck and the tree toggle procTreeToggle, the list procView
// (sorted by CPU at first; its header's menu procColumnsMenu chooses the columns), the count,
// and the actions on the selected process, from buttons, the menu procMenu and keys: End
// (Delete) and Kill (Shift+Delete) after a confirmation naming it, and from the menu Stop,
// Continue, Change Priority and Copy Command Line; Details (Enter, a double click, procDetailsBtn)
// opens a window of the process's details. What needs more than this user's rights (another
// user's process, a lower nice value) says so and is carried out after authentication. A process
// still running 5 s after End is reported in procStatus with an offer to kill it. The processes it
// shows are handed to it; it reads none itself. GUI thread only.
class ProcessPage final : public QWidget {
    Q_OBJECT

public:
    // Runs then after delay, on the GUI thread; a QTimer by default, a fake clock in tests.
    using Timer = std::function<void(std::chrono::milliseconds delay, std::function<void()> then)>;

    // root is the /proc the shown processes were read from: an action re-checks the process
    // there just before it acts.
    explicit ProcessPage(std::filesystem::path root = "/proc", QWidget* parent = nullptr);
    ~ProcessPage() override;
    Q_DISABLE_COPY_MOVE(ProcessPage)

    // Applies one refresh in place; the sort, scroll position, expansion and selection stay.
    void showProcesses(std::vector<process::Process> processes);
    // What the page says while no refresh comes, for instance before monitoring starts.
    void setHint(const QString& hint);

    ProcessPageState state() const;
    void restore(const ProcessPageState& state);
    // The files a refresh must read for the shown columns.
    process::ReadExtras extras() const;
    // What a refresh must read for what the page shows: the rows in view whole, with the files of
    // the shown columns, and the files of the sort column for every process.
    process::ReadFocus focus() const { return m_focus; }
    void setTimer(Timer timer);
    // How actions beyond this user's rights are carried out after authentication: through the
    // privileged helper by default.
    void setPrivilegedRunner(PrivilegedRunner runner);
    // Whose rights actions have: this program's effective user by default, an administrator
    // when root. An administrator needs no authentication.
    void setActingUser(uid_t uid, bool administrator) {
        m_actingUid = uid;
        m_administrator = administrator;
    }

    const ProcessSource& model() const;
    QTreeView* view() const { return m_view; }

    // How long after End a process that still runs is reported.
    static constexpr std::chrono::seconds kEndGrace{5};

Q_SIGNALS:
    // The shown columns, the sort or the rows in view changed what a refresh must read.
    void focusChanged(const process::ReadFocus& focus);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    std::optional<process::Process> selectedProcess() const;
    void updateActions();
    void updateCount();
    void act(process::Signal signal);
    void changePriority();
    void copyCommandLine();
    void showDetails();
    void watchEnd(const process::Process& target);
    void reportFailure(const QString& title, const process::SignalError& error);
    bool needsAuthentication(const process::Process& target, std::optional<int> nice) const;
    void authenticate(const QString& title, const process::Process& target,
                      const PrivilegedRequest& request, const QString& reason);
    void setTree(bool tree);
    void setCpuScale(CpuScale scale);
    std::vector<int> shownColumns() const;
    void showColumns(const std::vector<int>& columns);
    void fillColumnsMenu();
    void expandAllButCollapsed();
    int sampleWidth(int column) const;
    void expandArrivals(const QModelIndex& parent, int first, int last);
    void noteExtras();
    void noteFocus();
    void noteFocusSoon();
    std::vector<pid_t> pidsInView() const;

    const std::filesystem::path m_root;
    const unsigned m_cores;
    ProcessTableModel* m_table;
    ProcessTreeModel* m_treeModel;
    ProcessSortFilterModel* m_proxy;
    QLineEdit* m_filter;
    QComboBox* m_viewCombo;
    QCheckBox* m_kernelThreads;
    QCheckBox* m_treeToggle;
    QTreeView* m_view;
    QPushButton* m_endButton;
    QPushButton* m_killButton;
    QLabel* m_countLabel;
    QLabel* m_status;
    QPushButton* m_statusKill;
    QMenu* m_menu;
    QMenu* m_columnsMenu;
    QAction* m_endAction;
    QAction* m_killAction;
    QAction* m_stopAction;
    QAction* m_continueAction;
    QAction* m_priorityAction;
    QAction* m_copyAction;
    QAction* m_detailsAction;
    QPushButton* m_detailsButton;
    CpuScale m_cpuScale = CpuScale::OneCore;
    process::ReadExtras m_extras;
    process::ReadFocus m_focus;
    bool m_focusDue = false;
    Timer m_timer;
    PrivilegedAction* m_privileged;
    uid_t m_actingUid;
    bool m_administrator;
    // Collapsed by the user; everything else in the tree shows expanded.
    std::set<process::ProcessKey> m_collapsed;
    std::map<process::ProcessKey, QPointer<ProcessDetailsWindow>> m_details;
    std::optional<process::Process> m_stillRunning;  // offered to Kill in the status line
    bool m_hinted = true;
};

}  // namespace telvix::ui
