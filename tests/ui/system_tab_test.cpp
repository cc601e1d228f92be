/*
 * Drives the system tab through clicks on its real widgets and checks two places where the result
 * shows up: the shared WindowContext and the tab's text editor. Each test builds a window of its
 * own and finds the widgets by object name. The profile text in the context is shared with a
 * background collection, so the tests read it under its mutex.
 */
#include "ui/tabs/system_tab.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <mutex>
#include <string>

#include "built_window.h"

namespace telvix::ui {
namespace {

using testing::BuiltWindow;
using testing::waitUntil;

// Returns a copy made while the lock is held, so the caller can compare it at leisure while a
// collection may replace the original.
std::string profileTextOf(WindowContext& ctx) {
    std::lock_guard lock(ctx.profile.profileMu);
    return std::string(ctx.profile.profileText.view());
}

TEST(SystemTab, CheckBoxesSetTheCollectionFlags) {
    BuiltWindow w;
    const struct {
        QCheckBox* box;
        std::atomic<bool>& flag;
    } cases[] = {{w.find<QCheckBox>("useSudoCheck"), w.ctx.profile.useSudo},
                 {w.find<QCheckBox>("useSecurityCheck"), w.ctx.profile.useSecurity}};
    for (const auto& c : cases) {
        // The first click has to turn the flag on and the second off again, which also requires
        // both flags to start out false.
        c.box->click();
        EXPECT_TRUE(c.flag) << c.box->objectName().toStdString();
        c.box->click();
        EXPECT_FALSE(c.flag) << c.box->objectName().toStdString();
    }
}

TEST(SystemTab, WrapBoxSwitchesWrappingAndKeepsTheText) {
    BuiltWindow w;
    auto* entry = w.find<QPlainTextEdit>("sysEntry");
    entry->setPlainText(QStringLiteral("typed by the user, a long line ").repeated(20));
    const QString before = entry->toPlainText();
    w.find<QCheckBox>("wrapCheck")->click();
    EXPECT_EQ(entry->lineWrapMode(), QPlainTextEdit::NoWrap);
    w.find<QCheckBox>("wrapCheck")->click();
    EXPECT_EQ(entry->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(entry->toPlainText(), before);
    // What the user types stays in the editor; the profile stored in the context is not touched by
    // it.
    EXPECT_EQ(profileTextOf(w.ctx), kInitialProfileText);
}

// Runs the real tools of this machine, which may take long when some of them time out.
TEST(SystemTab, RefreshCollectsTheProfileInTheBackground) {
    BuiltWindow w;
    auto* button = w.find<QPushButton>("refreshProfileBtn");
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(w.find<QPlainTextEdit>("sysEntry")->toPlainText(),
              QString::fromUtf8(kCollectingText));
    // The collecting notice is shown in the editor only. The stored profile still holds its former
    // text at this point.
    EXPECT_EQ(profileTextOf(w.ctx), kInitialProfileText);
    button->click();  // disabled: no second collection

    // The button coming back to life marks the end of the collection, so the text is read only
    // after it. The limit is 90 seconds.
    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }, 90000));
    const std::string text = profileTextOf(w.ctx);
    EXPECT_TRUE(text.starts_with("Generated: ")) << text.substr(0, 80);
    for (const char* banner :
         {"\n=== HARDWARE ===\n", "\n=== STORAGE ===\n", "\n=== NETWORK ===\n"}) {
        EXPECT_NE(text.find(banner), std::string::npos) << banner;
    }
    EXPECT_EQ(w.find<QPlainTextEdit>("sysEntry")->toPlainText().toStdString(), text);
}

TEST(SystemTab, DestroyingTheWindowStopsARunningCollection) {
    auto w = std::make_unique<BuiltWindow>();
    w->find<QPushButton>("refreshProfileBtn")->click();
    w.reset();  // the collection is stopped and joined: nothing of it outlives the window
}

}  // namespace
}  // namespace telvix::ui
