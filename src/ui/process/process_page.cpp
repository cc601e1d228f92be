/*
 * Shows the processes as a table or a tree and acts on the selected one. showProcesses() updates
 * the source model behind m_proxy, which sorts and filters it, and setTree() moves the list to the
 * other source. act() and changePriority() work on a copy of the selected process: they check it,
 * then either do the work directly or go through authenticate(). Changes of columns, sorting or
 * visible rows lead to noteFocus(), which announces through focusChanged() what needs to be read
 * for which processes.
 */
#include "ui/process/process_page.h"

#include <unistd.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "ui/process/process_details_window.h"
#include "ui/process/process_item_delegate.h"
#include "ui/process/process_table_model.h"
#include "ui/process/process_tree_model.h"

namespace telvix::ui {
namespace {

// Returns the widget it was given, so that it can be created and named within a member
// initializer.
template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString who(const process::Process& p) {
    return QString::fromStdString(p.name) + QStringLiteral(" (") + QString::number(p.key.pid) +
           QLatin1Char(')');
}

// "Ending firefox (812)": what the authentication is asked for.
QString doingOf(std::optional<process::Signal> signal, const process::Process& p) {
    // No signal means a change of nice value, as changePriority() builds its request. Terminate
    // leaves the switch for the final return, which also gives the function a result after every
    // case.
    if (!signal) {
        return ProcessPage::tr("Changing the priority of %1").arg(who(p));
    }
    switch (*signal) {
        case process::Signal::Kill:
            return ProcessPage::tr("Killing %1").arg(who(p));
        case process::Signal::Stop:
            return ProcessPage::tr("Stopping %1").arg(who(p));
        case process::Signal::Continue:
            return ProcessPage::tr("Continuing %1").arg(who(p));
        case process::Signal::Terminate:
            break;
    }
    return ProcessPage::tr("Ending %1").arg(who(p));
}

// Pairs with doingOf() and reads the missing signal the same way; used once the authenticated
// action reports Done.
QString doneOf(std::optional<process::Signal> signal, const process::Process& p) {
    if (!signal) {
        return ProcessPage::tr("Changed the priority of %1 with authentication.").arg(who(p));
    }
    switch (*signal) {
        case process::Signal::Kill:
            return ProcessPage::tr("Killed %1 with authentication.").arg(who(p));
        case process::Signal::Stop:
            return ProcessPage::tr("Stopped %1 with authentication.").arg(who(p));
        case process::Signal::Continue:
            return ProcessPage::tr("Continued %1 with authentication.").arg(who(p));
        case process::Signal::Terminate:
            break;
    }
    return ProcessPage::tr("Ended %1 with authentication.").arg(who(p));
}

// Serves both as a dialog title and, in confirmed(), as the label of the button that goes ahead.
QString titleOf(process::Signal signal) {
    switch (signal) {
        case process::Signal::Kill:
            return ProcessPage::tr("Kill Process");
        case process::Signal::Stop:
            return ProcessPage::tr("Stop Process");
        case process::Signal::Continue:
            return ProcessPage::tr("Continue Process");
        case process::Signal::Terminate:
            break;
    }
    return ProcessPage::tr("End Process");
}

QString ownerReason(const process::Process& p) {
    return ProcessPage::tr("It is a process of %1.").arg(QString::fromStdString(p.user));
}

// Asks before End and Kill; Enter confirms, Escape cancels.
bool confirmed(QWidget* parent, const process::Process& p, process::Signal signal) {
    const bool kill = signal == process::Signal::Kill;
    // Starts without standard buttons, because the accepting one is added below with the action's
    // own name rather than OK.
    QMessageBox box(QMessageBox::Question, titleOf(signal),
                    (kill ? ProcessPage::tr("Kill %1?") : ProcessPage::tr("End %1?")).arg(who(p)),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("procConfirm"));
    box.setInformativeText(
        kill ? ProcessPage::tr("The process is stopped at once and cannot save its work.")
             : ProcessPage::tr("The process is asked to finish its work and exit."));
    QPushButton* confirm = box.addButton(titleOf(signal), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    box.exec();
    // Escape counts as Cancel, so only an explicit press of the confirming button gives true.
    return box.clickedButton() == confirm;
}

// The text is only marked for translation here and goes through tr() when the combo box is filled;
// the key is never translated, so it reads the same in every language.
struct ViewChoice {
    ProcessView view;
    const char* text;
    const char* key;  // in the settings
};

// The position in this array is also the index in the combo box, so the two must keep the same
// order. The first entry is the fallback of processViewKey().
constexpr ViewChoice kViews[] = {
    {ProcessView::All, QT_TRANSLATE_NOOP("telvix::ui::ProcessPage", "All processes"), "all"},
    {ProcessView::Mine, QT_TRANSLATE_NOOP("telvix::ui::ProcessPage", "My processes"), "mine"},
    {ProcessView::Active, QT_TRANSLATE_NOOP("telvix::ui::ProcessPage", "Active"), "active"},
};

unsigned onlineCores() {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    // sysconf() gives -1 on failure; the result is then 1, so the CPU scale never gets zero cores.
    return cores > 0 ? static_cast<unsigned>(cores) : 1;
}

// With a shortcut, the action is added to its owner and works only while that widget itself has
// the focus: Delete typed in the filter edits the text and does not end a process. Without one it
// is left to the menu.
QAction* action(QWidget* owner, const QString& text, const QKeySequence& keys = {}) {
    auto* a = new QAction(text, owner);
    if (!keys.isEmpty()) {
        a->setShortcut(keys);
        a->setShortcutContext(Qt::WidgetShortcut);
        owner->addAction(a);
    }
    return a;
}

}  // namespace

QString processViewKey(ProcessView view) {
    for (const auto& choice : kViews) {
        if (choice.view == view) {
            return QString::fromLatin1(choice.key);
        }
    }
    // Reached only for a view that is not in the array; it is then stored as "all".
    return QString::fromLatin1(kViews[0].key);
}

// The reverse of processViewKey(). A key that matches no entry gives all processes rather than an
// error.
ProcessView processViewOfKey(const QString& key) {
    for (const auto& choice : kViews) {
        if (key == QLatin1String(choice.key)) {
            return choice.view;
        }
    }
    return ProcessView::All;
}

// Some initializers use earlier members: m_proxy needs m_table, the actions need m_view, and
// m_administrator needs m_actingUid. Members are initialized in the order the class declares them,
// so that order must be kept there.
ProcessPage::ProcessPage(std::filesystem::path root, QWidget* parent)
    : QWidget(parent),
      m_root(std::move(root)),
      m_cores(onlineCores()),
      m_table(new ProcessTableModel(this)),
      m_treeModel(new ProcessTreeModel(this)),
      m_proxy(new ProcessSortFilterModel(*m_table, this)),
      m_filter(named(new QLineEdit, "procFilter")),
      m_viewCombo(named(new QComboBox, "procViewCombo")),
      m_kernelThreads(named(new QCheckBox(tr("Show kernel threads")), "procKernelThreadsCheck")),
      m_treeToggle(named(new QCheckBox(tr("Tree")), "procTreeToggle")),
      m_view(named(new QTreeView, "procView")),
      m_endButton(named(new QPushButton(tr("End Process")), "procEndBtn")),
      m_killButton(named(new QPushButton(tr("Kill Process")), "procKillBtn")),
      m_countLabel(named(new QLabel, "procCount")),
      m_status(named(new QLabel, "procStatus")),
      m_statusKill(named(new QPushButton(tr("Kill It")), "procStatusKillBtn")),
      m_menu(named(new QMenu(this), "procMenu")),
      m_columnsMenu(named(new QMenu(this), "procColumnsMenu")),
      m_endAction(action(m_view, tr("End Process"), QKeySequence(Qt::Key_Delete))),
      m_killAction(action(m_view, tr("Kill Process"), QKeySequence(Qt::SHIFT | Qt::Key_Delete))),
      m_stopAction(action(m_view, tr("Stop"))),
      m_continueAction(action(m_view, tr("Continue"))),
      m_priorityAction(action(m_view, tr("Change Priority…"))),
      m_copyAction(action(m_view, tr("Copy Command Line"))),
      m_detailsAction(action(m_view, tr("Details"), QKeySequence(Qt::Key_Return))),
      m_detailsButton(named(new QPushButton(tr("Details")), "procDetailsBtn")),
      m_timer([this](std::chrono::milliseconds delay, std::function<void()> then) {
          // The page is the context object, so a delay still running when the page goes is
          // dropped. setTimer() can replace this function.
          QTimer::singleShot(delay, this, std::move(then));
      }),
      m_privileged(new PrivilegedAction(helperRunner(), this)),
      m_actingUid(::geteuid()),
      m_administrator(m_actingUid == 0) {
    setObjectName(QStringLiteral("procPage"));
    setAccessibleName(tr("Processes"));
    m_table->setCpuScale(m_cpuScale, m_cores);
    m_treeModel->setCpuScale(m_cpuScale, m_cores);
    m_filter->setPlaceholderText(tr("Filter by name, command line, user or PID"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(tr("Process filter"));
    for (const auto& choice : kViews) {
        m_viewCombo->addItem(tr(choice.text));
    }
    m_viewCombo->setAccessibleName(tr("Which processes"));
    m_treeToggle->setToolTip(tr("Show each process under its parent"));
    m_view->setAccessibleName(tr("Processes"));

    // The model comes before the sorting, the columns and the connection to the selection model,
    // all of which need it in place.
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new ProcessItemDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setUniformRowHeights(true);
    m_view->setRootIsDecorated(false);
    m_view->setItemsExpandable(true);
    m_view->setAllColumnsShowFocus(true);
    m_view->setSortingEnabled(true);
    // Starts with the busiest processes on top.
    m_view->sortByColumn(ProcessColumn::Cpu, Qt::DescendingOrder);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView* header = m_view->header();
    header->setStretchLastSection(true);
    // The stretched command line may shrink to what is left, rather than to its title's width.
    header->setMinimumSectionSize(m_view->fontMetrics().height() * 2);
    header->setSectionsMovable(true);
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    // Wide enough for a typical value (names and command lines are elided), so the command
    // line keeps a good share of the width.
    for (int column = 0; column < ProcessColumn::Count; ++column) {
        m_view->setColumnWidth(column, sampleWidth(column));
    }
    // Runs noteExtras() too, and so may emit focusChanged() before anyone outside can be
    // connected; extras() gives the value afterwards.
    showColumns(defaultColumns());

    m_menu->addAction(m_endAction);
    m_menu->addAction(m_killAction);
    m_menu->addSeparator();
    m_menu->addAction(m_stopAction);
    m_menu->addAction(m_continueAction);
    m_menu->addAction(m_priorityAction);
    m_menu->addSeparator();
    m_menu->addAction(m_copyAction);
    m_menu->addSeparator();
    m_menu->addAction(m_detailsAction);
    // Enter on the keypad too.
    auto* enter = new QAction(m_view);
    enter->setShortcut(Qt::Key_Enter);
    enter->setShortcutContext(Qt::WidgetShortcut);
    m_view->addAction(enter);
    // Goes through the Details action, so the keypad key does nothing while that action is
    // disabled.
    connect(enter, &QAction::triggered, m_detailsAction, &QAction::trigger);
    connect(m_columnsMenu, &QMenu::aboutToShow, this, [this] { fillColumnsMenu(); });
    // Filled once now so that the menu has its entries before it first opens; later openings
    // rebuild it from the current columns.
    fillColumnsMenu();

    // Ctrl+F anywhere in the window while the page shows; Escape within the page.
    auto* find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WindowShortcut);
    addAction(find);
    connect(find, &QAction::triggered, this, [this] {
        m_filter->setFocus(Qt::ShortcutFocusReason);
        m_filter->selectAll();
    });
    auto* clear = new QAction(this);
    clear->setShortcut(Qt::Key_Escape);
    clear->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(clear);
    connect(clear, &QAction::triggered, m_filter, &QLineEdit::clear);

    // The messages contain process names, which must not be read as markup.
    m_status->setTextFormat(Qt::PlainText);
    // A long name elides rather than widening the page.
    m_status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_status->setAccessibleName(tr("Process status"));
    m_statusKill->setAccessibleName(tr("Kill the process that is still running"));
    // Appears only when watchEnd() finds that a process outlived its End.
    m_statusKill->hide();
    m_countLabel->setAccessibleName(tr("Process count"));
    m_menu->setAccessibleName(tr("Process actions"));
    m_columnsMenu->setAccessibleName(tr("Process columns"));
    m_kernelThreads->setAccessibleName(m_kernelThreads->text());
    m_treeToggle->setAccessibleName(tr("Tree view"));
    m_endButton->setEnabled(false);
    m_killButton->setEnabled(false);
    m_detailsButton->setAccessibleName(tr("Details of the process"));

    auto* filters = new QHBoxLayout;
    filters->setContentsMargins(0, 0, 0, 0);
    filters->addWidget(m_filter, 1);
    filters->addWidget(m_viewCombo);
    filters->addWidget(m_kernelThreads);
    filters->addWidget(m_treeToggle);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_countLabel);
    buttons->addSpacing(12);
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_statusKill);
    buttons->addWidget(m_detailsButton);
    buttons->addWidget(m_endButton);
    buttons->addWidget(m_killButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    // A new filter can take the selected row away as well as change the number shown, so both the
    // actions and the count follow. The view combo and the kernel thread box do the same.
    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& typed) {
        m_proxy->setFilterText(typed);
        updateActions();
        updateCount();
    });
    connect(m_viewCombo, &QComboBox::currentIndexChanged, this, [this](int index) {
        // The signal carries -1 when nothing is current, which must not index the array.
        if (index >= 0 && index < static_cast<int>(std::size(kViews))) {
            m_proxy->setView(kViews[static_cast<std::size_t>(index)].view);
            updateActions();
            updateCount();
        }
    });
    connect(m_kernelThreads, &QCheckBox::toggled, this, [this](bool show) {
        m_proxy->setShowKernelThreads(show);
        updateActions();
        updateCount();
    });
    connect(m_treeToggle, &QCheckBox::toggled, this, [this](bool tree) { setTree(tree); });
    // This selection model belongs to m_view and m_proxy. setTree() changes the source behind the
    // proxy and not the view's model, so the connection survives the switch.
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateActions(); });
    connect(m_view, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A click on the empty space below the rows opens nothing, even while a process is
        // selected.
        if (m_view->indexAt(at).isValid() && selectedProcess()) {
            m_menu->popup(m_view->viewport()->mapToGlobal(at));
        }
    });
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, header](const QPoint& at) { m_columnsMenu->popup(header->mapToGlobal(at)); });
    connect(header, &QHeaderView::sectionMoved, this, [this] { noteExtras(); });
    // The values of the sort column are wanted for every process, so a new sort column changes the
    // focus even if the same rows stay in view.
    connect(header, &QHeaderView::sortIndicatorChanged, this, [this] { noteFocus(); });
    // Rows come into view by scrolling, sorting, filtering, expanding: what is in view is looked
    // at once things have settled.
    connect(m_view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { noteFocusSoon(); });
    connect(m_proxy, &QAbstractItemModel::layoutChanged, this, [this] { noteFocusSoon(); });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this, [this] { noteFocusSoon(); });
    connect(m_proxy, &QAbstractItemModel::rowsRemoved, this, [this] { noteFocusSoon(); });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { noteFocusSoon(); });
    connect(m_view, &QTreeView::expanded, this, [this] { noteFocusSoon(); });
    connect(m_view, &QTreeView::collapsed, this, [this] { noteFocusSoon(); });
    connect(m_proxy, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                expandArrivals(parent, first, last);
            });
    connect(m_proxy, &QAbstractItemModel::modelReset, this, [this] { expandAllButCollapsed(); });
    // Remembered by process key rather than by index, so the choice outlives model resets and a
    // spell in the flat table.
    connect(m_view, &QTreeView::collapsed, this, [this](const QModelIndex& index) {
        if (const auto* p = m_proxy->source().processOf(m_proxy->mapToSource(index))) {
            m_collapsed.insert(p->key);
        }
    });
    // This also runs for expansions made by code, which expandAllButCollapsed() has to allow for.
    connect(m_view, &QTreeView::expanded, this, [this](const QModelIndex& index) {
        if (const auto* p = m_proxy->source().processOf(m_proxy->mapToSource(index))) {
            m_collapsed.erase(p->key);
        }
    });
    // Makes one slot per signal, so each button and its menu action end in the same act() call.
    const auto signalling = [this](process::Signal signal) {
        return [this, signal] { act(signal); };
    };
    connect(m_endButton, &QPushButton::clicked, this, signalling(process::Signal::Terminate));
    connect(m_killButton, &QPushButton::clicked, this, signalling(process::Signal::Kill));
    connect(m_endAction, &QAction::triggered, this, signalling(process::Signal::Terminate));
    connect(m_killAction, &QAction::triggered, this, signalling(process::Signal::Kill));
    connect(m_stopAction, &QAction::triggered, this, signalling(process::Signal::Stop));
    connect(m_continueAction, &QAction::triggered, this, signalling(process::Signal::Continue));
    connect(m_priorityAction, &QAction::triggered, this, [this] { changePriority(); });
    connect(m_copyAction, &QAction::triggered, this, [this] { copyCommandLine(); });
    connect(m_detailsAction, &QAction::triggered, this, [this] { showDetails(); });
    connect(m_detailsButton, &QPushButton::clicked, this, [this] { showDetails(); });
    connect(m_view, &QAbstractItemView::doubleClicked, this, [this] { showDetails(); });
    connect(m_statusKill, &QPushButton::clicked, this, [this] {
        if (!m_stillRunning) {
            return;
        }
        // Taken out before the question opens: an update can arrive while the dialog runs, and the
        // offer must not be found or withdrawn a second time.
        const auto target = *std::exchange(m_stillRunning, std::nullopt);
        m_status->clear();
        m_statusKill->hide();
        if (confirmed(this, target, process::Signal::Kill)) {
            const auto sent =
                process::sendSignal(m_root, target.key, target.name, process::Signal::Kill);
            if (!sent) {
                reportFailure(titleOf(process::Signal::Kill), sent.error());
            }
        }
    });
    updateActions();
}

