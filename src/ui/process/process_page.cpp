#include "ui/process/process_page.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <utility>

#include "ui/process/process_item_delegate.h"
#include "ui/process/process_sort_filter_model.h"
#include "ui/process/process_table_model.h"

namespace telvix::ui {
namespace {

template <typename T>
T* named(T* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

QString who(const process::Process& p) {
    return QString::fromStdString(p.name) + QStringLiteral(" (") + QString::number(p.key.pid) +
           QLatin1Char(')');
}

// Asks before a signal; Enter confirms, Escape cancels.
bool confirmed(QWidget* parent, const process::Process& p, process::Signal signal) {
    const bool kill = signal == process::Signal::Kill;
    QMessageBox box(
        QMessageBox::Question,
        kill ? QStringLiteral("Kill Process") : QStringLiteral("End Process"),
        (kill ? QStringLiteral("Kill ") : QStringLiteral("End ")) + who(p) + QLatin1Char('?'),
        QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("procConfirm"));
    box.setInformativeText(
        kill ? QStringLiteral("The process is stopped at once and cannot save its work.")
             : QStringLiteral("The process is asked to finish its work and exit."));
    QPushButton* confirm =
        box.addButton(kill ? QStringLiteral("Kill Process") : QStringLiteral("End Process"),
                      QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QMessageBox::Cancel);
    box.setDefaultButton(confirm);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == confirm;
}

}  // namespace

ProcessPage::ProcessPage(std::filesystem::path root, QWidget* parent)
    : QWidget(parent),
      m_root(std::move(root)),
      m_model(new ProcessTableModel(this)),
      m_proxy(new ProcessSortFilterModel(*m_model, this)),
      m_filter(named(new QLineEdit, "procFilter")),
      m_view(named(new QTableView, "procView")),
      m_endButton(named(new QPushButton(QStringLiteral("End Process")), "procEndBtn")),
      m_killButton(named(new QPushButton(QStringLiteral("Kill Process")), "procKillBtn")),
      m_countLabel(named(new QLabel, "procCount")) {
    setObjectName(QStringLiteral("procPage"));
    setAccessibleName(QStringLiteral("Processes"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by name, command line, user or PID"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setAccessibleName(QStringLiteral("Process filter"));
    m_view->setAccessibleName(QStringLiteral("Processes"));

    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new ProcessItemDelegate(m_view));
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    m_view->setSortingEnabled(true);
    m_view->sortByColumn(ProcessTableModel::Cpu, Qt::DescendingOrder);
    m_view->setWordWrap(false);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_view->setTextElideMode(Qt::ElideRight);
    m_view->verticalHeader()->hide();
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 6);
    m_view->horizontalHeader()->setStretchLastSection(true);
    // The stretched command line may shrink to what is left, rather than to its title's width.
    m_view->horizontalHeader()->setMinimumSectionSize(m_view->fontMetrics().height() * 2);
    m_view->horizontalHeader()->setSectionsMovable(false);
    // Wide enough for a typical value (names and command lines are elided), so the command
    // line keeps a good share of the width.
    const std::pair<int, const char*> widths[] = {
        {ProcessTableModel::Pid, "4194304"},      {ProcessTableModel::Name, "gnome-shell"},
        {ProcessTableModel::User, "username"},    {ProcessTableModel::Cpu, "CPU %  "},
        {ProcessTableModel::Memory, "999.9 MiB"}, {ProcessTableModel::Threads, "Threads"},
        {ProcessTableModel::State, "Sleeping"},   {ProcessTableModel::Started, "2026-12-31"},
    };
    for (const auto& [column, sample] : widths) {
        m_view->setColumnWidth(
            column, m_view->fontMetrics().horizontalAdvance(QString::fromLatin1(sample)) + 12);
    }
    m_endButton->setEnabled(false);
    m_killButton->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addWidget(m_countLabel);
    buttons->addStretch();
    buttons->addWidget(m_endButton);
    buttons->addWidget(m_killButton);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_filter);
    layout->addWidget(m_view, 1);
    layout->addLayout(buttons);

    connect(m_filter, &QLineEdit::textChanged, this, [this](const QString& typed) {
        m_proxy->setFilterText(typed);
        updateButtons();
    });
    connect(m_view->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { updateButtons(); });
    connect(m_endButton, &QPushButton::clicked, this,
            [this] { endSelected(process::Signal::Terminate); });
    connect(m_killButton, &QPushButton::clicked, this,
            [this] { endSelected(process::Signal::Kill); });
}

void ProcessPage::showProcesses(std::vector<process::Process> processes) {
    m_model->update(std::move(processes));
    m_countLabel->setText(QStringLiteral("Processes: ") + QString::number(m_model->rowCount()));
    updateButtons();
}

void ProcessPage::setHint(const QString& hint) {
    m_countLabel->setText(hint);
}

std::optional<process::Process> ProcessPage::selectedProcess() const {
    const auto rows = m_view->selectionModel()->selectedRows();
    if (rows.size() != 1) {
        return std::nullopt;
    }
    const auto* p = m_model->processAt(m_proxy->mapToSource(rows.front()).row());
    return p != nullptr ? std::optional(*p) : std::nullopt;
}

void ProcessPage::updateButtons() {
    const bool selected = selectedProcess().has_value();
    // Left to itself the focus would pass from a button being disabled to the next in the tab
    // order, which a Space would then press; the list is where the user goes on from.
    const QWidget* focus = window()->focusWidget();
    if (!selected && (focus == m_endButton || focus == m_killButton)) {
        m_view->setFocus(Qt::OtherFocusReason);
    }
    m_endButton->setEnabled(selected);
    m_killButton->setEnabled(selected);
}

void ProcessPage::endSelected(process::Signal signal) {
    // The process as it was selected: if it ends or its PID is reused while the question is
    // open, the re-check before the signal finds out.
    const auto target = selectedProcess();
    if (!target || !confirmed(this, *target, signal)) {
        return;
    }
    const auto sent = process::sendSignal(m_root, target->key, target->name, signal);
    if (!sent) {
        QMessageBox box(QMessageBox::Warning,
                        signal == process::Signal::Kill ? QStringLiteral("Kill Process")
                                                        : QStringLiteral("End Process"),
                        QString::fromStdString(sent.error().message), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("procError"));
        box.exec();
    }
}

}  // namespace telvix::ui
