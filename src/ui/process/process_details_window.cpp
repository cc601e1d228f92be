/*
 * Shows one process in a tabbed window that reads it again every second. refresh() starts a thread
 * which leaves its result in m_result under m_resultMutex and emits readingDone(); the queued
 * connection brings control back to the GUI thread in takeReading(), which passes the details to
 * present(). m_reading allows one reading at a time, and m_ended stops them for good. A part that
 * cannot be read shows its reason in its own place, so the rest still appears.
 */
#include "ui/process/process_details_window.h"

#include <unistd.h>

#include <QApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <utility>

#include "common/timestamp.h"
#include "common/units.h"
#include "process/user_names.h"
#include "ui/process/process_columns.h"

namespace telvix::ui {
namespace {

QString text(const std::string& s) {
    return QString::fromStdString(s);
}

// Call it only on a readout that holds no value, as the callers here check first.
template <typename T>
QString whyUnreadable(const process::Readout<T>& readout) {
    return ProcessDetailsWindow::tr("Cannot be read: %1").arg(text(readout.error()));
}

template <typename T>
QString readoutText(const process::Readout<T>& readout) {
    return readout ? text(*readout) : whyUnreadable(readout);
}

// Asks processCell() for the State column of an otherwise default process, so the wording of
// states is not repeated here.
QString stateText(char state) {
    process::Process p;
    p.state = state;
    return processCell(p, ProcessColumn::State, Qt::DisplayRole, {}).toString();
}

// The tree is made without a parent; the tab widget takes ownership when the constructor adds it
// as a page.
QTreeWidget* table(const char* name, const QStringList& titles) {
    auto* tree = new QTreeWidget;
    tree->setObjectName(QString::fromLatin1(name));
    tree->setAccessibleName(titles.join(QStringLiteral(", ")));
    tree->setHeaderLabels(titles);
    tree->setRootIsDecorated(false);
    tree->setUniformRowHeights(true);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    return tree;
}

// Fills tree with rows, keeping its scroll position: the window refreshes every second.
void fill(QTreeWidget* tree, const QList<QStringList>& rows, const QString& unreadable,
          std::initializer_list<int> rightAligned = {}) {
    // Noted before clear(), which empties the list the position belongs to.
    const int scrolled = tree->verticalScrollBar()->value();
    tree->clear();
    QList<QTreeWidgetItem*> items;
    if (!unreadable.isEmpty()) {
        // The reason becomes an ordinary row in the first column, so an unreadable list differs
        // from one that is merely empty.
        items << new QTreeWidgetItem(QStringList{unreadable});
    }
    for (const auto& row : rows) {
        auto* item = new QTreeWidgetItem(row);
        for (const int column : rightAligned) {
            item->setTextAlignment(column, Qt::AlignRight | Qt::AlignVCenter);
        }
        items << item;
    }
    tree->addTopLevelItems(items);
    // The scroll bar clamps the value to its range, so a position from a longer list needs no
    // check.
    tree->verticalScrollBar()->setValue(scrolled);
}

}  // namespace

// The status label, tabs and pages start without a parent and are adopted by the layout and the
// tab widget. m_who, such as "firefox (812)", is fixed here and does not follow a later change of
// name.
ProcessDetailsWindow::ProcessDetailsWindow(std::filesystem::path root,
                                           const process::Process& process, QWidget* parent)
    : QWidget(parent, Qt::Window),
      m_root(std::move(root)),
      m_key(process.key),
      m_who(text(process.name) + QStringLiteral(" (") + QString::number(process.key.pid) +
            QLatin1Char(')')),
      m_status(new QLabel),
      m_tabs(new QTabWidget),
      m_general(new QWidget),
      m_files(table("procDetailsFiles", {tr("Descriptor"), tr("Open file")})),
      m_maps(table("procDetailsMaps", {tr("Mapping"), tr("Resident"), tr("Size")})),
      m_limits(table("procDetailsLimits", {tr("Limit"), tr("Soft"), tr("Hard"), tr("Units")})),
      m_environment(new QPlainTextEdit),
      m_timer(new QTimer(this)) {
    setObjectName(QStringLiteral("procDetails"));
    setAccessibleName(tr("Process details"));
    setWindowTitle(tr("%1 — Details").arg(m_who));
    // Closing deletes the window, its timer with it, so whoever keeps a pointer must notice that,
    // as a QPointer does.
    setAttribute(Qt::WA_DeleteOnClose);
    m_status->setObjectName(QStringLiteral("procDetailsStatus"));
    m_status->setAccessibleName(tr("Details status"));
    m_status->setText(tr("Reading…"));
    m_general->setObjectName(QStringLiteral("procDetailsGeneral"));
    m_environment->setObjectName(QStringLiteral("procDetailsEnvironment"));
    m_environment->setAccessibleName(tr("Environment"));
    m_environment->setReadOnly(true);
    m_environment->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_tabs->setObjectName(QStringLiteral("procDetailsTabs"));
    m_tabs->setAccessibleName(tr("Details"));
    m_maps->header()->setStretchLastSection(false);
    m_maps->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_tabs->addTab(m_general, tr("General"));
    m_tabs->addTab(m_files, tr("Open Files"));
    m_tabs->addTab(m_maps, tr("Memory"));
    m_tabs->addTab(m_limits, tr("Limits"));
    m_tabs->addTab(m_environment, tr("Environment"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_status);
    layout->addWidget(m_tabs, 1);
    // Left empty here; showGeneral() adds the rows with the first reading that has something to
    // show.
    auto* form = new QFormLayout(m_general);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    resize(760, 560);

    connect(this, &ProcessDetailsWindow::readingDone, this, &ProcessDetailsWindow::takeReading,
            Qt::QueuedConnection);
    m_timer->setInterval(kRefreshMs);
    connect(m_timer, &QTimer::timeout, this, [this] { refresh(); });
    // The timer first fires after a full interval, so the direct refresh() below supplies the
    // first contents.
    m_timer->start();
    refresh();
}

// m_reader goes before the mutex and the result it uses. Its destructor joins, and the thread does
// not look at the stop request, so destruction waits for a reading under way.
ProcessDetailsWindow::~ProcessDetailsWindow() = default;

// A tick during a reading is dropped, not queued: if one takes 2.5 s, the ticks at 1 s and 2 s do
// nothing and the one at 3 s starts the next.
void ProcessDetailsWindow::refresh() {
    if (m_ended || m_reading) {
        return;
    }
    m_reading = true;
    // The files of a large process take a while (smaps alone some milliseconds): never on the
    // GUI thread. The previous reading's thread has ended by now.
    m_reader = std::jthread([this, root = m_root, key = m_key] {
        // Local to this thread, and root and key are copies, so the reading shares nothing with
        // the GUI thread but the result below.
        process::UserNames users;
        auto details = process::readProcessDetails(root, key, ::getuid(), users);
        {
            // The lock ends before the signal is emitted, and the result is in place by the time
            // takeReading() hears of it.
            const std::lock_guard lock(m_resultMutex);
            m_result = std::move(details);
        }
        Q_EMIT readingDone();
    });
}

void ProcessDetailsWindow::takeReading() {
    std::optional<process::ProcessDetails> details;
    {
        const std::lock_guard lock(m_resultMutex);
        // Taking the result leaves m_result empty, and the lock is released before the slower work
        // of filling the widgets.
        details = std::exchange(m_result, std::nullopt);
    }
    if (details) {
        m_reading = false;
        present(*details);
    }
}

// Counts the reading before anything can return early, so m_readings also includes one that only
// found the process ended.
void ProcessDetailsWindow::present(const process::ProcessDetails& details) {
    ++m_readings;
    if (details.ended) {
        m_ended = true;
        m_timer->stop();
        m_status->setText(tr("%1 has ended.").arg(m_who));
        // A first reading that already finds the process ended goes on, so that whatever it did
        // get is shown instead of empty tabs.
        if (m_readings > 1) {
            return;  // what it last showed stays
        }
    } else {
        m_status->setText(tr("%1, refreshed every second.").arg(m_who));
    }
    // Without a name there is nothing to present, and the tabs stay as they are.
    if (details.name.empty()) {
        return;
    }
    showGeneral(details);

    QList<QStringList> files;
    if (details.openFiles) {
        for (const auto& file : *details.openFiles) {
            files << QStringList{QString::number(file.fd), text(file.target)};
        }
    }
    // Either rows or a reason is passed, never both; an empty string here means the list was read.
    fill(m_files, files, details.openFiles ? QString() : whyUnreadable(details.openFiles));
    QList<QStringList> maps;
    if (details.mappings) {
        for (const auto& map : *details.mappings) {
            maps << QStringList{text(map.name),
                                text(common::readableBytes(static_cast<double>(map.residentBytes))),
                                text(common::readableBytes(static_cast<double>(map.sizeBytes)))};
        }
    }
    fill(m_maps, maps, details.mappings ? QString() : whyUnreadable(details.mappings), {1, 2});
    QList<QStringList> limits;
    if (details.limits) {
        for (const auto& limit : *details.limits) {
            limits << QStringList{text(limit.name), text(limit.soft), text(limit.hard),
                                  text(limit.units)};
        }
    }
    fill(m_limits, limits, details.limits ? QString() : whyUnreadable(details.limits));
    QString environment;
    if (details.environment) {
        for (const auto& line : *details.environment) {
            environment += text(line) + QLatin1Char('\n');
        }
    } else {
        environment = text(details.environment.error());
    }
    // setPlainText() drops the cursor and selection, so an unchanged environment is left alone and
    // the user can select and copy across refreshes.
    if (m_environment->toPlainText() != environment) {
        const int scrolled = m_environment->verticalScrollBar()->value();
        m_environment->setPlainText(environment);
        m_environment->verticalScrollBar()->setValue(scrolled);
    }
}

// Creates the labels once and afterwards only changes their texts, which keeps the layout and a
// selection in an unchanged value.
void ProcessDetailsWindow::showGeneral(const process::ProcessDetails& details) {
    QString parents;
    // Joined in the order given: bash with PID 700, then systemd with PID 1, becomes "bash (700) ←
    // systemd (1)".
    for (const auto& parent : details.parents) {
        parents += (parents.isEmpty() ? QString() : QStringLiteral(" ← ")) + text(parent.name) +
                   QStringLiteral(" (") + QString::number(parent.pid) + QLatin1Char(')');
    }
    // The order here is the order of the form's rows, and the loop at the end pairs them by index.
    // Titles stay untranslated in the table because they also form the object names; a start time
    // equal to the clock's epoch counts as unknown.
    const std::pair<const char*, QString> rows[] = {
        {QT_TR_NOOP("Command line"), readoutText(details.commandLine)},
        {QT_TR_NOOP("Executable"), readoutText(details.executable)},
        {QT_TR_NOOP("Working folder"), readoutText(details.workingFolder)},
        {QT_TR_NOOP("Parents"), parents.isEmpty() ? tr("none") : parents},
        {QT_TR_NOOP("User"), readoutText(details.user)},
        {QT_TR_NOOP("Group"), readoutText(details.group)},
        {QT_TR_NOOP("Started"),
         details.started == std::chrono::system_clock::time_point{}
             ? tr("unknown")
             : text(common::Timestamp::local(details.started).displayForm())},
        {QT_TR_NOOP("State"), stateText(details.state)},
        {QT_TR_NOOP("Threads"), QString::number(details.threads)},
        {QT_TR_NOOP("Nice"), QString::number(details.nice)},
        {QT_TR_NOOP("Control group"), readoutText(details.controlGroup)},
    };
    // The cast holds because the constructor gave m_general a QFormLayout.
    auto* form = static_cast<QFormLayout*>(m_general->layout());
    if (form->rowCount() == 0) {
        for (const auto& [title, value] : rows) {
            auto* label = new QLabel;
            label->setObjectName(QStringLiteral("procDetail ") + QString::fromLatin1(title));
            label->setAccessibleName(tr(title));
            // A command line may contain markup characters, which must appear as typed.
            label->setTextFormat(Qt::PlainText);
            label->setTextInteractionFlags(Qt::TextSelectableByMouse);
            label->setWordWrap(true);
            form->addRow(tr("%1:").arg(tr(title)), label);
        }
    }
    // Needs the form to have no more rows than the array, so rows may be added only through the
    // loop above.
    for (int row = 0; row < form->rowCount(); ++row) {
        auto* label = qobject_cast<QLabel*>(form->itemAt(row, QFormLayout::FieldRole)->widget());
        if (label != nullptr && label->text() != rows[row].second) {
            label->setText(rows[row].second);
        }
    }
}

}  // namespace telvix::ui
