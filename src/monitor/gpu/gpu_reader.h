#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/gpu/drm_cards.h"
#include "monitor/gpu/engine_busy.h"
#include "monitor/gpu/nvml.h"
#include "monitor/metric_reader.h"

namespace telvix::monitor {

// Where the GPU readings come from beside the roots; tests give stand-ins.
struct GpuSources {
    std::string nvmlLibrary = Nvml::kLibrary;
    CounterOpener openCounter = perfEventOpener();
};

// Whether the machine under the roots has a GPU read here: a card of the kernel's drivers, or
// one NVIDIA's driver lists in /proc/driver/nvidia/gpus. Only lists folders, so any thread.
bool gpusPresent(const Roots& roots);

// Every GPU of the machine: the kernel's amdgpu, i915 and xe cards under the /sys root and
// NVIDIA's through NVML. Each sample gets their table and the figures of the history: the
// busiest GPU's share, the memory in use and the power of all of them, the hottest one's
// temperature. The GPUs are found once, when the reader is made. Used by the sampler's thread.
class GpuReader final : public MetricReader {
public:
    explicit GpuReader(const Roots& roots, const GpuSources& sources = {});

    bool foundAny() const { return !m_cards.empty() || (m_nvml && m_nvml->count() > 0); }
    void baseline(Clock::time_point at) override;
    void read(MetricValues& values, Devices& devices, Clock::time_point at) override;

private:
    struct Card {
        DrmCardReader reader;
        std::string name;
        std::optional<EngineBusy> engines;  // i915's and xe's busy time
    };

    GpuList readAll(Clock::time_point at);

    std::vector<Card> m_cards;
    std::unique_ptr<Nvml> m_nvml;
};

}  // namespace telvix::monitor
