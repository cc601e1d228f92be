/*
 * Copies settings into the window's widgets and reads them back. Tables pair a widget's object
 * name with a member of Settings, and applySettings and captureSettings walk the same tables in
 * opposite directions, so one new row is both restored and kept. Widgets are looked up by name at
 * the moment of use; a missing one is skipped on the way in and leaves the base value standing on
 * the way out. The geometry, the shown tab, the alert rules and the process page fit no table and
 * have steps of their own.
 */
#include "app/window_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "ui/export/export_flow.h"
#include "ui/process/process_page.h"
#include "ui/tabs/alert_settings.h"

namespace telvix::app {
namespace {

// Searches at any depth below the window and matches both name and type; null when nothing fits,
// so callers test the result before using it.
template <typename T>
T* control(const QWidget& window, const char* name) {
    return window.findChild<T*>(QString::fromLatin1(name));
}

// The value is a pointer to member, so one constant row serves whichever Settings object is being
// read or written.
struct CheckBinding {
    const char* name;
    bool Settings::*value;
};

// perCoreToggle keeps its twin on the Settings tab in step.
constexpr CheckBinding kChecks[] = {
    {"perCoreToggle", &Settings::showPerCore},
    {"includeTextCheck", &Settings::includeProfileText},
    {"includeRawCheck", &Settings::includeRawInProfileJSON},
    {"wrapCheck", &Settings::wrapProfileText},
    {"runOnStartCheck", &Settings::runOnStart},
    {"startOnOpenCheck", &Settings::startMonitoring},
    {"askBeforeQuitCheck", &Settings::askBeforeQuit},
    {"recordHistoryCheck", &Settings::recordHistory},
    {"recordOthersCommandLinesCheck", &Settings::recordOthersCommandLines},
};

struct SpinBinding {
    const char* name;
    int Settings::*value;
};

// QSpinBox clamps what it is given to its own range, so a setting outside it comes back from the
// next capture as the nearest bound.
constexpr SpinBinding kSpins[] = {
    {"rawRetentionSpin", &Settings::rawRetentionHours},
    {"minuteRetentionSpin", &Settings::minuteRetentionDays},
    {"snapshotRetentionSpin", &Settings::snapshotRetentionDays},
};

// Boxes whose items carry the key the file keeps.
struct ComboBinding {
    const char* name;
    QString Settings::*value;
};

constexpr ComboBinding kCombos[] = {
    {"themeCombo", &Settings::theme},
};

struct TextBinding {
    const char* name;
    QString Settings::*value;
};

constexpr TextBinding kTexts[] = {
    {"intervalEntry", &Settings::interval},
    {"stopAfterEntry", &Settings::stopAfter},
    {"fleetUrlEntry", &Settings::fleetUrl},
    {"fleetJobEntry", &Settings::fleetJob},
};

// Earlier versions kept the tab shown by its English title.
struct TitledPage {
    const char* title;
    const char* page;
};

constexpr TitledPage kTitledPages[] = {
    {"System", "systemTab"},     {"Logging", "loggingTab"},
    {"Overview", "overviewTab"}, {"CPU", "cpuTab"},
    {"Processes", "procTab"},    {"Memory", "memoryTab"},
    {"Network", "networkTab"},   {"Disks", "diskTab"},
    {"Sensors", "sensorsTab"},   {"Snapshots", "snapshotsTab"},
    {"History", "historyTab"},   {"Settings", "settingsTab"},
};

// Turns an old title into an object name, "CPU" into "cpuTab" for instance. Text that matches no
// title exactly passes through unchanged, which is how names already in the new form get by.
QString pageNamed(const QString& kept) {
    for (const auto& titled : kTitledPages) {
        if (kept == QLatin1String(titled.title)) {
            return QString::fromLatin1(titled.page);
        }
    }
    return kept;
}

// The tab holding the page of that object name; -1 when no tab does.
int tabOfPage(const QTabWidget& tabs, const QString& name) {
    // findChild takes a null string as a match for any name, so an empty one is ruled out before
    // the search.
    const auto* page = name.isEmpty() ? nullptr : tabs.findChild<QWidget*>(name);
    for (int i = 0; page && i < tabs.count(); ++i) {
        // The page may be the tab's own widget or lie deeper, inside a scroll area; isAncestorOf
        // covers the second case.
        if (tabs.widget(i) == page || tabs.widget(i)->isAncestorOf(page)) {
            return i;
        }
    }
    return -1;
}

// The name of the tab's page, which the window's scroll area may hold inside.
QString pageName(const QWidget* tab) {
    // Only a scroll area without a name of its own is looked through. tabOfPage finds the way back
    // from the inner page's name to the tab.
    if (const auto* area = qobject_cast<const QScrollArea*>(tab);
        area && tab->objectName().isEmpty() && area->widget()) {
        return area->widget()->objectName();
    }
    return tab->objectName();
}

// Within the available area of the screen the rectangle was on (the primary one when that screen
// is gone), no smaller than the window allows.
QRect placed(QRect rect, const QSize& minimum) {
    // The centre decides which screen counts; screenAt gives null when that point lies on none.
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return rect;
    }
    const QRect area = screen->availableGeometry();
    // The minimum is applied last and so wins over a small screen: with an area of 1280x720 and a
    // minimum of 900x800, a size of 1600x900 becomes 1280x720 and then 1280x800.
    rect.setSize(rect.size().boundedTo(area.size()).expandedTo(minimum));
    const auto within = [](int start, int length, int areaStart, int areaLength) {
        // The far edge is pulled in first and the near edge has the last word. In an area from 0
        // to 1920, start 1500 with length 800 moves to 1120; a length of 2000 would give -80,
        // which is raised to 0, so the left or top edge stays on show.
        return std::max(areaStart, std::min(start, areaStart + areaLength - length));
    };
    rect.moveTo(within(rect.x(), rect.width(), area.x(), area.width()),
                within(rect.y(), rect.height(), area.y(), area.height()));
    return rect;
}

void applyAlertRules(QWidget& window, const alerts::RuleSet& rules) {
    for (const alerts::RuleDef& def : alerts::kRules) {
        // The rule's id doubles as its index in the set, here and in captureAlertRules, so ids
        // have to stay below the set's size.
        const alerts::RuleSettings& rule = rules[static_cast<std::size_t>(def.id)];
        const auto name = [&](const char* control) {
            return ui::alertControlName(def.id, control);
        };
        if (auto* box = control<QCheckBox>(window, name("Check").c_str())) {
            box->setChecked(rule.enabled);
        }
        if (auto* spin = control<QDoubleSpinBox>(window, name("Threshold").c_str())) {
            spin->setValue(rule.threshold);
        }
        if (auto* spin = control<QSpinBox>(window, name("Seconds").c_str())) {
            // The box counts seconds and captureAlertRules reads it back as std::chrono::seconds,
            // so the duration's own unit has to be the same.
            spin->setValue(static_cast<int>(rule.duration.count()));
        }
    }
}

// The reverse of applyAlertRules, using the same control names. Each field is overwritten only
// when its control exists, so the others keep what base held.
void captureAlertRules(const QWidget& window, alerts::RuleSet& rules) {
    for (const alerts::RuleDef& def : alerts::kRules) {
        alerts::RuleSettings& rule = rules[static_cast<std::size_t>(def.id)];
        const auto name = [&](const char* control) {
            return ui::alertControlName(def.id, control);
        };
        if (const auto* box = control<QCheckBox>(window, name("Check").c_str())) {
            rule.enabled = box->isChecked();
        }
        if (const auto* spin = control<QDoubleSpinBox>(window, name("Threshold").c_str())) {
            // A QDoubleSpinBox rounds to the decimals it shows, so a finer threshold from the file
            // comes back rounded.
            rule.threshold = spin->value();
        }
        if (const auto* spin = control<QSpinBox>(window, name("Seconds").c_str())) {
            rule.duration = std::chrono::seconds(spin->value());
        }
    }
}

// captureSettings undoes this translation field by field; a field added here needs its counterpart
// there, or changes to it on the page are lost.
ui::ProcessPageState processPageState(const Settings& settings) {
    return {.tree = settings.processTree,
            .kernelThreads = settings.processKernelThreads,
            .view = ui::processViewOfKey(settings.processView),
            .columns = settings.processColumns,
            .cpuScale = settings.processCpuOfWholeMachine ? ui::CpuScale::WholeMachine
                                                          : ui::CpuScale::OneCore};
}

}  // namespace

