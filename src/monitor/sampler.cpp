#include "monitor/sampler.h"

#include <utility>

#include "common/ticker.h"
#include "monitor/sampling.h"

namespace telvix::monitor {

void Start(std::stop_token stop, common::Handoff<Stats>& out, ProcReader& reader,
           std::chrono::nanoseconds period, common::TickClock& clock) {
    NetRates rates;
    DiskSampler disks(reader.root());
    takeBaseline(reader, rates, disks);
    common::Ticker ticker(period, clock);
    while (ticker.wait(stop)) {
        // The hand-over is not cut short on stop: a sample read is a sample delivered.
        out.send(sampleOnce(reader, rates, disks));
    }
}

void Start(std::stop_token stop, common::Handoff<Stats>& out) {
    Start(std::move(stop), out, systemReader());
}

}  // namespace telvix::monitor
