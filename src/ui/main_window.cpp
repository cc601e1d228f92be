#include "ui/main_window.h"

#include <QApplication>
#include <QCloseEvent>

#include "ui/desktop_notifier.h"
#include "ui/gui_dispatcher.h"
#include "ui/quit_flow.h"
#include "ui/session.h"
#include "ui/tabs/logging_tab.h"
#include "ui/window_context.h"

namespace telvix::ui {

MainWindow::MainWindow() : m_ctx(std::make_unique<WindowContext>()) {
    m_ctx->ui.window = this;
    m_ctx->ui.dispatcher = new GuiDispatcher(this);
    m_ctx->ui.notifier = new DesktopNotifier(this);
    // The alert keeps its own log line; this one says why no notification came with it.
    connect(m_ctx->ui.notifier, &DesktopNotifier::failed, this,
            [ctx = m_ctx.get()](const QString& why) {
                ctx->shared.appendToLog(
                    logLine(common::Timestamp::now(),
                            tr("Desktop notification not shown: %1").arg(why).toStdString()));
            });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    if (m_ctx->session.quitting) {
        event->accept();
        return;
    }
    // The window stays until the quit it leads to ends the event loop.
    event->ignore();
    requestQuit(*m_ctx, *qApp);
}

MainWindow::~MainWindow() {
    WindowContext& ctx = *m_ctx;
    if (ctx.logging.sched) {
        ctx.logging.sched->Stop();
    }
    stopSession(ctx);
    ctx.history.shutdown();
    // Replacing a jthread stops and joins it. The stop kills the tool the collection is
    // waiting for, so that join is short.
    ctx.profile.collection = std::jthread();
    ctx.logging.schedEventPump = std::jthread();
    // Models and handlers of the children refer to the context: let them go while it exists.
    while (QObject* child = findChild<QObject*>(QString(), Qt::FindDirectChildrenOnly)) {
        delete child;
    }
}

}  // namespace telvix::ui
