/*
 * Formats single values for people and turns a sample into metric families for a scrape.
 * families() exposes a constant table in which each entry pairs a family's description with a
 * function; calling that function with a Stats and a FamilySamples pushes the family's samples
 * into the latter. The functions keep no state between calls and test optional readings before
 * use, so a missing reading adds nothing instead of a zero. Shares held as percentages leave here
 * as ratios from 0 to 1.
 */
#include "monitor/registry.h"

#include <array>
#include <charconv>

#include "common/number_format.h"
#include "common/units.h"
#include "monitor/stats.h"

namespace telvix::monitor {

// The switch has no default, so a compiler that checks enum switches can point out a Unit without
// a case. Such a unit would otherwise fall through to the last return and be printed as "s/s".
std::string readable(Unit unit, double value) {
    switch (unit) {
        case Unit::Percent:
            return common::formatFixed(value, 1) + "%";
        case Unit::BytesPerSecond:
            return common::readableBytes(value, common::Per::second);
        case Unit::Celsius:
            return common::readableCelsius(value);
        case Unit::Seconds:
            return common::formatFixed(value, 3) + " s";
        case Unit::Bytes:
            return common::readableBytes(value);
        case Unit::Watts:
            return common::formatFixed(value, 1) + " W";
        case Unit::Volts:
            return common::formatFixed(value, 3) + " V";
        case Unit::Amperes:
            return common::formatFixed(value, 3) + " A";
        case Unit::Rpm:
            return common::formatFixed(value, 0) + " RPM";
        case Unit::SecondsPerSecond:
            break;
    }
    return common::formatFixed(value, 3) + " s/s";
}

namespace {

void cpuBusy(const Stats& sample, FamilySamples& out) {
    // Bound by reference to the optional inside the sample, so a missing CPU value skips the add.
    // A stored 12.5 percent goes out as 0.125, without labels since it stands for the whole
    // machine.
    if (const auto& cpu = sample.values[Metric::Cpu]) {
        out.add({}, *cpu / 100);
    }
}

void coreBusy(const Stats& sample, FamilySamples& out) {
    // 24 characters hold any 64-bit index, which has at most 20 digits, so to_chars cannot run out
    // of room and its error code is not looked at.
    std::array<char, 24> cpu{};
    for (std::size_t i = 0; i < sample.PerCore.size(); ++i) {
        const auto end = std::to_chars(cpu.data(), cpu.data() + cpu.size(), i).ptr;
        // to_chars writes no terminating null, so the view is bounded by the end pointer. The view
        // points into the buffer that the next round overwrites: add() has to use or copy the
        // label before it returns. The third entry of PerCore, at 50, becomes cpu="2" with 0.5.
        out.add({{"cpu", std::string_view(cpu.data(), end)}}, sample.PerCore[i] / 100);
    }
}

// The member pointer is a template argument, so each field gets its own plain function that fits
// the table's function pointer. Device details and the memory part within them can be missing
// separately, and both are tested before the field is read.
template <std::uint64_t MemoryDetail::*Field>
void memory(const Stats& sample, FamilySamples& out) {
    if (sample.devices && sample.devices->memory) {
        // The field is a 64-bit integer and so picks the integer overload of add(), which keeps
        // byte counts above 2^53 exact where a double would round them.
        out.add({}, (*sample.devices->memory).*Field);
    }
}

template <std::uint64_t InterfaceActivity::*Field>
void interfaceBytes(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const InterfaceActivity& i : sample.devices->interfaces) {
            // The name is the sole label, so two entries with the same name would give two samples
            // that cannot be told apart. The value is passed on as an integer, without scaling.
            out.add({{"device", i.name}}, i.*Field);
        }
    }
}

template <std::uint64_t DiskActivity::*Field>
void diskBytes(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const DiskActivity& disk : sample.devices->disks) {
            out.add({{"device", disk.name}}, disk.*Field);
        }
    }
}

void temperatures(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const TemperatureReading& t : sample.devices->temperatures) {
            // Chip and label together identify the sensor, as one chip can have several.
            out.add({{"chip", t.chip}, {"label", t.label}}, t.celsius);
        }
    }
}

void pressureStalled(const Stats& sample, FamilySamples& out) {
    for (const PressureMetrics& pressure : kPressureMetrics) {
        // Takes the time stalled since boot, not the stall rate or the 10 s share, because the
        // family is a counter and has to accumulate. Metric::IoFullStalled, for example, goes out
        // as resource="io", kind="full". The lines are tested one by one, so a missing "full" does
        // not hide "some".
        if (const auto& seconds = sample.values[pressure.stalled]) {
            out.add({{"resource", pressure.resource}, {"kind", pressure.kind}}, *seconds);
        }
    }
}

