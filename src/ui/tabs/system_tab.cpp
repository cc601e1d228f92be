/*
 * Builds a page that collects a system profile on request and shows its text. The two option boxes
 * write into the window's context. A press of the button starts a thread that reads them there,
 * stores the finished report under the profile lock and posts the widget updates back through the
 * dispatcher, so that thread never touches a widget itself. The button stays disabled from the
 * press until the posted update, which keeps a second press from starting a collection meanwhile.
 */
#include "ui/tabs/system_tab.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <mutex>
#include <string>

#include "common/app_info.h"
#include "common/collector.h"
#include "privileged/profile_collection.h"
#include "profile/profile.h"
#include "theme/sith_theme.h"
#include "ui/gui_dispatcher.h"
#include "ui/shortcuts.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct SystemTexts {
    Q_DECLARE_TR_FUNCTIONS(SystemTab)
};

// The widgets the System tab's handlers use; the page owns them.
struct SystemWidgets {
    QWidget* page;
    QCheckBox* useSudo;
    QCheckBox* useSecurity;
    QPushButton* refresh;
    QPlainTextEdit* entry;
};

SystemWidgets systemPage() {
    auto* title = named(boldLabel(text(AppTitle)), "sysTitle");
    auto* build = named(
        new QLabel(
            SystemTexts::tr("Version: %1   |   Build: %2").arg(text(AppVersion), text(BuildInfo))),
        "sysBuild");
    QCheckBox* useSudo = checkBox(
        "useSudoCheck", SystemTexts::tr("Run profile with sudo (requires `sudo -v`)"), false);
    QCheckBox* useSecurity = checkBox(
        "useSecurityCheck",
        SystemTexts::tr("Enable security introspection (ports, firewall, services)"), false);
    QPushButton* refresh = button("refreshProfileBtn", SystemTexts::tr("Refresh Profile"), true);
    QPlainTextEdit* entry = wrappingEditor("sysEntry", SystemTexts::tr(kInitialProfileText));
    // Tool output lines up in columns.
    entry->setFont(theme::SithTheme().Font({.monospace = true}));
    // Asks for 700 by 420 pixels, yet can shrink to the 160 by 96 that verticalScroll allows.
    QScrollArea* scroll = verticalScroll("sysScroll", 700, 420, entry);
    scroll->setAccessibleName(SystemTexts::tr("System profile"));
    entry->setAccessibleName(SystemTexts::tr("System profile text"));
    auto* options = stack({useSudo, useSecurity, row({refresh})});
    // A nested stack would add its own layout margins to those of the page and set the options in
    // from the title.
    options->layout()->setContentsMargins(0, 0, 0, 0);
    // The scroll area is both listed and named as fill, so it takes the spare height.
    return {stack({title, build, separator(), options, separator(), scroll}, scroll), useSudo,
            useSecurity, refresh, entry};
}

// The task copies the widget pointers but holds ctx by reference, so ctx must outlive the thread.
void refreshProfile(WindowContext& ctx, const SystemWidgets& tab) {
    // The tab bar takes the focus: a key pressed there starts or changes nothing.
    disableMovingFocus(tab.refresh, ctx.ui.tabs->tabBar());
    tab.entry->setPlainText(SystemTexts::tr(kCollectingText));
    // The previous task has already posted its last update, so replacing it joins at once.
    ctx.profile.collection = std::jthread([&ctx, tab](std::stop_token stop) {
        common::nameThisThread("profile");
        // Read once as the task starts: a box toggled during the collection counts from the next
        // refresh.
        const profile::Options options{.UseSudo = ctx.profile.useSudo.load(),
                                       .Security = ctx.profile.useSecurity.load()};
        const snapshot::SharedText text(privileged::collectProfile(options, stop).String());
        // A stopped task drops its report: nothing is stored or posted.
        if (stop.stop_requested()) {
            return;  // the window is going away
        }
        {
            // Held for the assignment alone, so readers of the text do not wait out the
            // collection.
            std::lock_guard lock(ctx.profile.profileMu);
            ctx.profile.profileText = text;
        }
        // The conversion happens on this thread, and the closure then owns its QString instead of
        // pointing into the local report.
        const std::string_view view = text.view();
        ctx.ui.dispatcher->post(
            [tab, shown = QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()))] {
                tab.entry->setPlainText(shown);
                tab.refresh->setEnabled(true);
            });
    });
}

}  // namespace

Tab systemTab(WindowContext& ctx) {
    const SystemWidgets tab = systemPage();
    // toggled reports changes only, so the context keeps its own initial flag until the box is
    // first switched.
    QObject::connect(tab.useSudo, &QCheckBox::toggled, tab.useSudo,
                     [&ctx](bool checked) { ctx.profile.useSudo = checked; });
    QObject::connect(tab.useSecurity, &QCheckBox::toggled, tab.useSecurity,
                     [&ctx](bool checked) { ctx.profile.useSecurity = checked; });
    QObject::connect(tab.refresh, &QPushButton::clicked, tab.refresh,
                     [&ctx, tab] { refreshProfile(ctx, tab); });
    pressOnWindowKeys(ctx.ui.window, QKeySequence(Qt::Key_F5), tab.refresh);
    QObject::connect(
        &ctx.shared, &SharedSettings::wrapProfileTextChanged, tab.entry,
        [entry = tab.entry](bool wrap) {
            entry->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        });
    return {tab.page, SystemTexts::tr("System")};
}

}  // namespace telvix::ui
