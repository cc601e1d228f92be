#include "history/sample_row.h"

namespace telvix::history {

SampleRow sampleRowOf(const monitor::Stats& sample) {
    SampleRow row{.TS = sample.TS, .values = {}};
    row[Value::Cpu] = sample.CPU;
    row[Value::Ram] = sample.RAM;
    row[Value::NetUp] = sample.NetUpBps;
    row[Value::NetDown] = sample.NetDownBps;
    row[Value::DiskRead] = sample.DiskReadBps;
    row[Value::DiskWrite] = sample.DiskWriteBps;
    return row;
}

}  // namespace telvix::history