// For battery fields served in the unit they are stored in. A battery without the value is skipped
// while the others still give theirs, so the number of samples can differ between battery
// families.
template <std::optional<double> BatteryReading::*Field>
void battery(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const BatteryReading& b : sample.devices->batteries) {
            if (const auto& value = b.*Field) {
                out.add({{"battery", b.name}}, *value);
            }
        }
    }
}

void batteryCharge(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const BatteryReading& b : sample.devices->batteries) {
            if (b.chargePct) {
                // Percent to ratio: 80 becomes 0.8. The scaling is why this family does not use
                // the battery template.
                out.add({{"battery", b.name}}, *b.chargePct / 100);
            }
        }
    }
}

void batteryHealth(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const BatteryReading& b : sample.devices->batteries) {
            if (b.healthPct) {
                out.add({{"battery", b.name}}, *b.healthPct / 100);
            }
        }
    }
}

// One sample per status, 1 for the battery's own, as a set of states is served.
void batteryStatus(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const BatteryReading& b : sample.devices->batteries) {
            // This list has to name every status: a battery in one that is left out would show 0
            // on all its samples. A discharging battery gives 0, 1, 0, 0, 0 in this order.
            for (const BatteryStatus status :
                 {BatteryStatus::Charging, BatteryStatus::Discharging, BatteryStatus::NotCharging,
                  BatteryStatus::Full, BatteryStatus::Unknown}) {
                out.add({{"battery", b.name}, {"status", statusName(status)}},
                        b.status == status ? 1.0 : 0.0);
            }
        }
    }
}

void gpuInfo(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const GpuReading& gpu : sample.devices->gpus) {
            // The value is a constant 1 and the information sits in the labels. The other GPU
            // families carry the id alone, so a query joins them to the name and driver through
            // "gpu".
            out.add({{"gpu", gpu.id}, {"name", gpu.name}, {"driver", gpu.driver}}, 1.0);
        }
    }
}

// Field is auto so that optional members of different types can share this template. Divisor
// rescales the value, and stays 1 for fields already in the unit served.
template <auto Field, int Divisor = 1>
void gpuValue(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const GpuReading& gpu : sample.devices->gpus) {
            if (const auto& value = gpu.*Field) {
                // The cast comes before the division, so an integer field is not truncated: 37
                // with Divisor 100 gives 0.37, not 0. It also selects the double overload of add()
                // whatever the field's type.
                out.add({{"gpu", gpu.id}}, static_cast<double>(*value) / Divisor);
            }
        }
    }
}

// Fans, voltages, powers and currents share one list, and each instantiation picks one kind from
// it, because a family can have just one unit.
template <SensorKind Kind>
void sensors(const Stats& sample, FamilySamples& out) {
    if (sample.devices) {
        for (const SensorReading& r : sample.devices->sensors) {
            if (r.kind == Kind) {
                out.add({{"chip", r.chip}, {"label", r.label}}, r.value);
            }
        }
    }
}

