/*
 * Checks alerts from the settings controls to the words shown. Samples with made-up times go into
 * the window's alert watch, while rule settings are changed through their widgets. The other tests
 * give finished alerts to the log and to the text functions.
 */
#include "ui/alert_watch.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QPlainTextEdit>
#include <QSpinBox>

#include "built_window.h"
#include "monitor/stats.h"
#include "ui/alert_texts.h"

namespace telvix::ui {
namespace {

using namespace std::chrono_literals;
using testing::BuiltWindow;

// Time is an offset in seconds from a fixed instant, so a test can move it forward without
// waiting.
monitor::Stats cpuSample(std::chrono::seconds at, double cpu) {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = cpu;
    values[monitor::Metric::Ram] = 40;
    return monitor::makeStats(values,
                              {std::chrono::system_clock::time_point(1'800'000'000s + at), 0s});
}

// No notification reaches a desktop the tests run on.
struct QuietWindow : BuiltWindow {
    QuietWindow() { ctx.ui.notifier = nullptr; }
};

TEST(AlertWatch, TheSettingsTabsRulesAreTheOnesThatRun) {
    QuietWindow w;
    // The default waits two minutes at 90 %.
    EXPECT_TRUE(w.ctx.alerts.observe(cpuSample(0s, 95)).empty());
    // Lowering the threshold to 50 and the wait to zero lets a single sample of 60 fire, where 95
    // did not before.
    w.find<QDoubleSpinBox>("cpuBusyAlertThreshold")->setValue(50);
    w.find<QSpinBox>("cpuBusyAlertSeconds")->setValue(0);
    const auto fired = w.ctx.alerts.observe(cpuSample(1s, 60));
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].rule, alerts::RuleId::CpuBusy);
    EXPECT_EQ(fired[0].threshold, 50);

    w.find<QCheckBox>("cpuBusyAlertCheck")->setChecked(false);
    // 20 falls below the threshold and 99 rises above it again, a fresh crossing that would fire
    // if the rule were still on.
    EXPECT_TRUE(w.ctx.alerts.observe(cpuSample(2s, 20)).empty());
    EXPECT_TRUE(w.ctx.alerts.observe(cpuSample(3s, 99)).empty());
}

TEST(AlertWatch, AnAlertIsALineInTheLog) {
    QuietWindow w;
    showAlert(w.ctx, {alerts::RuleId::SwapUsed, cpuSample(0s, 0).TS, 75, 50, ""});
    EXPECT_TRUE(w.find<QPlainTextEdit>("schedLog")
                    ->toPlainText()
                    .contains(QStringLiteral("] Alert: Swap in use: 75.0 % (threshold 50 %)\n")));
}

TEST(AlertTexts, SayWhatAndHowMuch) {
    const common::Timestamp at = cpuSample(0s, 0).TS;
    // Values round to one decimal, 95.26 to 95.3. A zero duration drops the "for" part, 120 s
    // reads as 2 min, and a file system's path follows the name in brackets.
    const struct {
        alerts::Alert alert;
        std::chrono::seconds duration;
        const char* text;
    } cases[] = {
        {{alerts::RuleId::CpuBusy, at, 95.26, 90, ""},
         120s,
         "CPU busy: 95.3 % for 2 min (threshold 90 %)"},
        {{alerts::RuleId::FileSystemFull, at, 93, 90, "/home"},
         0s,
         "File system full (/home): 93.0 % (threshold 90 %)"},
        {{alerts::RuleId::Temperature, at, 91.5, 90, ""},
         30s,
         "Hottest CPU temperature: 91.5 °C for 30 s (threshold 90 °C)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(alertMessage(c.alert, c.duration).toStdString(), c.text);
    }
}

// The window's names of the rules are the rules' own, in English.
TEST(AlertTexts, EveryRuleHasItsName) {
    for (const alerts::RuleDef& def : alerts::kRules) {
        EXPECT_EQ(ruleName(def.id).toStdString(), def.name);
    }
}

}  // namespace
}  // namespace telvix::ui
