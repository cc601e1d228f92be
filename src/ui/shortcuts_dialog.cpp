/*
 * Builds the dialog that lists the window's keys, and the Help button whose menu opens it. The
 * rows come from windowShortcuts, so this code names no key but its own F1. The dialog's object
 * name serves as the mark that one is open, and a finished dialog deletes itself, so a later call
 * builds a new one.
 */
#include "ui/shortcuts_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "ui/shortcuts.h"
#include "ui/tabs/tab.h"

namespace telvix::ui {
namespace {

struct Help {
    Q_DECLARE_TR_FUNCTIONS(Help)
};

}  // namespace

void showShortcutsDialog(QWidget* parent) {
    // The search covers only parent's children, so a second dialog is avoided only if callers pass
    // the same parent or one above it.
    if (auto* open = parent->findChild<QDialog*>(QStringLiteral("shortcutsDialog"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = named(new QDialog(parent), "shortcutsDialog");
    // Close and Escape end it through done(), which hides rather than closes.
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->setWindowTitle(Help::tr("Keyboard Shortcuts"));
    auto* list = named(new QTreeWidget, "shortcutsList");
    list->setAccessibleName(Help::tr("Keyboard shortcuts"));
    list->setColumnCount(2);
    list->setHeaderLabels({Help::tr("Keys"), Help::tr("Action")});
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    for (const ShortcutEntry& entry : windowShortcuts()) {
        list->addTopLevelItem(new QTreeWidgetItem({entry.keys, entry.action}));
    }
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // The Close button has the reject role, so a click arrives as rejected, not accepted.
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(list);
    layout->addWidget(buttons);
    dialog->resize(460, 380);
    // Returns at once, which is why the dialog lives on the heap and cleans up through finished.
    dialog->open();
}

QToolButton* makeHelpButton(QWidget* window) {
    auto* button = named(new QToolButton, "helpBtn");
    button->setText(Help::tr("&Help"));
    button->setAccessibleName(Help::tr("Help"));
    button->setPopupMode(QToolButton::InstantPopup);
    button->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // setMenu does not take ownership, so the button is made the menu's parent here.
    auto* menu = new QMenu(button);
    QAction* keys = menu->addAction(Help::tr("&Keyboard Shortcuts"));
    keys->setObjectName(QStringLiteral("keyboardShortcutsAction"));
    keys->setShortcut(QKeySequence(Qt::Key_F1));
    keys->setShortcutContext(Qt::WindowShortcut);
    // Qt looks for an action's shortcut through the widgets it was added to; adding it to the
    // window keeps F1 from depending on the menu being open.
    window->addAction(keys);
    QObject::connect(keys, &QAction::triggered, window, [window] { showShortcutsDialog(window); });
    button->setMenu(menu);
    return button;
}

}  // namespace telvix::ui
