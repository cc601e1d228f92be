#include "monitor/sampler.h"

#include <memory>
#include <optional>
#include <utility>

#include "common/ticker.h"
#include "monitor/batteries.h"
#include "monitor/gpu/gpu_reader.h"
#include "monitor/pressure.h"
#include "monitor/proc_parse.h"

namespace telvix::monitor {
namespace {

std::optional<NetTotals> totalsOf(
    const std::expected<std::vector<NetInterface>, common::Error>& interfaces) {
    if (!interfaces) {
        return std::nullopt;
    }
    NetTotals totals;
    for (const NetInterface& i : *interfaces) {
        if (!i.local) {
            totals.received += i.counters.received;
            totals.sent += i.counters.sent;
        }
    }
    return totals;
}

std::optional<double> usedShare(std::uint64_t used, std::uint64_t total) {
    if (total == 0) {
        return std::nullopt;
    }
    return 100.0 * static_cast<double>(used) / static_cast<double>(total);
}

}  // namespace

Sampler::Sampler(Roots roots, const SensorSlot* temperatures)
    : m_proc(roots.proc),
      m_meminfo(roots.proc / "meminfo"),
      m_interfaces(roots.proc, roots.sys),
      m_disks(roots.proc, roots.sys),
      m_readers(metricReaders(roots)),
      m_temperatures(temperatures) {}

std::vector<std::unique_ptr<MetricReader>> metricReaders(const Roots& roots) {
    std::vector<std::unique_ptr<MetricReader>> readers;
    readers.push_back(std::make_unique<PressureReader>(roots.proc));
    readers.push_back(std::make_unique<BatteryReader>(roots.sys));
    readers.push_back(std::make_unique<GpuReader>(roots));
    return readers;
}

void Sampler::baseline(Clock::time_point at) {
    static_cast<void>(m_proc.cpuPercents());
    const auto interfaces = m_interfaces.read();
    m_netRates.update(totalsOf(interfaces), at);
    static_cast<void>(m_interfaceRates.update(interfaces, at));
    static_cast<void>(m_disks.sample(at));
    for (const auto& reader : m_readers) {
        reader->baseline(at);
    }
}

Stats Sampler::sample(Clock::time_point at, const common::Timestamp& ts) {
    MetricValues values;
    auto devices = std::make_shared<Devices>();
    auto cpu = m_proc.cpuPercents();
    values[Metric::Cpu] = cpu.machine;

    if (const auto meminfo = m_meminfo.read()) {
        values[Metric::Ram] = parseMemoryUsedPercent(*meminfo);
        if (const auto detail = parseMemoryDetail(*meminfo)) {
            devices->memory = *detail;
            values[Metric::Swap] = usedShare(detail->swapUsed, detail->swapTotal);
        }
    }

    const auto interfaces = m_interfaces.read();
    const auto net = m_netRates.update(totalsOf(interfaces), at);
    values[Metric::NetUp] = net.up;
    values[Metric::NetDown] = net.down;
    devices->interfaces = m_interfaceRates.update(interfaces, at);

    devices->disks = m_disks.sample(at);
    double read = 0;
    double write = 0;
    for (const DiskActivity& disk : devices->disks) {
        read += disk.readBps;
        write += disk.writeBps;
    }
    values[Metric::DiskRead] = read;
    values[Metric::DiskWrite] = write;

    for (const auto& reader : m_readers) {
        reader->read(values, *devices, at);
    }

    if (m_temperatures) {
        if (const auto sensors = m_temperatures->load(at)) {
            devices->temperatures = sensors->temperatures;
            devices->sensors = sensors->others;
            values[Metric::Temperature] = hottestCpu(sensors->temperatures);
            values[Metric::FastestFan] = fastestFan(sensors->others);
        }
    }

    Stats stats = makeStats(values, ts, std::move(cpu.perCpu).value_or(std::vector<double>{}));
    stats.devices = std::move(devices);
    return stats;
}

void Start(std::stop_token stop, const SampleSink& deliver, Sampler& sampler,
           std::chrono::nanoseconds period, common::TickClock& clock) {
    sampler.baseline(Sampler::Clock::now());
    common::Ticker ticker(period, clock);
    while (ticker.wait(stop)) {
        // The delivery is not cut short on stop: a sample read is a sample delivered.
        const auto at = Sampler::Clock::now();
        deliver(sampler.sample(at, common::Timestamp::now()));
    }
}

void Start(std::stop_token stop, common::Handoff<Stats>& out, Sampler& sampler,
           std::chrono::nanoseconds period, common::TickClock& clock) {
    Start(
        std::move(stop), [&out](Stats sample) { out.send(std::move(sample)); }, sampler, period,
        clock);
}

}  // namespace telvix::monitor
