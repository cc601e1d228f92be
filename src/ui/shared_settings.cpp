/*
 * Holds the values that several tabs share and reports changes through Qt signals. A setter
 * returns early on an equal value and otherwise stores before it emits, so a slot that reads the
 * getter sees the new value, and twin controls that set each other through here come to rest. The
 * announcements keep no state and emit on each call.
 */
#include "ui/shared_settings.h"

namespace telvix::ui {

void SharedSettings::setShowPerCore(bool show) {
    if (show == m_showPerCore) {
        return;
    }
    m_showPerCore = show;
    Q_EMIT showPerCoreChanged(show);
}

void SharedSettings::setWrapProfileText(bool wrap) {
    if (wrap == m_wrapProfileText) {
        return;
    }
    m_wrapProfileText = wrap;
    Q_EMIT wrapProfileTextChanged(wrap);
}

void SharedSettings::setThemeChoice(const QString& key) {
    if (key == m_themeChoice) {
        return;
    }
    m_themeChoice = key;
    Q_EMIT themeChoiceChanged(key);
}

void SharedSettings::setAskBeforeQuit(bool ask) {
    if (ask == m_askBeforeQuit) {
        return;
    }
    m_askBeforeQuit = ask;
    Q_EMIT askBeforeQuitChanged(ask);
}

void SharedSettings::setStatus(const QString& status) {
    if (status == m_status) {
        return;
    }
    m_status = status;
    Q_EMIT statusChanged(status);
}

void SharedSettings::setFleetServer(const QString& url, const QString& job) {
    // A new job on the same URL still counts as a change; both are stored before the one signal
    // goes out.
    if (url == m_fleetUrl && job == m_fleetJob) {
        return;
    }
    m_fleetUrl = url;
    m_fleetJob = job;
    Q_EMIT fleetServerChanged(url, job);
}

void SharedSettings::announceSessionStart() {
    Q_EMIT sessionStarted();
}

void SharedSettings::announceSessionPause() {
    Q_EMIT sessionPaused();
}

void SharedSettings::announceSnapshotsChanged() {
    Q_EMIT snapshotsChanged();
}

void SharedSettings::announceRecording(bool on) {
    Q_EMIT recordingSwitched(on);
}

void SharedSettings::announceHistoryCleared() {
    Q_EMIT historyCleared();
}

void SharedSettings::appendToLog(std::string_view line) {
    Q_EMIT logAppended(QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())));
}

}  // namespace telvix::ui
