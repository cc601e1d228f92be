/*
 * Decides whether a request to quit goes straight to onQuit or first through a question.
 * requestQuit collects the work that would be cut short; with none, or with asking turned off, it
 * quits at once, and otherwise ask shows a box whose Quit button leads to onQuit later.
 * quitWithoutAsking skips the question and relies on the session's quitting flag, which onQuit
 * sets, to act only once.
 */
#include "ui/quit_flow.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>

#include "ui/export/export_flow.h"
#include "ui/main_window.h"
#include "ui/session.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct QuitFlow {
    // Gives the free functions here a tr() with a translation context of its own.
    Q_DECLARE_TR_FUNCTIONS(QuitFlow)
};

// Searches the window's whole object tree, so an export counts only while its job is a descendant
// of the window.
int exportsUnderWay(WindowContext& ctx) {
    int count = 0;
    for (const ExportJob* job : ctx.ui.window->findChildren<ExportJob*>()) {
        count += job->underWay() ? 1 : 0;
    }
    return count;
}

void ask(WindowContext& ctx, QApplication& app, const QStringList& work) {
    auto* box =
        new QMessageBox(QMessageBox::Question, QuitFlow::tr("Quit"),
                        QuitFlow::tr("Quit Telvix now?"), QMessageBox::Cancel, ctx.ui.window);
    box->setObjectName(QStringLiteral("quitQuestion"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setInformativeText(work.join(u'\n'));
    QPushButton* quit = box->addButton(QuitFlow::tr("Quit"), QMessageBox::AcceptRole);
    quit->setObjectName(QStringLiteral("quitAnywayBtn"));
    // Enter or Space straight away keeps the work going.
    box->setDefaultButton(QMessageBox::Cancel);
    box->setEscapeButton(QMessageBox::Cancel);
    auto* dontAsk = new QCheckBox(QuitFlow::tr("Don't ask again"));
    dontAsk->setObjectName(QStringLiteral("dontAskAgainCheck"));
    box->setCheckBox(dontAsk);
    // Cancel changes nothing, even with the box ticked: the choice not to ask again is stored only
    // along with Quit.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [&ctx, &app, quit, dontAsk](QAbstractButton* clicked) {
                         if (clicked != quit) {
                             return;
                         }
                         if (dontAsk->isChecked()) {
                             ctx.shared.setAskBeforeQuit(false);
                         }
                         onQuit(ctx, app);
                     });
    // Returns at once, without waiting for the answer, so ctx and app, held by reference in the
    // handler, must outlive the box.
    box->open();
}

}  // namespace

QStringList workQuitWouldStop(WindowContext& ctx) {
    QStringList work;
    if (ctx.logging.sched && ctx.logging.sched->Status().Running) {
        work << QuitFlow::tr("Snapshot logging is running; quitting stops it.");
    }
    if (const int exports = exportsUnderWay(ctx); exports == 1) {
        work << QuitFlow::tr(
            "An export is being written; quitting cancels it and leaves the file as it was.");
    } else if (exports > 1) {
        work << QuitFlow::tr(
                    "%1 exports are being written; quitting cancels them and leaves the "
                    "files as they were.")
                    .arg(exports);
    }
    return work;
}

void requestQuit(WindowContext& ctx, QApplication& app) {
    // Finds an open question by the object name ask gives it; the two strings must stay the same,
    // or a second request would open a second box.
    if (auto* open = ctx.ui.window->findChild<QMessageBox*>(QStringLiteral("quitQuestion"))) {
        open->raise();
        open->activateWindow();
        return;
    }
    // With asking turned off the work is not even looked up, and the empty list leads straight to
    // quitting.
    const QStringList work = ctx.shared.askBeforeQuit() ? workQuitWouldStop(ctx) : QStringList();
    if (work.isEmpty()) {
        onQuit(ctx, app);
    } else {
        ask(ctx, app, work);
    }
}

void quitWithoutAsking(QWidget& window) {
    auto* main = qobject_cast<MainWindow*>(&window);
    // The cast gives null for a widget that is not a MainWindow, and the call then does nothing.
    if (main && !main->context().session.quitting) {
        onQuit(main->context(), *qApp);
    }
}

void attachQuit(WindowContext& ctx, QApplication& app) {
    // Spelled out: the standard Quit key is none on some platforms' key schemes.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), ctx.ui.window);
    shortcut->setContext(Qt::WindowShortcut);
    QObject::connect(shortcut, &QShortcut::activated, ctx.ui.window,
                     [&ctx, &app] { requestQuit(ctx, app); });
}

}  // namespace telvix::ui
