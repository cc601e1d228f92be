#pragma once

#include <QObject>
#include <QString>
#include <string_view>

namespace telvix::ui {

// What several tabs show or change together, such as a check box with its twin on the Settings
// tab, the session's state or the stored snapshots: each tab sets a value or announces an event
// here and follows its signal, and none touches another's widgets. GUI thread.
class SharedSettings final : public QObject {
    Q_OBJECT
public:
    bool showPerCore() const { return m_showPerCore; }
    // Emits showPerCoreChanged when the value changes.
    void setShowPerCore(bool show);
    bool wrapProfileText() const { return m_wrapProfileText; }
    // Emits wrapProfileTextChanged when the value changes.
    void setWrapProfileText(bool wrap);
    // The theme box's key: "dark", "light" or "desktop". Emits themeChoiceChanged when it
    // changes.
    const QString& themeChoice() const { return m_themeChoice; }
    void setThemeChoice(const QString& key);
    // "Ask before quitting while logging runs or an export is written". Emits
    // askBeforeQuitChanged when it changes.
    bool askBeforeQuit() const { return m_askBeforeQuit; }
    void setAskBeforeQuit(bool ask);
    // The header's status text ("IDLE", "RUNNING", "PAUSED"). Emits statusChanged when it
    // changes.
    const QString& status() const { return m_status; }
    void setStatus(const QString& status);
    // A monitoring session started: a sample is on its way. Emits sessionStarted.
    void announceSessionStart();
    // The running session was paused. Emits sessionPaused.
    void announceSessionPause();
    // Snapshots were added to the store. Emits snapshotsChanged.
    void announceSnapshotsChanged();
    // "Record history" was switched on or off (also when it is first applied). Emits
    // recordingSwitched.
    void announceRecording(bool on);
    // Every recorded sample and snapshot was deleted. Emits historyCleared.
    void announceHistoryCleared();
    // One line (with its own line break) for the window's log on the Logging tab. Emits
    // logAppended.
    void appendToLog(std::string_view line);
    // The Prometheus server the Fleet tab asks, as typed on the Settings tab (empty: none), and
    // the job whose hosts it lists (empty: every host that exports telvix_build_info). Emits
    // fleetServerChanged when either changes.
    const QString& fleetUrl() const { return m_fleetUrl; }
    const QString& fleetJob() const { return m_fleetJob; }
    void setFleetServer(const QString& url, const QString& job);

Q_SIGNALS:
    void showPerCoreChanged(bool show);
    void wrapProfileTextChanged(bool wrap);
    void themeChoiceChanged(const QString& key);
    void askBeforeQuitChanged(bool ask);
    void statusChanged(const QString& status);
    void sessionStarted();
    void sessionPaused();
    void snapshotsChanged();
    void logAppended(const QString& line);
    void recordingSwitched(bool on);
    void historyCleared();
    void fleetServerChanged(const QString& url, const QString& job);

private:
    bool m_showPerCore = false;
    bool m_wrapProfileText = true;
    QString m_themeChoice = QStringLiteral("dark");
    bool m_askBeforeQuit = true;
    QString m_status;
    QString m_fleetUrl;
    QString m_fleetJob;
};

}  // namespace telvix::ui