void applySettings(QWidget& window, const Settings& settings) {
    if (settings.geometry) {
        window.setGeometry(placed(*settings.geometry, window.minimumSize()));
    }
    for (const auto& check : kChecks) {
        if (auto* box = control<QCheckBox>(window, check.name)) {
            // toggled is emitted only when the state changes, so a box already at its setting runs
            // no such handler.
            box->setChecked(settings.*check.value);
        }
    }
    for (const auto& text : kTexts) {
        if (auto* entry = control<QLineEdit>(window, text.name)) {
            entry->setText(settings.*text.value);
        }
    }
    // After the texts: the Fleet tab is there only once its server is set.
    if (auto* tabs = control<QTabWidget>(window, "tabs")) {
        // A page that is unknown, or whose tab is hidden, leaves the current tab as it is.
        if (const int index = tabOfPage(*tabs, pageNamed(settings.tab));
            index >= 0 && tabs->isTabVisible(index)) {
            tabs->setCurrentIndex(index);
        }
    }
    for (const auto& spin : kSpins) {
        if (auto* box = control<QSpinBox>(window, spin.name)) {
            box->setValue(settings.*spin.value);
        }
    }
    for (const auto& combo : kCombos) {
        if (auto* box = control<QComboBox>(window, combo.name)) {
            // findData gives -1 for a key no item carries; std::max turns that into 0, the first
            // item.
            box->setCurrentIndex(std::max(0, box->findData(settings.*combo.value)));
        }
    }
    applyAlertRules(window, settings.alertRules);
    ui::setLastExportFolder(window, settings.lastExportFolder);
    if (auto* page = control<ui::ProcessPage>(window, "procPage")) {
        page->restore(processPageState(settings));
    }
}

