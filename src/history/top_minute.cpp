/*
 * Turns successive readings of running totals into use per minute, then ranks or sums the results.
 * add() closes the minute in progress when a reading falls in another, works out which CPU time of
 * ended processes was counted already, and only then charges each listed process with its growth
 * since m_previous. close() reduces what gathered in m_minute to the leaders by each measure.
 * m_previous outlasts the minute, so the first reading of a new one still has a baseline.
 */
#include "history/top_minute.h"

#include <algorithm>

#include "history/minute_rollup.h"

namespace telvix::history {
namespace {

// Byte counts become doubles so that one comparison serves all three measures; they are exact up
// to 2^53.
double measure(const TopProcess& p, TopBy by) {
    switch (by) {
        case TopBy::Cpu:
            return p.cpuSeconds;
        case TopBy::Memory:
            return static_cast<double>(p.peakResidentBytes);
        case TopBy::Io:
            return static_cast<double>(p.ioBytes);
    }
    return 0;
}

// Growth of a counter, 0 when it stepped back: since(5, 8) is 0, where plain unsigned subtraction
// would wrap to a huge number.
std::uint64_t since(std::uint64_t now, std::uint64_t then) {
    return now > then ? now - then : 0;
}

}  // namespace

std::vector<TopProcess> rankedBy(std::vector<TopProcess> processes, TopBy by, std::size_t count) {
    // Written as a negated comparison so that a NaN is dropped too; left in, it would break the
    // strict ordering std::sort relies on.
    std::erase_if(processes, [by](const TopProcess& p) { return !(measure(p, by) > 0); });
    std::sort(processes.begin(), processes.end(), [by](const TopProcess& a, const TopProcess& b) {
        const double x = measure(a, by);
        const double y = measure(b, by);
        return x != y ? x > y : a.key < b.key;
    });
    if (processes.size() > count) {
        processes.resize(count);
    }
    return processes;
}

// The result comes in key order, not ranked. Names follow the order of the span, so the minutes
// must run from oldest to newest for the latest names to win.
std::vector<TopProcess> summedByProcess(std::span<const TopMinute> minutes) {
    std::map<process::ProcessKey, TopProcess> sums;
    for (const TopMinute& minute : minutes) {
        for (const TopProcess& p : minute.processes) {
            // A first sighting is copied whole, figures included, so only later ones are added to
            // it.
            auto [at, added] = sums.try_emplace(p.key, p);
            if (!added) {
                TopProcess& sum = at->second;
                sum.name = p.name;
                sum.user = p.user;
                sum.commandLine = p.commandLine;
                sum.cpuSeconds += p.cpuSeconds;
                sum.peakResidentBytes = std::max(sum.peakResidentBytes, p.peakResidentBytes);
                sum.ioBytes += p.ioBytes;
            }
        }
    }
    std::vector<TopProcess> out;
    out.reserve(sums.size());
    for (auto& [key, p] : sums) {
        out.push_back(std::move(p));
    }
    return out;
}

std::optional<TopMinute> TopAggregator::add(const common::Timestamp& at,
                                            std::vector<ProcessUsage> processes) {
    std::optional<TopMinute> closed;
    const std::int64_t minute = minuteStartNs(at.time);
    // Closed before anything of this reading is folded in, so its growth counts in the new minute.
    if (m_minuteNs && *m_minuteNs != minute) {
        closed = close();
    }
    if (!m_minuteNs) {
        m_minuteNs = minute;
        m_minuteStart = {std::chrono::floor<std::chrono::minutes>(at.time), at.offset};
    }

    // Both steps compare with the reading before this one, so they must run before m_previous is
    // replaced below.
    auto reaped = countedOfEnded(processes);
    orphansToInit(processes, reaped);
    std::map<process::ProcessKey, Totals> totals;
    for (ProcessUsage& process : processes) {
        Totals now{.cpuTicks = process.cpuTicks,
                   .childCpuTicks = process.childCpuTicks,
                   .ioBytes = process.ioBytes,
                   .parentPid = process.parentPid,
                   .countedTicks = 0};
        const auto before = m_previous.find(process.key);
        Use& use = m_minute[process.key];
        std::uint64_t ticks = 0;
        if (before != m_previous.end()) {
            const Totals& then = before->second;
            std::uint64_t children = since(now.childCpuTicks, then.childCpuTicks);
            if (const auto counted = reaped.find(process.key.pid); counted != reaped.end()) {
                // A child's whole time reappears in its parent when reaped. If the parent's
                // children's time grew by 120 ticks and 100 were counted for the child while it
                // lived, only 20 are new.
                children = since(children, counted->second);
            }
            ticks = since(now.cpuTicks, then.cpuTicks) + children;
            now.countedTicks = then.countedTicks;
            if (now.ioBytes) {
                // Where the last reading had no disk figure, the present one stands in for it and
                // the growth is 0, rather than the process's whole total landing in this minute.
                use.ioBytes += since(*now.ioBytes, then.ioBytes.value_or(*now.ioBytes));
            }
        } else if (m_primed) {
            // On the very first reading neither branch runs: totals that may span days only become
            // the baseline, while memory is still recorded.
            ticks = now.cpuTicks + now.childCpuTicks;
            use.ioBytes += now.ioBytes.value_or(0);
        }
        use.cpuTicks += ticks;
        now.countedTicks += ticks;
        use.peakResidentBytes = std::max(use.peakResidentBytes, process.residentBytes);
        totals.emplace_hint(totals.end(), process.key, now);
        // Moved last, since the lines above still read from process.
        use.latest = std::move(process);
    }
    m_previous = std::move(totals);
    m_primed = true;
    return closed;
}

std::map<pid_t, std::uint64_t> TopAggregator::countedOfEnded(
    const std::vector<ProcessUsage>& processes) const {
    std::vector<process::ProcessKey> listed;
    listed.reserve(processes.size());
    for (const ProcessUsage& p : processes) {
        listed.push_back(p.key);
    }
    std::sort(listed.begin(), listed.end());
    const auto alive = [&listed](pid_t pid) {
        // Start time 0 is the lowest key for a PID, so the search lands on the first process with
        // that PID, whatever its start. This needs keys ordered by PID first.
        const auto at = std::lower_bound(listed.begin(), listed.end(), process::ProcessKey{pid, 0});
        return at != listed.end() && at->pid == pid;
    };
    std::map<pid_t, pid_t> parentOf;
    for (const auto& [key, then] : m_previous) {
        parentOf[key.pid] = then.parentPid;
    }
    std::map<pid_t, std::uint64_t> counted;
    for (const auto& [key, then] : m_previous) {
        // Compared by the full key, so a PID reused by a new process still counts the old one as
        // ended.
        if (then.countedTicks == 0 || std::binary_search(listed.begin(), listed.end(), key)) {
            continue;
        }
        // A parent that ended too (a compiler driver waiting for its compiler) handed the time
        // on to its own parent when that reaped it.
        pid_t parent = then.parentPid;
        // With 80 ticks counted for a child and 5 for its parent, both ended, the living
        // grandparent gets 85. The depth limit ends the walk even if the recorded parents form a
        // loop.
        for (int depth = 0; depth < 64 && !alive(parent); ++depth) {
            const auto up = parentOf.find(parent);
            if (up == parentOf.end()) {
                break;
            }
            parent = up->second;
        }
        counted[parent] += then.countedTicks;
    }
    return counted;
}

// Caps each parent's share at what its children's time really grew by. With 100 ticks counted but
// growth of 30, the parent keeps 30 and 70 move to PID 1.
void TopAggregator::orphansToInit(const std::vector<ProcessUsage>& processes,
                                  std::map<pid_t, std::uint64_t>& counted) const {
    constexpr pid_t kInit = 1;
    std::uint64_t unclaimed = 0;
    for (auto& [pid, ticks] : counted) {
        const auto reaper = std::find_if(processes.begin(), processes.end(),
                                         [pid](const ProcessUsage& p) { return p.key.pid == pid; });
        // A parent that is gone, or was not in the last reading, has no growth to compare, so its
        // whole share moves on.
        const auto then =
            reaper == processes.end() ? m_previous.end() : m_previous.find(reaper->key);
        const std::uint64_t reapedTicks =
            then == m_previous.end() ? 0 : since(reaper->childCpuTicks, then->second.childCpuTicks);
        if (pid != kInit && ticks > reapedTicks) {
            unclaimed += ticks - reapedTicks;
            ticks = reapedTicks;
        }
    }
    if (unclaimed > 0) {
        counted[kInit] += unclaimed;
    }
}

std::optional<TopMinute> TopAggregator::finish() {
    if (!m_minuteNs) {
        return std::nullopt;
    }
    return close();
}

TopMinute TopAggregator::close() {
    std::vector<TopProcess> all;
    all.reserve(m_minute.size());
    for (auto& [key, use] : m_minute) {
        all.push_back({.key = key,
                       .name = std::move(use.latest.name),
                       .user = std::move(use.latest.user),
                       .commandLine = std::move(use.latest.commandLine),
                       .cpuSeconds = static_cast<double>(use.cpuTicks) /
                                     static_cast<double>(m_ticksPerSecond),
                       .peakResidentBytes = use.peakResidentBytes,
                       .ioBytes = use.ioBytes});
    }
    TopMinute minute{.start = m_minuteStart, .processes = {}};
    for (const TopBy by : {TopBy::Cpu, TopBy::Memory, TopBy::Io}) {
        // Each ranking starts from a fresh copy of the full list, as a process may lead in one
        // measure only. Three rankings of 5 give at most 15 entries, few enough for the linear
        // search below.
        for (TopProcess& p : rankedBy(all, by, TopMinute::kTopCount)) {
            const bool listed = std::any_of(minute.processes.begin(), minute.processes.end(),
                                            [&](const TopProcess& q) { return q.key == p.key; });
            if (!listed) {
                minute.processes.push_back(std::move(p));
            }
        }
    }
    m_minute.clear();
    m_minuteNs.reset();
    return minute;
}

}  // namespace telvix::history
