/*
 * Feeds the alert engine made-up readings at chosen times and checks which of them raise an alert.
 * The episode cases run through one parameterised test: each is a list of steps given in order to
 * a single engine, because the engine carries waits and open episodes from one observe call to the
 * next. The plain tests cover separate rules, changed settings and the default values. The last
 * two check the step before the engine, where a sample's metrics and its file systems become the
 * readings the rules judge.
 */
#include "alerts/engine.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace telvix::alerts {
namespace {

using namespace std::chrono_literals;

// Seconds are counted from a fixed point in time, so at(120s) lies exactly two minutes after
// at(0s) whatever the machine's clock says.
common::Timestamp at(std::chrono::seconds s) {
    return {std::chrono::system_clock::time_point(1'800'000'000s + s), 0s};
}

// A reading every so many seconds; none stands for a failed reading.
struct Step {
    // Measured from the fixed base of at(), not from the step before, so it may also go backwards
    // within a case.
    std::chrono::seconds time;
    std::optional<double> value;
    // Whether this very reading must return an alert; false is checked just as strictly as true.
    bool fires;
};

struct EpisodeCase {
    // Becomes the last part of the test's name, so it must be unique among the cases and hold
    // nothing but letters, digits and underscores, as GoogleTest demands.
    const char* name;
    RuleId rule;
    std::vector<Step> steps;
};

// GoogleTest finds this by argument lookup when it prints a parameter; without it a failure would
// show the struct's raw bytes.
void PrintTo(const EpisodeCase& c, std::ostream* os) {
    *os << c.name;
}

class Episodes : public testing::TestWithParam<EpisodeCase> {};

// The engine lives through all steps of a case; a new one for each step would forget how long the
// condition has held.
TEST_P(Episodes, FireOnceEachTimeTheConditionHasHeldAndCleared) {
    Engine engine;
    for (const Step& step : GetParam().steps) {
        const auto alert = engine.observe(GetParam().rule, step.value, at(step.time));
        EXPECT_EQ(alert.has_value(), step.fires)
            << "at " << step.time.count() << " s, value "
            << (step.value ? std::to_string(*step.value) : std::string("none"));
        // The alert carries the reading that completed the condition, not the one that began it:
        // in the first case 91 at 120 s, not 95 at 0 s.
        if (alert) {
            EXPECT_EQ(alert->rule, GetParam().rule);
            EXPECT_EQ(alert->TS, at(step.time));
            EXPECT_EQ(alert->value, *step.value);
        }
    }
}

// Restarted waits count from the next reading that meets the condition: after the dip at 100 s the
// wait begins at 110 s, so 229 s is one second short and 230 s fires. After the clock goes back to
// 500 s, the alert is due at 620 s. For swap with threshold 50, a reading of 45 still keeps the
// episode open and 44.9 ends it, so the next 50 fires again. For available memory with threshold
// 5, 6.5 keeps it open and 7.1 ends it.
INSTANTIATE_TEST_SUITE_P(
    Rules, Episodes,
    testing::Values(
        // 90 % for two minutes: fires at the reading that completes them, and only then.
        EpisodeCase{"CpuFiresAfterTwoMinutesHeld",
                    RuleId::CpuBusy,
                    {{0s, 95, false},
                     {60s, 99, false},
                     {119s, 90, false},
                     {120s, 91, true},
                     {180s, 100, false},
                     {240s, 97, false}}},
        EpisodeCase{"CpuDipBelowThresholdRestartsTheWait",
                    RuleId::CpuBusy,
                    {{0s, 95, false},
                     {100s, 89, false},
                     {110s, 95, false},
                     {229s, 95, false},
                     {230s, 95, true}}},
        EpisodeCase{"FailedReadingRestartsTheWait",
                    RuleId::CpuBusy,
                    {{0s, 95, false},
                     {60s, std::nullopt, false},
                     {61s, 95, false},
                     {180s, 95, false},
                     {181s, 95, true}}},
        // Hovering between the threshold and the hysteresis keeps the episode open.
        EpisodeCase{"HoveringAtTheThresholdFiresOnce",
                    RuleId::SwapUsed,
                    {{0s, 50, true},
                     {1s, 49, false},
                     {2s, 51, false},
                     {3s, 45, false},
                     {4s, 52, false},
                     {5s, 44.9, false},
                     {6s, 50, true}}},
        EpisodeCase{"FailedReadingDoesNotEndAnEpisode",
                    RuleId::Temperature,
                    {{0s, 91, true},
                     {2s, std::nullopt, false},
                     {4s, 92, false},
                     {6s, 80, false},
                     {8s, 90, true}}},
        // Available memory alerts when low: the hysteresis works upwards.
        EpisodeCase{"MemoryAvailableFiresWhenLow",
                    RuleId::MemoryAvailable,
                    {{0s, 30, false},
                     {1s, 5, true},
                     {2s, 6.5, false},
                     {3s, 3, false},
                     {4s, 7.1, false},
                     {5s, 4, true}}},
        EpisodeCase{
            "PressureBelowThresholdNeverFires",
            RuleId::MemoryPressure,
            {{0s, 0, false}, {1s, 19.99, false}, {2s, std::nullopt, false}, {3s, 20, true}}},
        // A clock set back while waiting starts the wait again rather than counting backwards.
        EpisodeCase{"ClockSetBackRestartsTheWait",
                    RuleId::CpuBusy,
                    {{1000s, 95, false}, {500s, 95, false}, {619s, 95, false}, {620s, 95, true}}}),
    [](const testing::TestParamInfo<EpisodeCase>& info) { return std::string(info.param.name); });

TEST(Engine, RulesAreIndependent) {
    Engine engine;
    EXPECT_TRUE(engine.observe(RuleId::SwapUsed, 60, at(0s)));
    EXPECT_TRUE(engine.observe(RuleId::Temperature, 95, at(0s)));
    // Swap's own episode is still open, so the same value stays silent although another rule has
    // fired since.
    EXPECT_FALSE(engine.observe(RuleId::SwapUsed, 60, at(1s)));
    EXPECT_TRUE(engine.observe(RuleId::FileSystemFull, 93, at(1s), "/home"));
}

TEST(Engine, TheUsersSettingsDecide) {
    RuleSet rules = defaultRules();
    // The set is indexed by the rule's numeric value. The three fields are enabled, threshold and
    // duration: here 50 % held for 10 s, so 60 % is silent at 0 s and fires at 10 s.
    rules[static_cast<std::size_t>(RuleId::CpuBusy)] = {true, 50, 10s};
    rules[static_cast<std::size_t>(RuleId::SwapUsed)].enabled = false;
    Engine engine(rules);
    EXPECT_FALSE(engine.observe(RuleId::CpuBusy, 60, at(0s)));
    EXPECT_TRUE(engine.observe(RuleId::CpuBusy, 60, at(10s)));
    // 100 is far above swap's default threshold of 50, so silence here can come only from the
    // switched-off rule.
    EXPECT_FALSE(engine.observe(RuleId::SwapUsed, 100, at(10s)));

    // A changed rule starts afresh; an unchanged one keeps its episode.
    engine.observe(RuleId::Temperature, 95, at(10s));
    // The CPU rule has fired at 10 s and its condition still holds. The new duration makes its
    // settings differ, which drops that episode, and with no wait left the reading at 11 s fires
    // again.
    rules[static_cast<std::size_t>(RuleId::CpuBusy)].duration = 0s;
    engine.setRules(rules);
    EXPECT_TRUE(engine.observe(RuleId::CpuBusy, 60, at(11s)));
    EXPECT_FALSE(engine.observe(RuleId::Temperature, 95, at(11s)));
}

TEST(Engine, DefaultsAreTheDocumentedOnes) {
    const RuleSet rules = defaultRules();
    auto rule = [&](RuleId id) { return rules[static_cast<std::size_t>(id)]; };
    // Whole settings are compared, so a change to any field of a default shows up here. The
    // episode cases count on the same thresholds and durations.
    EXPECT_EQ(rule(RuleId::CpuBusy), (RuleSettings{true, 90, 120s}));
    EXPECT_EQ(rule(RuleId::MemoryAvailable), (RuleSettings{true, 5, 0s}));
    EXPECT_EQ(rule(RuleId::SwapUsed), (RuleSettings{true, 50, 0s}));
    EXPECT_EQ(rule(RuleId::FileSystemFull), (RuleSettings{true, 90, 0s}));
    EXPECT_EQ(rule(RuleId::Temperature), (RuleSettings{true, 90, 0s}));
    EXPECT_EQ(rule(RuleId::MemoryPressure), (RuleSettings{true, 20, 0s}));
}

TEST(Rules, ReadingsComeFromTheSample) {
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = 42;
    // This is the used share; the memory rule wants what is left, 100 - 96.5 = 3.5.
    values[monitor::Metric::Ram] = 96.5;
    values[monitor::Metric::MemorySomeShare] = 25;
    const auto readings = readingsOf(monitor::makeStats(values, at(0s)));
    auto reading = [&](RuleId id) { return readings[static_cast<std::size_t>(id)]; };
    EXPECT_EQ(reading(RuleId::CpuBusy), 42);
    EXPECT_DOUBLE_EQ(reading(RuleId::MemoryAvailable).value(), 3.5);
    EXPECT_EQ(reading(RuleId::MemoryPressure), 25);
    // Absent readings stay absent rather than reading as 0.
    EXPECT_EQ(reading(RuleId::SwapUsed), std::nullopt);
    EXPECT_EQ(reading(RuleId::Temperature), std::nullopt);
    EXPECT_EQ(reading(RuleId::FileSystemFull), std::nullopt);
}

TEST(Rules, TheFullestFileSystemThatAnsweredCounts) {
    using monitor::FileSystem;
    // The size is 50 larger than used and available together, standing for the reserved space. For
    // /home a share of the size would be 90 / 150 = 60 %, while 90 / (90 + 10) gives the expected
    // 90 %.
    auto fs = [](const char* at, FileSystem::State state, std::uint64_t used,
                 std::uint64_t available) {
        return FileSystem{
            .mount = {.majorMinor = "8:1", .mountPoint = at, .type = "ext4", .source = "/dev/sda1"},
            .state = state,
            .usage = {.size = used + available + 50, .used = used, .available = available},
            .error = ""};
    };
    EXPECT_FALSE(fullestFileSystem({}));
    // Space reserved for root does not count as room: 90 used of 100 a user may fill.
    const auto fullest = fullestFileSystem({fs("/", FileSystem::State::ok, 50, 50),
                                            fs("/home", FileSystem::State::ok, 90, 10),
                                            fs("/mnt/hung", FileSystem::State::notResponding, 0, 0),
                                            fs("/mnt/gone", FileSystem::State::failed, 99, 1),
                                            fs("/empty", FileSystem::State::ok, 0, 0)});
    // /mnt/gone would win with 99 % if its state were ignored, and /empty has used and available
    // both 0, which leaves nothing to divide by.
    ASSERT_TRUE(fullest);
    EXPECT_EQ(fullest->mountPoint, "/home");
    EXPECT_DOUBLE_EQ(fullest->percent, 90);
}

}  // namespace
}  // namespace telvix::alerts
