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

void SharedSettings::announceSessionStart() {
    Q_EMIT sessionStarted();
}

}  // namespace telvix::ui
