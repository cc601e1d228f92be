#include "ui/tabs/system_tab.h"

#include <QCheckBox>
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
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

QWidget* systemPage(Controls& ui) {
    ui.sysTitle = named(boldLabel(text(AppTitle)), "sysTitle");
    ui.sysBuild = named(new QLabel(QStringLiteral("Version: ") + text(AppVersion) +
                                   QStringLiteral("   |   Build: ") + text(BuildInfo)),
                        "sysBuild");
    ui.useSudoCheck = checkBox("useSudoCheck", "Run profile with sudo (requires `sudo -v`)", false);
    ui.useSecurityCheck = checkBox(
        "useSecurityCheck", "Enable security introspection (ports, firewall, services)", false);
    ui.refreshProfileBtn = button("refreshProfileBtn", "Refresh Profile", true);
    ui.sysEntry = wrappingEditor("sysEntry", text(kInitialProfileText));
    // Tool output lines up in columns.
    ui.sysEntry->setFont(theme::SithTheme().Font({.monospace = true}));
    ui.sysScroll = verticalScroll("sysScroll", 700, 420, ui.sysEntry);
    ui.sysScroll->setAccessibleName(QStringLiteral("System profile"));
    ui.sysEntry->setAccessibleName(QStringLiteral("System profile text"));
    auto* options = stack({ui.useSudoCheck, ui.useSecurityCheck, row({ui.refreshProfileBtn})});
    options->layout()->setContentsMargins(0, 0, 0, 0);
    return stack({ui.sysTitle, ui.sysBuild, separator(), options, separator(), ui.sysScroll},
                 ui.sysScroll);
}

}  // namespace

void refreshProfile(WindowContext& ctx) {
    // The tab bar takes the focus: a key pressed there starts or changes nothing.
    disableMovingFocus(ctx.ui.refreshProfileBtn, ctx.ui.tabs->tabBar());
    ctx.ui.sysEntry->setPlainText(QString::fromUtf8(kCollectingText));
    // The previous task has already posted its last update, so replacing it joins at once.
    ctx.profile.collection = std::jthread([&ctx](std::stop_token stop) {
        common::nameThisThread("profile");
        const profile::Options options{.UseSudo = ctx.profile.useSudo.load(),
                                       .Security = ctx.profile.useSecurity.load()};
        const snapshot::SharedText text(privileged::collectProfile(options, stop).String());
        if (stop.stop_requested()) {
            return;  // the window is going away
        }
        {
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

Tab systemTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    QWidget* page = systemPage(ui);
    QObject::connect(ui.useSudoCheck, &QCheckBox::toggled, ui.useSudoCheck,
                     [&ctx](bool checked) { ctx.profile.useSudo = checked; });
    QObject::connect(ui.useSecurityCheck, &QCheckBox::toggled, ui.useSecurityCheck,
                     [&ctx](bool checked) { ctx.profile.useSecurity = checked; });
    QObject::connect(ui.refreshProfileBtn, &QPushButton::clicked, ui.refreshProfileBtn,
                     [&ctx] { refreshProfile(ctx); });
    return {page, QStringLiteral("System")};
}

}  // namespace telvix::ui
