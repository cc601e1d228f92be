/*
 * Reads the process list at intervals and hands finished minutes to a callback. On the collector's
 * thread, TopPasses decides whether a due reading is taken, and TopSampler converts it and folds
 * it into its TopAggregator. The sampler is local to loop(), so other threads change its setting
 * only through m_recordOthers, which is copied over under the mutex before each pass.
 */
#include "history/top_sampler.h"

#include <cmath>

#include "monitor/kernel_file.h"
#include "monitor/proc_parse.h"

namespace telvix::history {

TopSampler::TopSampler(std::filesystem::path procRoot, uid_t self, process::KernelUnits units)
    : m_reader(std::move(procRoot), process::UserNames(), units),
      m_minutes(units.ticksPerSecond),
      m_self(self),
      m_ticksPerSecond(units.ticksPerSecond) {
    m_reader.setExtras({.sharedMemory = false,
                        .diskIo = true,
                        .controlGroup = false,
                        .diskIoOfRunningOnly = true});
    m_reader.setDetailPeriod(kDetailPeriod);
}

std::uint64_t TopSampler::ticksOf(double seconds) const {
    // Rounded, not truncated: 0.29 s times 100 comes out just below 29 in floating point and would
    // lose a tick.
    return static_cast<std::uint64_t>(
        std::llround(seconds * static_cast<double>(m_ticksPerSecond)));
}

std::optional<TopMinute> TopSampler::collect(const common::Timestamp& at) {
    std::vector<process::Process> processes = m_reader.read();
    std::vector<ProcessUsage> usage;
    usage.reserve(processes.size());
    const bool allCommandLines = m_self == 0 || m_recordOthers;
    for (process::Process& p : processes) {
        const bool own = allCommandLines || p.uid == m_self;
        usage.push_back({.key = p.key,
                         .parentPid = p.parentPid,
                         .name = std::move(p.name),
                         .user = std::move(p.user),
                         .commandLine = own ? std::move(p.commandLine) : std::string(),
                         .cpuTicks = ticksOf(p.cpuSeconds),
                         .childCpuTicks = ticksOf(p.childCpuSeconds),
                         .residentBytes = p.residentBytes,
                         .ioBytes = p.diskBytes});
    }
    return m_minutes.add(at, std::move(usage));
}

// Can return two minutes: the reading may close an earlier one and then, with TakeAndClose, its
// own. They come in that order.
std::vector<TopMinute> TopSampler::collect(const common::Timestamp& at, TopPasses::Pass pass) {
    std::vector<TopMinute> closed;
    if (pass == TopPasses::Pass::Wait) {
        return closed;
    }
    if (auto minute = collect(at)) {
        closed.push_back(std::move(*minute));
    }
    if (pass == TopPasses::Pass::TakeAndClose) {
        if (auto minute = finish()) {
            closed.push_back(std::move(*minute));
        }
    }
    return closed;
}

TopCollector::TopCollector(TopCollectorOptions options)
    : m_options(std::move(options)), m_recordOthers(m_options.recordOthersCommandLines) {
    // Started in the body, when the members loop() uses are constructed.
    m_thread = std::jthread([this](std::stop_token stop) { loop(stop); });
}

TopCollector::~TopCollector() {
    // The stop request also ends the wait in loop(). The thread then delivers its last minute
    // before it is joined, so whatever onMinute uses must outlive the collector.
    m_thread.request_stop();
}

void TopCollector::setRecordOthersCommandLines(bool on) {
    std::lock_guard lock(m_mutex);
    m_recordOthers = on;
}

void TopCollector::loop(std::stop_token stop) {
    const auto units = process::KernelUnits::system();
    TopSampler sampler(m_options.procRoot, ::geteuid(), units);
    TopPasses passes(m_options.period, m_options.idleBusy, units.ticksPerSecond);
    monitor::KernelFile stat(m_options.procRoot / "stat");
    // None when the file cannot be read or parsed, and then TopPasses takes the reading.
    const auto machineBusy = [&stat]() -> std::optional<std::uint64_t> {
        const auto text = stat.read();
        const auto times = text ? monitor::parseCpuTotal(*text) : std::nullopt;
        return times ? std::optional(times->busy) : std::nullopt;
    };
    auto next = std::chrono::steady_clock::now();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // The predicate is always false, so only the deadline or a stop request ends the wait.
            // The lock is released meanwhile, which lets the setter in.
            m_wake.wait_until(lock, stop, next, [] { return false; });
            if (stop.stop_requested()) {
                break;
            }
            sampler.setRecordOthersCommandLines(m_recordOthers);
        }
        const common::Timestamp at = m_options.clock();
        for (TopMinute& minute : sampler.collect(at, passes.at(at.time, machineBusy()))) {
            m_options.onMinute(std::move(minute));
        }
        next += m_options.period;
        // Missed readings are skipped, not caught up: with a 10 s period, a pass due at 0 s that
        // ends at 25 s is followed by one at 35 s.
        if (const auto now = std::chrono::steady_clock::now(); next <= now) {
            next = now + m_options.period;
        }
    }
    if (auto minute = sampler.finish()) {
        m_options.onMinute(std::move(*minute));
    }
}

}  // namespace telvix::history