// The children go in QWidget's destructor, when this is no longer a page; what they signal then
// must not reach it.
ProcessPage::~ProcessPage() {
    for (const QObject* sender : std::initializer_list<const QObject*>{
             m_view, m_view->header(), m_view->verticalScrollBar(), m_proxy}) {
        disconnect(sender, nullptr, this, nullptr);
    }
}

const ProcessSource& ProcessPage::model() const {
    return m_proxy->source();
}

// A real list ends any hint, then replaces the source's processes; the rest drops what refers to
// processes no longer in it.
void ProcessPage::showProcesses(std::vector<process::Process> processes) {
    m_hinted = false;
    m_proxy->source().update(std::move(processes));
    // The offer to kill makes no sense once the process has left the list, so message and button
    // go together.
    if (m_stillRunning && !m_proxy->source().indexOfKey(m_stillRunning->key).isValid()) {
        m_stillRunning.reset();
        m_status->clear();
        m_statusKill->hide();
    }
    // Keys of ended processes are forgotten, which keeps the set from growing for as long as the
    // page lives.
    std::erase_if(m_collapsed, [this](const process::ProcessKey& key) {
        return !m_proxy->source().indexOfKey(key).isValid();
    });
    updateCount();
    updateActions();
}

// The hint holds its place against filter changes, since updateCount() returns early until the
// next showProcesses().
void ProcessPage::setHint(const QString& hint) {
    m_hinted = true;
    m_countLabel->setText(hint);
}

