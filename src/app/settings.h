#pragma once

#include <QRect>
#include <QString>
#include <optional>

#include "alerts/rules.h"

namespace telvix::app {

// What the window keeps between runs. Each value has its default here, so a file that lacks it
// or holds nonsense for it starts that value fresh.
struct Settings {
    std::optional<QRect> geometry;  // position and size; none: the window's own default
    // The object name of the tab's page shown; the titles change with the language.
    QString tab = QStringLiteral("systemTab");
    bool showPerCore = false;
    bool includeProfileText = true;
    bool includeRawInProfileJSON = false;
    bool wrapProfileText = true;
    QString interval = QStringLiteral("60");  // the Logging fields as typed
    QString stopAfter;
    bool runOnStart = true;
    QString lastExportFolder;  // absolute; empty until the first export
    bool startMonitoring = false;
    bool askBeforeQuit = true;  // while logging runs or an export is written
    bool recordHistory = true;
    QString theme = QStringLiteral("dark");  // "dark", "light" or "desktop" (follow it)
    int rawRetentionHours = 24;              // every sample of the history
    int minuteRetentionDays = 30;            // its per-minute rows
    int snapshotRetentionDays = 0;           // its snapshots; 0 keeps them
    bool recordOthersCommandLines = false;   // in the top processes, unless running as root
    // The Processes tab.
    bool processTree = false;
    bool processKernelThreads = false;
    QString processView = QStringLiteral("all");  // "all", "mine" or "active"
    QString processColumns;                       // "pid,name,cpu"; empty for the defaults
    bool processCpuOfWholeMachine = false;
    alerts::RuleSet alertRules = alerts::defaultRules();
    // The Fleet tab: the Prometheus server's address as typed, and the job whose hosts it lists.
    QString fleetUrl;
    QString fleetJob;

    friend bool operator==(const Settings&, const Settings&) = default;
};

// $XDG_CONFIG_HOME/telvix/telvix.conf, ~/.config/telvix/telvix.conf by default.
QString settingsPath();

// Never fails and never waits: a file that cannot be read gives the defaults, a value that cannot
// be used gives its default and leaves the others as they are. A named pipe, socket, device or
// folder at path is left alone, and a file larger than 1 MiB is set aside as
// "<path>.broken-<YYYYMMDD_hhmmss>"; either is said in one line on standard error.
Settings loadSettings(const QString& path);

// Writes every value, keeping the file's other keys, as exports are written: only into a
// regular file, keeping its owner, mode and links. False, with one line on standard error
// saying why, when the file could not be written; the old file is then left as it was.
bool saveSettings(const QString& path, const Settings& settings);

}  // namespace telvix::app