Settings captureSettings(const QWidget& window, Settings base) {
    // normalGeometry is the rectangle the window has when neither maximized nor full screen, so
    // closing it maximized does not make the screen's size its ordinary one.
    base.geometry = window.normalGeometry();
    if (const auto* tabs = control<QTabWidget>(window, "tabs")) {
        if (const QWidget* shown = tabs->currentWidget()) {
            base.tab = pageName(shown);
        }
    }
    for (const auto& check : kChecks) {
        if (const auto* box = control<QCheckBox>(window, check.name)) {
            base.*check.value = box->isChecked();
        }
    }
    for (const auto& text : kTexts) {
        if (const auto* entry = control<QLineEdit>(window, text.name)) {
            base.*text.value = entry->text();
        }
    }
    for (const auto& spin : kSpins) {
        if (const auto* box = control<QSpinBox>(window, spin.name)) {
            base.*spin.value = box->value();
        }
    }
    for (const auto& combo : kCombos) {
        if (const auto* box = control<QComboBox>(window, combo.name)) {
            // With no item selected currentData is an invalid QVariant and the setting becomes an
            // empty string. A key that applySettings did not find is replaced here by that of the
            // item shown instead.
            base.*combo.value = box->currentData().toString();
        }
    }
    captureAlertRules(window, base.alertRules);
    base.lastExportFolder = ui::lastExportFolder(window);
    if (const auto* page = control<ui::ProcessPage>(window, "procPage")) {
        const auto state = page->state();
        base.processTree = state.tree;
        base.processKernelThreads = state.kernelThreads;
        base.processView = ui::processViewKey(state.view);
        base.processColumns = state.columns;
        base.processCpuOfWholeMachine = state.cpuScale == ui::CpuScale::WholeMachine;
    }
    return base;
}

}  // namespace telvix::app