void ProcessPage::updateCount() {
    if (m_hinted) {
        return;
    }
    const auto total = m_proxy->source().processCount();
    // Asks the proxy about each process of the source instead of counting proxy rows, which in a
    // tree lie on many levels. With 300 processes of which 12 pass, the label reads "12 of 300
    // processes".
    const auto shown = m_proxy->source().countIf(
        [this](const process::Process& p) { return m_proxy->accepts(p); });
    m_countLabel->setText(shown == total ? tr("%1 processes").arg(total)
                                         : tr("%1 of %2 processes").arg(shown).arg(total));
}

ProcessPageState ProcessPage::state() const {
    ProcessPageState state;
    state.tree = m_treeToggle->isChecked();
    state.kernelThreads = m_kernelThreads->isChecked();
    state.view = m_proxy->view();
    const auto columns = shownColumns();
    // The default set is stored as an empty text, and any other as the list in the order shown.
    state.columns = columns == defaultColumns() ? QString() : columnsText(columns);
    state.cpuScale = m_cpuScale;
    return state;
}

// Sets the widgets rather than the models, so that their signals carry each change to the proxy
// and the tree. A view that is not in kViews leaves the combo box as it was.
void ProcessPage::restore(const ProcessPageState& state) {
    m_treeToggle->setChecked(state.tree);
    m_kernelThreads->setChecked(state.kernelThreads);
    for (std::size_t i = 0; i < std::size(kViews); ++i) {
        if (kViews[i].view == state.view) {
            m_viewCombo->setCurrentIndex(static_cast<int>(i));
        }
    }
    showColumns(columnsFromText(state.columns));
    setCpuScale(state.cpuScale);
}

