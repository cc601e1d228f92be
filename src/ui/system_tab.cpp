/*
 * Collects the system profile on a background thread and shows its text. A refresh disables the
 * button and starts the thread, which stores the text under profileMu and then posts the display
 * and the re-enabling of the button back to the GUI thread. Until that post runs, the disabled
 * button keeps a second click from starting another collection.
 */
#include "ui/system_tab.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <mutex>
#include <string>

#include "profile/profile.h"
#include "ui/gui_dispatcher.h"
#include "ui/window_context.h"

namespace telvix::ui {

void refreshProfile(WindowContext& ctx) {
    ctx.ui.refreshProfileBtn->setEnabled(false);
    ctx.ui.sysEntry->setPlainText(QString::fromUtf8(kCollectingText));
    // The previous task has already posted its last update, so replacing it joins at once.
    ctx.profile.collection = std::jthread([&ctx](std::stop_token stop) {
        // Read once as the task begins, so a box ticked during a collection counts from the next
        // refresh.
        const profile::Options options{.UseSudo = ctx.profile.useSudo.load(),
                                       .Security = ctx.profile.useSecurity.load()};
        const snapshot::SharedText text(profile::Collect(options, stop).String());
        // A stopped collection may be cut short, so its text is neither stored nor shown, and the
        // earlier profile text stays.
        if (stop.stop_requested()) {
            return;  // the window is going away
        }
        {
            // Snapshots copy this text under the same mutex, possibly from another thread; the
            // lock is released before the GUI work is prepared.
            std::lock_guard lock(ctx.profile.profileMu);
            ctx.profile.profileText = text;
        }
        const std::string_view view = text.view();
        ctx.ui.dispatcher->post(
            [&ctx, shown = QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()))] {
                ctx.ui.sysEntry->setPlainText(shown);
                ctx.ui.refreshProfileBtn->setEnabled(true);
            });
    });
}

void attachSystemTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    // Only later toggles are passed on, as connecting does not send the box's present state.
    QObject::connect(ui.useSudoCheck, &QCheckBox::toggled, ui.useSudoCheck,
                     [&ctx](bool checked) { ctx.profile.useSudo = checked; });
    QObject::connect(ui.useSecurityCheck, &QCheckBox::toggled, ui.useSecurityCheck,
                     [&ctx](bool checked) { ctx.profile.useSecurity = checked; });
    QObject::connect(ui.refreshProfileBtn, &QPushButton::clicked, ui.refreshProfileBtn,
                     [&ctx] { refreshProfile(ctx); });
    QObject::connect(ui.wrapCheck, &QCheckBox::toggled, ui.wrapCheck, [&ctx](bool checked) {
        ctx.ui.sysEntry->setLineWrapMode(checked ? QPlainTextEdit::WidgetWidth
                                                 : QPlainTextEdit::NoWrap);
    });
}

}  // namespace telvix::ui
