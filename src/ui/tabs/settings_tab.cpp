#include "ui/tabs/settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

#include "ui/tabs/alert_settings.h"
#include "ui/tabs/fleet_tab.h"
#include "ui/tabs/history_tab.h"
#include "ui/theme_switch.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// A box that sets a shared value and shows it, whoever changed it.
void followed(QCheckBox* box, SharedSettings& shared, void (SharedSettings::*set)(bool),
              void (SharedSettings::*changed)(bool)) {
    QObject::connect(box, &QCheckBox::toggled, box, [&shared, set](bool on) { (shared.*set)(on); });
    QObject::connect(&shared, changed, box, [box](bool on) { box->setChecked(on); });
}

}  // namespace

Tab settingsTab(WindowContext& ctx) {
    QCheckBox* includeText =
        checkBox("includeTextCheck", "Include profile_text in snapshots (raw text)", true);
    QCheckBox* includeRaw =
        checkBox("includeRawCheck", "Include raw profiler dump inside profile JSON", false);
    QCheckBox* wrap = checkBox("wrapCheck", "Wrap profiler text (word wrap)", true);
    QCheckBox* perCore = checkBox("perCoreToggleSettings", "Show Per-Core CPU", false);
    // Read only when the window opens, from the saved settings.
    QCheckBox* startOnOpen =
        checkBox("startOnOpenCheck", "Start monitoring when Telvix opens", false);
    QCheckBox* askBeforeQuit =
        checkBox("askBeforeQuitCheck",
                 "Ask before quitting while logging runs or an export is written", true);
    QComboBox* theme = makeThemeCombo(ctx.shared);
    auto* themeLabel = new QLabel(QStringLiteral("&Theme:"));
    themeLabel->setBuddy(theme);
    QWidget* page =
        stack({boldLabel(QStringLiteral("Control Center")),
               new QLabel(QStringLiteral("Snapshot + export toggles (affects JSON/CSV output)")),
               separator(), includeText, includeRaw, separator(),
               new QLabel(QStringLiteral("UI controls")), wrap, perCore, startOnOpen, askBeforeQuit,
               row({themeLabel, theme}), separator(), historySettings(ctx), separator(),
               alertSettings(ctx), separator(), fleetSettings(ctx)});

    ctx.store.includeProfileText = includeText->isChecked();
    ctx.store.includeRawInProfileJSON = includeRaw->isChecked();
    QObject::connect(includeText, &QCheckBox::toggled, includeText,
                     [&ctx](bool on) { ctx.store.includeProfileText = on; });
    QObject::connect(includeRaw, &QCheckBox::toggled, includeRaw,
                     [&ctx](bool on) { ctx.store.includeRawInProfileJSON = on; });
    followed(wrap, ctx.shared, &SharedSettings::setWrapProfileText,
             &SharedSettings::wrapProfileTextChanged);
    // Twin of the CPU tab's toggle.
    followed(perCore, ctx.shared, &SharedSettings::setShowPerCore,
             &SharedSettings::showPerCoreChanged);
    // Unticked by the quit question's "Don't ask again".
    followed(askBeforeQuit, ctx.shared, &SharedSettings::setAskBeforeQuit,
             &SharedSettings::askBeforeQuitChanged);
    return {page, QStringLiteral("Settings")};
}

}  // namespace telvix::ui