process::ReadExtras ProcessPage::extras() const {
    return m_extras;
}

// watchEnd() schedules its check through this function, so replacing it controls when that check
// runs.
void ProcessPage::setTimer(Timer timer) {
    m_timer = std::move(timer);
}

void ProcessPage::setPrivilegedRunner(PrivilegedRunner runner) {
    m_privileged->setRunner(std::move(runner));
}

// Returns a copy, because the source may be updated while a dialog is open and a pointer into it
// would not last. Empty when no row is selected or the row has no process.
std::optional<process::Process> ProcessPage::selectedProcess() const {
    const auto rows = m_view->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        return std::nullopt;
    }
    const auto* p = m_proxy->source().processOf(m_proxy->mapToSource(rows.front()));
    return p != nullptr ? std::optional(*p) : std::nullopt;
}

void ProcessPage::updateActions() {
    const auto selected = selectedProcess();
    // A zombie has already exited and only waits for its parent, so signals and priorities are off
    // while Copy and Details remain. 'T' is a stopped process and 't' one stopped by a tracer; for
    // both, Continue replaces Stop.
    const bool alive = selected && selected->state != 'Z';
    const bool stopped = alive && (selected->state == 'T' || selected->state == 't');
    // Left to itself the focus would pass from a button being disabled to the next in the tab
    // order, which a Space would then press; the list is where the user goes on from.
    const QWidget* focus = window()->focusWidget();
    // Has to come before the buttons are disabled below, while the focus is still on them.
    if ((!alive && (focus == m_endButton || focus == m_killButton)) ||
        (!selected && focus == m_detailsButton)) {
        m_view->setFocus(Qt::OtherFocusReason);
    }
    for (QPushButton* button : {m_endButton, m_killButton}) {
        button->setEnabled(alive);
    }
    m_endAction->setEnabled(alive);
    m_killAction->setEnabled(alive);
    m_stopAction->setEnabled(alive && !stopped);
    m_continueAction->setEnabled(stopped);
    m_priorityAction->setEnabled(alive);
    m_copyAction->setEnabled(selected.has_value());
    m_detailsAction->setEnabled(selected.has_value());
    m_detailsButton->setEnabled(selected.has_value());
}

