#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>
#include <vector>

#include "common/timestamp.h"
#include "history/top_minute.h"
#include "history/top_passes.h"
#include "process/process_reader.h"

namespace telvix::history {

// Reads every process and folds the reading into per-minute top processes. Other users'
// command lines are kept only for root, or when the user allowed it. One thread at a time.
class TopSampler {
public:
    explicit TopSampler(std::filesystem::path procRoot = "/proc", uid_t self = ::geteuid(),
                        process::KernelUnits units = process::KernelUnits::system());

    void setRecordOthersCommandLines(bool on) { m_recordOthers = on; }
    // One reading, taken at `at`; returns the minute it closes.
    std::optional<TopMinute> collect(const common::Timestamp& at);
    // The minute in progress, closed now.
    std::optional<TopMinute> finish() { return m_minutes.finish(); }
    // A due reading as TopPasses says: none, one, or one that closes its minute at once.
    // Returns the minutes it closes.
    std::vector<TopMinute> collect(const common::Timestamp& at, TopPasses::Pass pass);

    // Of a process that did not run, the history keeps nothing that changes (CPU time, peak
    // memory, disk bytes): its stat is read again, and after it ran its status and command
    // line, only every this-many readings.
    static constexpr std::uint64_t kDetailPeriod = 30;

private:
    process::ProcessReader m_reader;
    TopAggregator m_minutes;
    // The reader gives seconds; whole clock ticks again, so nothing is lost summing them.
    std::uint64_t ticksOf(double seconds) const;

    const uid_t m_self;
    const long m_ticksPerSecond;
    bool m_recordOthers = false;
};

struct TopCollectorOptions {
    std::filesystem::path procRoot = "/proc";
    // Reading 1,000 processes takes 5 to 7 ms; every 10 s that is under a thousandth of a core.
    std::chrono::milliseconds period{10000};
    // A reading waits while the machine was busy for less than this since the last one, summed
    // over its CPUs: at rest, one reading a minute.
    std::chrono::milliseconds idleBusy{500};
    bool recordOthersCommandLines = false;
    std::function<common::Timestamp()> clock = common::Timestamp::now;
    // Called on the collector's thread with every finished minute, and with the minute in
    // progress when it stops.
    std::function<void(TopMinute)> onMinute;
};

// Runs a TopSampler on its own thread at a fixed period (fewer readings while the machine
// rests, as TopPasses says), from construction to destruction.
class TopCollector {
public:
    explicit TopCollector(TopCollectorOptions options);
    ~TopCollector();
    TopCollector(const TopCollector&) = delete;
    TopCollector& operator=(const TopCollector&) = delete;

    // Any thread; applies from the next reading.
    void setRecordOthersCommandLines(bool on);

private:
    void loop(std::stop_token stop);

    const TopCollectorOptions m_options;
    std::mutex m_mutex;  // guards m_recordOthers
    std::condition_variable_any m_wake;
    bool m_recordOthers;
    std::jthread m_thread;  // last: stopped and joined before the members it uses go
};

}  // namespace telvix::history
