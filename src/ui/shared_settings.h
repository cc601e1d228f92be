#pragma once

#include <QObject>

namespace telvix::ui {

// What several tabs show or change together, such as a check box with its twin on the Settings
// tab, or the start of the first monitoring session: each tab sets a value here and follows its
// signal, and none touches another's widgets. GUI thread.
class SharedSettings final : public QObject {
    Q_OBJECT
public:
    bool showPerCore() const { return m_showPerCore; }
    // Emits showPerCoreChanged when the value changes.
    void setShowPerCore(bool show);
    bool wrapProfileText() const { return m_wrapProfileText; }
    // Emits wrapProfileTextChanged when the value changes.
    void setWrapProfileText(bool wrap);
    // A monitoring session started: a sample is on its way. Emits sessionStarted.
    void announceSessionStart();

Q_SIGNALS:
    void showPerCoreChanged(bool show);
    void wrapProfileTextChanged(bool wrap);
    void sessionStarted();

private:
    bool m_showPerCore = false;
    bool m_wrapProfileText = true;
};

}  // namespace telvix::ui