// Modal: returns only when the user closes the message, and updates may have run in the meantime.
void ProcessPage::reportFailure(const QString& title, const process::SignalError& error) {
    QMessageBox box(QMessageBox::Warning, title, QString::fromStdString(error.message),
                    QMessageBox::Ok, this);
    box.setObjectName(QStringLiteral("procError"));
    box.exec();
}

// An administrator needs none; anyone else for another user's process or to lower a nice value.
bool ProcessPage::needsAuthentication(const process::Process& target,
                                      std::optional<int> nice) const {
    // A signal passes no nice value, so only the owner counts. For one's own process at nice 0,
    // asking for -5 needs authentication and asking for 5 does not.
    return !m_administrator && (target.uid != m_actingUid || (nice && *nice < target.nice));
}

// Says what needs authentication and why, and on Authenticate… has it carried out as root.
void ProcessPage::authenticate(const QString& title, const process::Process& target,
                               const PrivilegedRequest& request, const QString& reason) {
    const QString what = doingOf(request.signal, target);
    // One authentication at a time; a second request is refused with a message and not queued.
    if (m_privileged->busy()) {
        m_status->setText(tr("An authentication is under way; try again after it."));
        return;
    }
    QMessageBox box(QMessageBox::Question, title, tr("%1 needs authentication.").arg(what),
                    QMessageBox::NoButton, this);
    box.setObjectName(QStringLiteral("procAuthenticate"));
    box.setInformativeText(reason);
    QPushButton* go = box.addButton(tr("Authenticate…"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(go);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != go) {
        return;
    }
    // Stays until the callback clears it, whatever the outcome.
    m_status->setText(tr("Waiting for authentication: %1…").arg(what));
    // The callback runs after this function has returned, so it holds its own copies of title,
    // target and request.
    m_privileged->start(request, [this, title, target, request](const PrivilegedResult& result) {
        m_status->clear();
        switch (result.outcome) {
            case PrivilegedResult::Outcome::Done:
                m_status->setText(doneOf(request.signal, target));
                // Only End asks a process to exit and may go unheeded; SIGKILL cannot be caught or
                // ignored, so Kill is not watched.
                if (request.signal == process::Signal::Terminate) {
                    watchEnd(target);
                }
                break;
            case PrivilegedResult::Outcome::Cancelled:
                // The user chose to cancel, so there is nothing to report.
                break;
            case PrivilegedResult::Outcome::Failed:
                reportFailure(title, {process::SignalError::Kind::Failed, result.message});
                break;
        }
    });
}

void ProcessPage::act(process::Signal signal) {
    // The process as it was selected: if it ends or its PID is reused while the question is
    // open, the re-check before the signal finds out.
    const auto target = selectedProcess();
    if (!target) {
        return;
    }
    // What can never be done is said before asking whether to do it.
    if (const auto allowed = process::checkTarget(m_root, target->key, target->name); !allowed) {
        // The list may be behind the actual state, hence the message and a fresh look at what the
        // selection allows.
        reportFailure(titleOf(signal), allowed.error());
        updateActions();
        return;
    }
    // Stop and Continue undo each other, so they go ahead without a question.
    const bool asks = signal == process::Signal::Terminate || signal == process::Signal::Kill;
    if (asks && !confirmed(this, *target, signal)) {
        return;
    }
    const PrivilegedRequest request{.key = target->key, .signal = signal};
    // Where the owner already shows that rights are missing, the direct attempt is skipped.
    if (needsAuthentication(*target, std::nullopt)) {
        authenticate(titleOf(signal), *target, request, ownerReason(*target));
        return;
    }
    const auto sent = process::sendSignal(m_root, target->key, target->name, signal);
    // The user ID does not foresee every refusal. When the direct attempt is not allowed, the same
    // request goes through authentication, with the error's message as the reason.
    if (!sent && sent.error().kind == process::SignalError::Kind::NotAllowed) {
        authenticate(titleOf(signal), *target, request,
                     QString::fromStdString(sent.error().message));
        return;
    }
    if (!sent) {
        reportFailure(titleOf(signal), sent.error());
        return;
    }
    // Only a signal that was sent is watched; the authenticated path starts its own watch on
    // success.
    if (signal == process::Signal::Terminate) {
        watchEnd(*target);
    }
}

void ProcessPage::watchEnd(const process::Process& target) {
    // The delay may come from a function set with setTimer(), which need not know the page's
    // lifetime, so the page is held by a QPointer and the target by copy.
    m_timer(kEndGrace, [page = QPointer<ProcessPage>(this), target] {
        if (!page) {
            return;
        }
        // Ended, reused or a zombie: it did end.
        if (!process::checkTarget(page->m_root, target.key, target.name)) {
            return;
        }
        // There is room for one such process: a later one takes the place of an earlier one in
        // message and button alike.
        page->m_stillRunning = target;
        page->m_status->setText(tr("%1 is still running %2 s after End Process.")
                                    .arg(who(target), QString::number(kEndGrace.count())));
        page->m_statusKill->show();
    });
}

void ProcessPage::changePriority() {
    const auto target = selectedProcess();
    if (!target) {
        return;
    }
    // Checked before the dialog opens, so the user is not asked for a value that could not be
    // applied.
    if (const auto allowed = process::checkTarget(m_root, target->key, target->name); !allowed) {
        reportFailure(tr("Change Priority"), allowed.error());
        return;
    }
    QInputDialog dialog(this);
    dialog.setObjectName(QStringLiteral("procPriorityDialog"));
    dialog.setWindowTitle(tr("Change Priority"));
    dialog.setLabelText(tr("Nice value of %1,\nfrom -20 (first served) to 19 (served last); a "
                           "lower value\nor another user's process needs authentication:")
                            .arg(who(*target)));
    dialog.setInputMode(QInputDialog::IntInput);
    dialog.setIntRange(-20, 19);
    dialog.setIntValue(target->nice);
    dialog.setOkButtonText(tr("Change Priority"));
    // Choosing the value the process had when selected counts as no change, and nothing is sent.
    if (dialog.exec() != QDialog::Accepted || dialog.intValue() == target->nice) {
        return;
    }
    const int nice = dialog.intValue();
    // An empty signal marks this as a priority request, which doingOf() and doneOf() rely on for
    // their wording.
    const PrivilegedRequest request{.key = target->key, .signal = std::nullopt, .nice = nice};
    if (needsAuthentication(*target, nice)) {
        // A foreign owner is given as the reason even if the value is lowered too; the other text
        // is for one's own process, say from 5 to 0.
        authenticate(tr("Change Priority"), *target, request,
                     target->uid != m_actingUid
                         ? ownerReason(*target)
                         : tr("Only an administrator may lower a nice value."));
        return;
    }
    const auto set = process::setNice(m_root, target->key, target->name, nice);
    // As in act(), a refusal that needsAuthentication() did not foresee leads to authentication,
    // and other errors are reported.
    if (!set && set.error().kind == process::SignalError::Kind::NotAllowed) {
        authenticate(tr("Change Priority"), *target, request,
                     QString::fromStdString(set.error().message));
        return;
    }
    if (!set) {
        reportFailure(tr("Change Priority"), set.error());
    }
}

void ProcessPage::copyCommandLine() {
    if (const auto target = selectedProcess()) {
        QApplication::clipboard()->setText(QString::fromStdString(target->commandLine));
    }
}

void ProcessPage::showDetails() {
    const auto target = selectedProcess();
    if (!target) {
        return;
    }
    // One window per process key: asking again brings the open one to the front. The lookup adds
    // an empty entry for a new key, filled just below.
    auto& window = m_details[target->key];
    if (window.isNull()) {
        // The page is the parent, so windows still open are destroyed along with it.
        window = new ProcessDetailsWindow(m_root, *target, this);
    }
    window->show();
    window->raise();
    window->activateWindow();
    // Closed windows delete themselves and leave null entries, swept here. It comes last because
    // window refers into the map, and its own entry is not null.
    std::erase_if(m_details, [](const auto& entry) { return entry.second.isNull(); });
}

// Moves the process list from one source to the other, so that only the one in use holds it.
// Selection and columns are noted first and put back afterwards, since the change of source is not
// relied on to keep them.
void ProcessPage::setTree(bool tree) {
    const auto selected = selectedProcess();
    const auto columns = shownColumns();
    ProcessSource& from = m_proxy->source();
    // Must be taken before the next line empties the source.
    auto processes = from.processList();
    from.update({});
    if (tree) {
        // Filled before the proxy turns to it, so the view goes straight to a complete tree.
        m_treeModel->update(std::move(processes));
        m_proxy->useSource(*m_treeModel);
    } else {
        m_table->update(std::move(processes));
        m_proxy->useSource(*m_table);
    }
    m_view->setRootIsDecorated(tree);
    // The branches indent the name, which has the room, rather than the narrow PID.
    m_view->setTreePosition(tree ? ProcessColumn::Name : 0);
    // Scales with the font: at a height of 16 pixels each level is indented by 12.
    m_view->setIndentation(m_view->fontMetrics().height() * 3 / 4);
    showColumns(columns);
    if (selected) {
        // Not valid when the filter hides the process; the selection then stays empty.
        const QModelIndex row = m_proxy->mapFromSource(m_proxy->source().indexOfKey(selected->key));
        if (row.isValid()) {
            m_view->selectionModel()->select(
                row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            // Scrolling to a row would expand what hides it; the collapsed stay so.
            QModelIndex shown = row;
            // The last collapsed ancestor found on the way up is the outermost, the one whose row
            // is on screen. With A over B over the selected row and both collapsed, shown becomes
            // B, then A.
            for (QModelIndex above = row.parent(); above.isValid(); above = above.parent()) {
                if (!m_view->isExpanded(above)) {
                    shown = above;
                }
            }
            m_view->scrollTo(shown);
        }
    }
    updateActions();
}

// A tree filled afresh shows expanded, but what the user collapsed.
void ProcessPage::expandAllButCollapsed() {
    // The flat table has no branches to expand.
    if (!m_treeToggle->isChecked()) {
        return;
    }
    // expandAll() reports each node as expanded, which would forget what was collapsed.
    const auto collapsed = m_collapsed;
    m_view->expandAll();
    m_collapsed = collapsed;
    // Runs over the copy, because each collapse() reports back and inserts into m_collapsed. A key
    // whose row is filtered out maps to an invalid index, which collapse() ignores.
    for (const auto& key : collapsed) {
        m_view->collapse(m_proxy->mapFromSource(m_treeModel->indexOfKey(key)));
    }
}

// Everything that arrives in the tree shows expanded, but what the user collapsed.
void ProcessPage::expandArrivals(const QModelIndex& parent, int first, int last) {
    if (!m_treeToggle->isChecked()) {
        return;
    }
    // A stack of rows still to visit, so that a whole branch arriving under one row is expanded to
    // its depth without recursion.
    std::vector<QModelIndex> pending;
    for (int row = first; row <= last; ++row) {
        pending.push_back(m_proxy->index(row, 0, parent));
    }
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        const auto* p = m_proxy->source().processOf(m_proxy->mapToSource(index));
        const int children = m_proxy->rowCount(index);
        // The walk ends at leaves and at collapsed rows, so what lies below a collapsed row is not
        // expanded either.
        if (p == nullptr || children == 0 || m_collapsed.contains(p->key)) {
            continue;
        }
        m_view->setExpanded(index, true);
        for (int row = 0; row < children; ++row) {
            pending.push_back(m_proxy->index(row, 0, index));
        }
    }
}

// Room for a typical value or the title with the sort arrow beside it, whichever is wider.
int ProcessPage::sampleWidth(int column) const {
    const QFontMetrics metrics = m_view->fontMetrics();
    // The font height leaves room for the arrow and 12 for padding. With a title of 40, a height
    // of 16 and a sample of 50, the title needs 68 and the sample 62, so the column gets 68. The
    // command line counts only its sample, as it may shrink below its title.
    const int title =
        metrics.horizontalAdvance(columnTitle(column, m_cpuScale)) + metrics.height() + 12;
    return std::max(metrics.horizontalAdvance(columnSample(column)) + 12,
                    column == ProcessColumn::CommandLine ? 0 : title);
}

// Both models get the scale, including the one not in use, so a switch between table and tree does
// not change it.
void ProcessPage::setCpuScale(CpuScale scale) {
    m_cpuScale = scale;
    m_table->setCpuScale(scale, m_cores);
    m_treeModel->setCpuScale(scale, m_cores);
}

// Column numbers from left to right as the user sees them, without the hidden ones; their order
// matters to state() and showColumns().
std::vector<int> ProcessPage::shownColumns() const {
    const QHeaderView* header = m_view->header();
    std::vector<int> columns;
    for (int visual = 0; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (!header->isSectionHidden(logical)) {
            columns.push_back(logical);
        }
    }
    return columns;
}

// Expects distinct column numbers within range. Whatever is not listed gets hidden.
void ProcessPage::showColumns(const std::vector<int>& columns) {
    QHeaderView* header = m_view->header();
    for (int column = 0; column < ProcessColumn::Count; ++column) {
        header->setSectionHidden(
            column, std::find(columns.begin(), columns.end(), column) == columns.end());
    }
    // Placing from the left never disturbs what is already placed. For {2, 0}, the order 0 1 2 3
    // becomes 2 0 1 3 after the first step, and the second finds column 0 in position.
    for (std::size_t i = 0; i < columns.size(); ++i) {
        header->moveSection(header->visualIndex(columns[i]), static_cast<int>(i));
    }
    // Needed even though moving a section reports it too, because hiding alone, or an order that
    // already fits, moves nothing.
    noteExtras();
}

// Call after any change of the shown columns; m_extras has to be current before noteFocus()
// compares.
void ProcessPage::noteExtras() {
    m_extras = extrasFor(shownColumns());
    noteFocus();
}

// The PIDs of the rows in the view's visible area, ascending.
std::vector<pid_t> ProcessPage::pidsInView() const {
    std::vector<pid_t> pids;
    // A hidden page wants no rows read, whatever its viewport would contain.
    if (!m_view->isVisible()) {
        return pids;
    }
    const QRect area = m_view->viewport()->rect();
    // indexBelow() follows the rows as displayed, down into expanded branches. A row cut off at
    // the bottom counts, as its top is still inside.
    for (QModelIndex row = m_view->indexAt(area.topLeft());
         row.isValid() && m_view->visualRect(row).top() <= area.bottom();
         row = m_view->indexBelow(row)) {
        if (const auto* p = m_proxy->source().processOf(m_proxy->mapToSource(row))) {
            pids.push_back(p->key.pid);
        }
    }
    // In a fixed order without repeats, the same rows sorted differently compare equal in
    // noteFocus() and cause no signal.
    std::sort(pids.begin(), pids.end());
    pids.erase(std::unique(pids.begin(), pids.end()), pids.end());
    return pids;
}

void ProcessPage::noteFocus() {
    // Also cancels a queued call, which would only repeat this one.
    m_focusDue = false;
    // Sorting compares all processes, so the sort column's extras are wanted for each of them,
    // while those of the other columns are needed only where they can be seen.
    process::ReadFocus focus{
        .everyProcess = extrasFor({m_view->header()->sortIndicatorSection()}),
        .shownProcesses = m_extras,
        .shown = pidsInView(),
    };
    // Listeners hear of real changes only; scrolling that leaves the same rows in view stays
    // silent.
    if (!(focus == m_focus)) {
        m_focus = std::move(focus);
        Q_EMIT focusChanged(m_focus);
    }
}

// Once, after what is under way (an update, a layout) has ended.
void ProcessPage::noteFocusSoon() {
    // A burst, such as many rows inserted by one update, results in a single queued call. That
    // call looks at m_focusDue again, since noteFocus() may have run directly in between.
    if (!m_focusDue) {
        m_focusDue = true;
        QMetaObject::invokeMethod(
            this, [this] { m_focusDue ? noteFocus() : void(); }, Qt::QueuedConnection);
    }
}

void ProcessPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A taller view shows more rows.
    noteFocusSoon();
}

void ProcessPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // While hidden the page reported no rows, so they have to be noted on showing.
    noteFocusSoon();
}

void ProcessPage::fillColumnsMenu() {
    // Rebuilt from scratch, as columns and scale may have changed since; clear() also deletes the
    // menu's own actions along with their connections.
    m_columnsMenu->clear();
    const auto shown = shownColumns();
    for (int column = 0; column < ProcessColumn::Count; ++column) {
        // The CPU title depends on the scale, which has its own choice further down, so this entry
        // keeps a neutral text.
        QAction* choice = m_columnsMenu->addAction(
            column == ProcessColumn::Cpu ? tr("CPU %") : columnTitle(column, m_cpuScale));
        choice->setCheckable(true);
        const bool on = std::find(shown.begin(), shown.end(), column) != shown.end();
        choice->setChecked(on);
        // The last shown column stays: a list without columns shows nothing to choose from.
        choice->setEnabled(!on || shown.size() > 1);
        // Connected after setChecked(), so that filling the menu does not itself toggle columns.
        connect(choice, &QAction::toggled, this, [this, column](bool checked) {
            m_view->header()->setSectionHidden(column, !checked);
            // A column that comes back too narrow to read, under 20 pixels, gets its typical
            // width; a wider one keeps what the user set.
            if (checked && m_view->columnWidth(column) < 20) {
                m_view->setColumnWidth(column, sampleWidth(column));
            }
            noteExtras();
        });
    }
    m_columnsMenu->addSeparator();
    // An action group is exclusive by default, so choosing one scale clears the other.
    auto* scales = new QActionGroup(m_columnsMenu);
    const std::pair<CpuScale, const char*> choices[] = {
        {CpuScale::OneCore, QT_TR_NOOP("CPU % of one core")},
        {CpuScale::WholeMachine, QT_TR_NOOP("CPU % of the whole machine")},
    };
    for (const auto& [scale, text] : choices) {
        QAction* choice = m_columnsMenu->addAction(tr(text));
        choice->setCheckable(true);
        choice->setChecked(m_cpuScale == scale);
        scales->addAction(choice);
        connect(choice, &QAction::triggered, this, [this, scale] { setCpuScale(scale); });
    }
    m_columnsMenu->addSeparator();
    // Restores which columns are shown and their order; widths and scale stay as they are.
    connect(m_columnsMenu->addAction(tr("Restore Default Columns")), &QAction::triggered, this,
            [this] { showColumns(defaultColumns()); });
}

}  // namespace telvix::ui
