#include "ui/tabs/settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "ui/tabs/alert_settings.h"
#include "ui/tabs/history_tab.h"
#include "ui/theme_switch.h"
#include "ui/window_context.h"

namespace telvix::ui {

Tab settingsTab(WindowContext& ctx) {
    Controls& ui = ctx.ui;
    ui.includeTextCheck =
        checkBox("includeTextCheck", "Include profile_text in snapshots (raw text)", true);
    ui.includeRawCheck =
        checkBox("includeRawCheck", "Include raw profiler dump inside profile JSON", false);
    ui.wrapCheck = checkBox("wrapCheck", "Wrap profiler text (word wrap)", true);
    ui.perCoreToggleSettings = checkBox("perCoreToggleSettings", "Show Per-Core CPU", false);
    // Read only when the window opens, from the saved settings.
    QCheckBox* startOnOpen =
        checkBox("startOnOpenCheck", "Start monitoring when Telvix opens", false);
    // Read by the quit flow, which unticks it when told not to ask again.
    QCheckBox* askBeforeQuit =
        checkBox("askBeforeQuitCheck",
                 "Ask before quitting while logging runs or an export is written", true);
    ui.themeCombo = makeThemeCombo();
    auto* themeLabel = new QLabel(QStringLiteral("&Theme:"));
    themeLabel->setBuddy(ui.themeCombo);
    QWidget* page =
        stack({boldLabel(QStringLiteral("Control Center")),
               new QLabel(QStringLiteral("Snapshot + export toggles (affects JSON/CSV output)")),
               separator(), ui.includeTextCheck, ui.includeRawCheck, separator(),
               new QLabel(QStringLiteral("UI controls")), ui.wrapCheck, ui.perCoreToggleSettings,
               startOnOpen, askBeforeQuit, row({themeLabel, ui.themeCombo}), separator(),
               historySettings(ctx), separator(), alertSettings(ctx)});

    ctx.store.includeProfileText = ui.includeTextCheck->isChecked();
    ctx.store.includeRawInProfileJSON = ui.includeRawCheck->isChecked();
    QObject::connect(ui.includeTextCheck, &QCheckBox::toggled, ui.includeTextCheck,
                     [&ctx](bool on) { ctx.store.includeProfileText = on; });
    QObject::connect(ui.includeRawCheck, &QCheckBox::toggled, ui.includeRawCheck,
                     [&ctx](bool on) { ctx.store.includeRawInProfileJSON = on; });
    QObject::connect(ui.wrapCheck, &QCheckBox::toggled, ui.wrapCheck,
                     [&ctx](bool wrap) { ctx.shared.setWrapProfileText(wrap); });
    QCheckBox* perCore = ui.perCoreToggleSettings;
    QObject::connect(perCore, &QCheckBox::toggled, perCore,
                     [&ctx](bool checked) { ctx.shared.setShowPerCore(checked); });
    QObject::connect(&ctx.shared, &SharedSettings::showPerCoreChanged, perCore,
                     [perCore](bool show) { perCore->setChecked(show); });
    return {page, QStringLiteral("Settings")};
}

}  // namespace telvix::ui
