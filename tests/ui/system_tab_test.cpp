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

std::string profileTextOf(WindowContext& ctx) {
    std::lock_guard lock(ctx.profile.profileMu);
    return std::string(ctx.profile.profileText.view());
}

TEST(SystemTab, CheckBoxesSetTheCollectionFlags) {
    BuiltWindow w;
    const struct {
        QCheckBox* box;
        std::atomic<bool>& flag;
    } cases[] = {{w.ctx.ui.useSudoCheck, w.ctx.profile.useSudo},
                 {w.ctx.ui.useSecurityCheck, w.ctx.profile.useSecurity}};
    for (const auto& c : cases) {
        c.box->click();
        EXPECT_TRUE(c.flag) << c.box->objectName().toStdString();
        c.box->click();
        EXPECT_FALSE(c.flag) << c.box->objectName().toStdString();
    }
}

TEST(SystemTab, WrapBoxSwitchesWrappingAndKeepsTheText) {
    BuiltWindow w;
    QPlainTextEdit* entry = w.ctx.ui.sysEntry;
    entry->setPlainText(QStringLiteral("typed by the user, a long line ").repeated(20));
    const QString before = entry->toPlainText();
    w.ctx.ui.wrapCheck->click();
    EXPECT_EQ(entry->lineWrapMode(), QPlainTextEdit::NoWrap);
    w.ctx.ui.wrapCheck->click();
    EXPECT_EQ(entry->lineWrapMode(), QPlainTextEdit::WidgetWidth);
    EXPECT_EQ(entry->toPlainText(), before);
    EXPECT_EQ(profileTextOf(w.ctx), kInitialProfileText);
}

// Runs the real tools of this machine, which may take long when some of them time out.
TEST(SystemTab, RefreshCollectsTheProfileInTheBackground) {
    BuiltWindow w;
    QPushButton* button = w.ctx.ui.refreshProfileBtn;
    button->click();
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(w.ctx.ui.sysEntry->toPlainText(), QString::fromUtf8(kCollectingText));
    EXPECT_EQ(profileTextOf(w.ctx), kInitialProfileText);
    button->click();  // disabled: no second collection

    ASSERT_TRUE(waitUntil([&] { return button->isEnabled(); }, 90000));
    const std::string text = profileTextOf(w.ctx);
    EXPECT_TRUE(text.starts_with("Generated: ")) << text.substr(0, 80);
    for (const char* banner :
         {"\n=== HARDWARE ===\n", "\n=== STORAGE ===\n", "\n=== NETWORK ===\n"}) {
        EXPECT_NE(text.find(banner), std::string::npos) << banner;
    }
    EXPECT_EQ(w.ctx.ui.sysEntry->toPlainText().toStdString(), text);
}

TEST(SystemTab, DestroyingTheWindowStopsARunningCollection) {
    auto w = std::make_unique<BuiltWindow>();
    refreshProfile(w->ctx);
    w.reset();  // the collection is stopped and joined: nothing of it outlives the window
}

}  // namespace
}  // namespace telvix::ui