// The order here is the order of the scrape. A unit that is not empty has to be the ending of the
// name, as "bytes" is in "telvix_swap_used_bytes". The last field must be a plain function, since
// a function pointer cannot carry captured state; the templates above supply one per field or
// kind.
constexpr std::array kFamilies{
    FamilyDef{"telvix_cpu_busy_ratio", FamilyType::Gauge, "ratio",
              "Share of CPU time spent busy over the last sampling period, all CPUs.", cpuBusy},
    FamilyDef{"telvix_cpu_core_busy_ratio", FamilyType::Gauge, "ratio",
              "Share of time the CPU spent busy over the last sampling period.", coreBusy},
    FamilyDef{"telvix_memory_used_bytes", FamilyType::Gauge, "bytes",
              "Memory in use: total less free, buffers, cache and reclaimable slab.",
              memory<&MemoryDetail::memUsed>},
    FamilyDef{"telvix_memory_total_bytes", FamilyType::Gauge, "bytes", "Usable memory.",
              memory<&MemoryDetail::memTotal>},
    FamilyDef{"telvix_swap_used_bytes", FamilyType::Gauge, "bytes", "Swap space in use.",
              memory<&MemoryDetail::swapUsed>},
    FamilyDef{"telvix_swap_total_bytes", FamilyType::Gauge, "bytes", "Swap space.",
              memory<&MemoryDetail::swapTotal>},
    FamilyDef{"telvix_network_receive_bytes", FamilyType::Counter, "bytes",
              "Bytes received on the network interface.",
              interfaceBytes<&InterfaceActivity::received>},
    FamilyDef{"telvix_network_transmit_bytes", FamilyType::Counter, "bytes",
              "Bytes transmitted on the network interface.",
              interfaceBytes<&InterfaceActivity::sent>},
    FamilyDef{"telvix_disk_read_bytes", FamilyType::Counter, "bytes", "Bytes read from the disk.",
              diskBytes<&DiskActivity::readBytes>},
    FamilyDef{"telvix_disk_written_bytes", FamilyType::Counter, "bytes",
              "Bytes written to the disk.", diskBytes<&DiskActivity::writtenBytes>},
    FamilyDef{"telvix_temperature_celsius", FamilyType::Gauge, "celsius",
              "Temperature reported by a hardware sensor.", temperatures},
    FamilyDef{"telvix_pressure_stalled_seconds", FamilyType::Counter, "seconds",
              "Time in which some or all non-idle tasks stalled on the resource.", pressureStalled},
    FamilyDef{"telvix_battery_charge_ratio", FamilyType::Gauge, "ratio",
              "Charge of the battery against its full charge.", batteryCharge},
    FamilyDef{"telvix_battery_power_watts", FamilyType::Gauge, "watts",
              "Power the battery gives while discharging or takes while charging.",
              battery<&BatteryReading::powerW>},
    FamilyDef{"telvix_battery_time_to_empty_seconds", FamilyType::Gauge, "seconds",
              "Time until the discharging battery is empty, at its recent power.",
              battery<&BatteryReading::secondsToEmpty>},
    FamilyDef{"telvix_battery_time_to_full_seconds", FamilyType::Gauge, "seconds",
              "Time until the charging battery is full, at its recent power.",
              battery<&BatteryReading::secondsToFull>},
    FamilyDef{"telvix_battery_health_ratio", FamilyType::Gauge, "ratio",
              "Full charge of the battery against its design.", batteryHealth},
    FamilyDef{"telvix_battery_status", FamilyType::Gauge, "",
              "1 for the status the battery reports, 0 for the others.", batteryStatus},
    FamilyDef{"telvix_gpu_info", FamilyType::Gauge, "",
              "A GPU, by its id in the other GPU families, with its name and driver.", gpuInfo},
    FamilyDef{"telvix_gpu_busy_ratio", FamilyType::Gauge, "ratio",
              "Share of the time the GPU was busy, its busiest engine where it counts engines.",
              gpuValue<&GpuReading::busyPercent, 100>},
    FamilyDef{"telvix_gpu_memory_used_bytes", FamilyType::Gauge, "bytes", "GPU memory in use.",
              gpuValue<&GpuReading::memoryUsed>},
    FamilyDef{"telvix_gpu_memory_total_bytes", FamilyType::Gauge, "bytes", "GPU memory.",
              gpuValue<&GpuReading::memoryTotal>},
    FamilyDef{"telvix_gpu_temperature_celsius", FamilyType::Gauge, "celsius",
              "Temperature of the GPU.", gpuValue<&GpuReading::celsius>},
    FamilyDef{"telvix_gpu_power_watts", FamilyType::Gauge, "watts", "Power the GPU draws.",
              gpuValue<&GpuReading::watts>},
    FamilyDef{"telvix_fan_rpm", FamilyType::Gauge, "rpm",
              "Speed of a fan, as a hardware sensor reports it.", sensors<SensorKind::Fan>},
    FamilyDef{"telvix_voltage_volts", FamilyType::Gauge, "volts",
              "Voltage reported by a hardware sensor.", sensors<SensorKind::Voltage>},
    FamilyDef{"telvix_power_watts", FamilyType::Gauge, "watts",
              "Power reported by a hardware sensor.", sensors<SensorKind::Power>},
    FamilyDef{"telvix_current_amperes", FamilyType::Gauge, "amperes",
              "Current reported by a hardware sensor.", sensors<SensorKind::Current>},
};

}  // namespace

std::span<const FamilyDef> families() {
    // The span refers to a constant with static storage, so it stays valid for the whole run and
    // callers need not copy it.
    return kFamilies;
}

}  // namespace telvix::monitor
