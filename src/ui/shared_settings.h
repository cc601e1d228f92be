#pragma once

#include <QObject>

namespace telvix::ui {

// What several tabs show or change together, such as a check box with its twin on the Settings
// tab: each tab sets a value here and follows its signal, and none touches another's widgets.
// GUI thread.
class SharedSettings final : public QObject {
    Q_OBJECT
public:
    bool showPerCore() const { return m_showPerCore; }
    // Emits showPerCoreChanged when the value changes.
    void setShowPerCore(bool show);

Q_SIGNALS:
    void showPerCoreChanged(bool show);

private:
    bool m_showPerCore = false;
};

}  // namespace telvix::ui
