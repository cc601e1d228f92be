/*
 * Joins the kernel's cards and NVML's GPUs into one table per sample and folds it into the
 * history's figures. The constructor settles the cards and their names; readAll fills a row for
 * each card, then appends NVML's, and read derives the figures from those rows. baseline makes the
 * same pass and drops the rows, because energy and engine counters need an earlier reading to give
 * a rate.
 */
#include "monitor/gpu/gpu_reader.h"

#include <algorithm>
#include <array>
#include <utility>

#include "monitor/gpu/pci_ids.h"
#include "monitor/stats.h"

namespace telvix::monitor {

bool gpusPresent(const Roots& roots) {
    std::error_code error;
    // The iterator equals the end one when the folder is missing or empty, so a difference means
    // at least one entry.
    return !findDrmCards(roots.sys).empty() ||
           std::filesystem::directory_iterator(roots.proc / "driver" / "nvidia" / "gpus", error) !=
               std::filesystem::directory_iterator();
}

GpuReader::GpuReader(const Roots& roots, const GpuSources& sources)
    : m_nvml(Nvml::load(sources.nvmlLibrary)) {
    const std::array pciIds{roots.share / "misc" / "pci.ids", roots.share / "hwdata" / "pci.ids"};
    for (DrmCard& card : findDrmCards(roots.sys)) {
        std::string name = gpuName(pciIds, card.vendor, card.deviceId);
        std::optional<EngineBusy> engines;
        if (card.driver != "amdgpu") {
            engines.emplace(card, roots.sys, roots.proc, sources.openCounter);
        }
        // The card is moved from here, so its name and engine counters have to be made before this
        // line.
        m_cards.push_back({DrmCardReader(std::move(card)), std::move(name), std::move(engines)});
    }
}

void GpuReader::baseline(Clock::time_point at) {
    static_cast<void>(readAll(at));
}

GpuList GpuReader::readAll(Clock::time_point at) {
    GpuList gpus;
    for (Card& card : m_cards) {
        GpuReading& reading = gpus.emplace_back();
        reading.id = card.reader.card().id;
        reading.name = card.name;
        reading.driver = card.reader.card().driver;
        reading.pciAddress = card.reader.card().pciAddress;
        card.reader.read(reading, at);
        if (card.engines) {
            reading.busyPercent = card.engines->percent(at);
            reading.busyUnavailable = card.engines->unavailable();
        }
    }
    if (m_nvml) {
        for (GpuReading& reading : m_nvml->read()) {
            gpus.push_back(std::move(reading));
        }
    }
    return gpus;
}

void GpuReader::read(MetricValues& values, Devices& devices, Clock::time_point at) {
    devices.gpus = readAll(at);
    // Starting from the value itself and not from 0 keeps a lone reading of -5 degrees at -5.
    const auto largest = [](std::optional<double>& into, const std::optional<double>& value) {
        if (value) {
            into = std::max(into.value_or(*value), *value);
        }
    };
    const auto add = [](std::optional<double>& into, const auto& value) {
        if (value) {
            into = into.value_or(0) + static_cast<double>(*value);
        }
    };
    for (const GpuReading& gpu : devices.gpus) {
        largest(values[Metric::GpuBusy], gpu.busyPercent);
        largest(values[Metric::GpuTemperature], gpu.celsius);
        add(values[Metric::GpuMemory], gpu.memoryUsed);
        add(values[Metric::GpuPower], gpu.watts);
    }
}

}  // namespace telvix::monitor
