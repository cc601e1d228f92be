#pragma once

class QApplication;
class QComboBox;

namespace telvix::ui {

class SharedSettings;
struct WindowContext;

// The Settings tab's theme box: Dark (the default), Light and Follow the desktop, each item
// carrying the key the settings file keeps ("dark", "light", "desktop"), which it sets as the
// shared theme choice.
QComboBox* makeThemeCombo(SharedSettings& shared);

// Makes the shared theme choice the application's palette, now and whenever it changes; while
// Follow the desktop is chosen, the desktop portal's colour scheme decides and is followed, and
// without a portal or a preference the desktop's own palette does. GUI thread, after the tabs.
void attachTheme(WindowContext& ctx, QApplication& app);

}  // namespace telvix::ui
