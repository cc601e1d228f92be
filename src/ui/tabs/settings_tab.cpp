/*
 * Builds the settings page and connects its controls to the places their values live. The two
 * snapshot toggles write straight into the snapshot store, while wrapping, per-core and the quit
 * question are linked both ways with the shared settings, so a change made elsewhere also moves
 * the box. The theme box and the history, alert and fleet sections come from their own functions
 * and are only placed here.
 */
#include "ui/tabs/settings_tab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>

#include "ui/tabs/alert_settings.h"
#include "ui/tabs/fleet_tab.h"
#include "ui/tabs/history_tab.h"
#include "ui/theme_switch.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct SettingsTexts {
    Q_DECLARE_TR_FUNCTIONS(SettingsTab)
};

// A box that sets a shared value and shows it, whoever changed it.
void followed(QCheckBox* box, SharedSettings& shared, void (SharedSettings::*set)(bool),
              void (SharedSettings::*changed)(bool)) {
    // The two connections form a circle that ends by itself, because setChecked() emits toggled
    // only on a real change. Ticking the box calls the setter with true; when the changed signal
    // comes back with true, the box is already ticked and nothing more is sent.
    QObject::connect(box, &QCheckBox::toggled, box, [&shared, set](bool on) { (shared.*set)(on); });
    // The box is also the context object, so both connections end when it is destroyed.
    QObject::connect(&shared, changed, box, [box](bool on) { box->setChecked(on); });
}

}  // namespace

Tab settingsTab(WindowContext& ctx) {
    QCheckBox* includeText =
        checkBox("includeTextCheck",
                 SettingsTexts::tr("Include profile_text in snapshots (raw text)"), true);
    QCheckBox* includeRaw =
        checkBox("includeRawCheck",
                 SettingsTexts::tr("Include raw profiler dump inside profile JSON"), false);
    QCheckBox* wrap =
        checkBox("wrapCheck", SettingsTexts::tr("Wrap profiler text (word wrap)"), true);
    QCheckBox* perCore =
        checkBox("perCoreToggleSettings", SettingsTexts::tr("Show Per-Core CPU"), false);
    // Read only when the window opens, from the saved settings.
    QCheckBox* startOnOpen = checkBox(
        "startOnOpenCheck", SettingsTexts::tr("Start monitoring when Telvix opens"), false);
    QCheckBox* askBeforeQuit = checkBox(
        "askBeforeQuitCheck",
        SettingsTexts::tr("Ask before quitting while logging runs or an export is written"), true);
    QComboBox* theme = makeThemeCombo(ctx.shared);
    auto* themeLabel = new QLabel(SettingsTexts::tr("&Theme:"));
    // The buddy makes the label's mnemonic, marked by the ampersand, move the focus to the theme
    // box.
    themeLabel->setBuddy(theme);
    QWidget* page =
        stack({boldLabel(SettingsTexts::tr("Control Center")),
               new QLabel(SettingsTexts::tr("Snapshot + export toggles (affects JSON/CSV output)")),
               separator(), includeText, includeRaw, separator(),
               new QLabel(SettingsTexts::tr("UI controls")), wrap, perCore, startOnOpen,
               askBeforeQuit, row({themeLabel, theme}), separator(), historySettings(ctx),
               separator(), alertSettings(ctx), separator(), fleetSettings(ctx)});

    // The connections below report only later toggles, so the starting states, true for the text
    // and false for the raw dump, are copied once by hand. Without this the store could differ
    // from the boxes until the user clicked them.
    ctx.store.includeProfileText = includeText->isChecked();
    ctx.store.includeRawInProfileJSON = includeRaw->isChecked();
    QObject::connect(includeText, &QCheckBox::toggled, includeText,
                     [&ctx](bool on) { ctx.store.includeProfileText = on; });
    QObject::connect(includeRaw, &QCheckBox::toggled, includeRaw,
                     [&ctx](bool on) { ctx.store.includeRawInProfileJSON = on; });
    // No starting value is copied in either direction here: the box keeps the state it was created
    // with until a toggle or a changed signal arrives.
    followed(wrap, ctx.shared, &SharedSettings::setWrapProfileText,
             &SharedSettings::wrapProfileTextChanged);
    // Twin of the CPU tab's toggle.
    followed(perCore, ctx.shared, &SharedSettings::setShowPerCore,
             &SharedSettings::showPerCoreChanged);
    // Unticked by the quit question's "Don't ask again".
    followed(askBeforeQuit, ctx.shared, &SharedSettings::setAskBeforeQuit,
             &SharedSettings::askBeforeQuitChanged);
    return {page, SettingsTexts::tr("Settings")};
}

}  // namespace telvix::ui
