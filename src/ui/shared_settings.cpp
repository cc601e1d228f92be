#include "ui/shared_settings.h"

namespace telvix::ui {

void SharedSettings::setShowPerCore(bool show) {
    if (show == m_showPerCore) {
        return;
    }
    m_showPerCore = show;
    Q_EMIT showPerCoreChanged(show);
}

void SharedSettings::announceSessionStart() {
    Q_EMIT sessionStarted();
}

}  // namespace telvix::ui
