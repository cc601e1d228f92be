/*
 * Checks the text a scrape gets for a set of readings, in the plain text format and in
 * OpenMetrics, and how an Accept header chooses between the two. The cases with devices fill a
 * monitor::Devices, wrap it with sampleOf and look at what expose returns, in full where the whole
 * layout matters and otherwise by searching for a passage. A missing value leaves out its sample,
 * and a family without samples leaves out its header lines as well. Several cases end with a
 * default Readings, as the machine that lacks the feature.
 */
#include "metrics/exposition.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "monitor/batteries.h"

namespace telvix::metrics {
namespace {

// Sets the two byte counters that the exposition prints; the other fields keep their defaults.
monitor::InterfaceActivity interface(const char* name, std::uint64_t received, std::uint64_t sent) {
    monitor::InterfaceActivity i;
    i.name = name;
    i.received = received;
    i.sent = sent;
    return i;
}

// A sample of the given tables, the CPU share in percent.
Readings sampleOf(std::optional<double> cpu, std::vector<double> perCore,
                  const monitor::Devices& devices) {
    // The share of the whole CPU and those of the cores are percentages here and ratios in the
    // output: 25 is printed as 0.25.
    monitor::MetricValues values;
    values[monitor::Metric::Cpu] = cpu;
    Readings r = monitor::makeStats(values, {}, std::move(perCore));
    // A copy, so the caller's devices need not outlive the readings.
    r.devices = std::make_shared<const monitor::Devices>(devices);
    return r;
}

Readings smallMachine() {
    // The expected output of the text format test is written against these numbers, so the two
    // have to change together.
    monitor::Devices devices;
    // Swap use of 0 is a reading and must be printed as 0; leaving it out is for values that are
    // missing.
    devices.memory = monitor::MemoryDetail{
        .memTotal = 17179869184, .memUsed = 1073741824, .swapTotal = 2147483648, .swapUsed = 0};
    // The count of eth0 is the largest a 64-bit counter holds. Passed through a double it would be
    // rounded to 18446744073709551616, so it shows that counters are printed as integers.
    devices.interfaces = {interface("lo", 3267, 3267),
                          interface("eth0", 18446744073709551615u, 12)};
    monitor::DiskActivity disk;
    disk.name = "nvme0n1";
    disk.readBytes = 512;
    disk.writtenBytes = 4096;
    devices.disks = {disk};
    devices.temperatures = {{"coretemp-isa-0000", "Package id 0", 41.5, true}};
    return sampleOf(25, {50, 0}, devices);
}

std::string expose(const Readings& readings, Format format) {
    // appendExposition adds to the string it is given, so the result is the bare exposition just
    // because this one starts empty.
    std::string out;
    appendExposition(out, readings, format);
    return out;
}

TEST(Exposition, TextFormatGivesEachMetricHelpTypeAndSamplesInOrder) {
    // Comparing the whole output fixes the order of the families, HELP before TYPE, and the line
    // feed at the end. The raw string has to begin right after its opening parenthesis, as a line
    // break there would become part of the expected text. Families for which this machine has no
    // data, such as batteries and GPUs, must not leave even a header.
    EXPECT_EQ(
        expose(smallMachine(), Format::Text),
        R"(# HELP telvix_cpu_busy_ratio Share of CPU time spent busy over the last sampling period, all CPUs.
# TYPE telvix_cpu_busy_ratio gauge
telvix_cpu_busy_ratio 0.25
# HELP telvix_cpu_core_busy_ratio Share of time the CPU spent busy over the last sampling period.
# TYPE telvix_cpu_core_busy_ratio gauge
telvix_cpu_core_busy_ratio{cpu="0"} 0.5
telvix_cpu_core_busy_ratio{cpu="1"} 0
# HELP telvix_memory_used_bytes Memory in use: total less free, buffers, cache and reclaimable slab.
# TYPE telvix_memory_used_bytes gauge
telvix_memory_used_bytes 1073741824
# HELP telvix_memory_total_bytes Usable memory.
# TYPE telvix_memory_total_bytes gauge
telvix_memory_total_bytes 17179869184
# HELP telvix_swap_used_bytes Swap space in use.
# TYPE telvix_swap_used_bytes gauge
telvix_swap_used_bytes 0
# HELP telvix_swap_total_bytes Swap space.
# TYPE telvix_swap_total_bytes gauge
telvix_swap_total_bytes 2147483648
# HELP telvix_network_receive_bytes_total Bytes received on the network interface.
# TYPE telvix_network_receive_bytes_total counter
telvix_network_receive_bytes_total{device="lo"} 3267
telvix_network_receive_bytes_total{device="eth0"} 18446744073709551615
# HELP telvix_network_transmit_bytes_total Bytes transmitted on the network interface.
# TYPE telvix_network_transmit_bytes_total counter
telvix_network_transmit_bytes_total{device="lo"} 3267
telvix_network_transmit_bytes_total{device="eth0"} 12
# HELP telvix_disk_read_bytes_total Bytes read from the disk.
# TYPE telvix_disk_read_bytes_total counter
telvix_disk_read_bytes_total{device="nvme0n1"} 512
# HELP telvix_disk_written_bytes_total Bytes written to the disk.
# TYPE telvix_disk_written_bytes_total counter
telvix_disk_written_bytes_total{device="nvme0n1"} 4096
# HELP telvix_temperature_celsius Temperature reported by a hardware sensor.
# TYPE telvix_temperature_celsius gauge
telvix_temperature_celsius{chip="coretemp-isa-0000",label="Package id 0"} 41.5
# HELP telvix_build_info Version of the running Telvix.
# TYPE telvix_build_info gauge
telvix_build_info{version="2.1.3"} 1
)");
}

TEST(Exposition, OpenMetricsNamesFamiliesWithoutSuffixesAddsUnitsAndEnds) {
    monitor::Devices devices;
    devices.interfaces = {interface("eth0", 7, 9)};
    // Unlike the text format, TYPE comes first and HELP last, with a UNIT line between them where
    // the family has a unit, and an EOF line ends the output. The counter families drop _total and
    // the info family drops _info from their names, while the sample lines keep the suffix. The
    // list of cores is empty, so there is no family for them.
    EXPECT_EQ(expose(sampleOf(100, {}, devices), Format::OpenMetrics),
              R"(# TYPE telvix_cpu_busy_ratio gauge
# UNIT telvix_cpu_busy_ratio ratio
# HELP telvix_cpu_busy_ratio Share of CPU time spent busy over the last sampling period, all CPUs.
telvix_cpu_busy_ratio 1
# TYPE telvix_network_receive_bytes counter
# UNIT telvix_network_receive_bytes bytes
# HELP telvix_network_receive_bytes Bytes received on the network interface.
telvix_network_receive_bytes_total{device="eth0"} 7
# TYPE telvix_network_transmit_bytes counter
# UNIT telvix_network_transmit_bytes bytes
# HELP telvix_network_transmit_bytes Bytes transmitted on the network interface.
telvix_network_transmit_bytes_total{device="eth0"} 9
# TYPE telvix_build info
# HELP telvix_build Version of the running Telvix.
telvix_build_info{version="2.1.3"} 1
# EOF
)");
}

TEST(Exposition, FailedReadingsAreLeftOutNotShownAsZero) {
    // The build info does not depend on the readings, so it is what remains when nothing could be
    // read.
    const std::string text = expose(Readings{}, Format::Text);
    EXPECT_EQ(text,
              "# HELP telvix_build_info Version of the running Telvix.\n"
              "# TYPE telvix_build_info gauge\n"
              "telvix_build_info{version=\"2.1.3\"} 1\n");
}

TEST(Exposition, GaugeValuesUseTheShortestFormAndTheFormatsSpecialValues) {
    struct Case {
        double value;
        const char* expected;
    };
    // Finite values take the shortest digits that read back as the same double, which for one
    // third means sixteen of them. Negative zero loses its sign, and exponents are not padded to
    // two digits. NaN and the infinities are values that were given, so they are printed, where an
    // empty optional would be left out.
    const Case cases[] = {
        {0.1, "0.1"},
        {1.0 / 3, "0.3333333333333333"},
        {-0.0, "0"},
        {-12.5, "-12.5"},
        {1e-7, "1e-7"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "+Inf"},
        {-std::numeric_limits<double>::infinity(), "-Inf"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        monitor::Devices devices;
        devices.temperatures = {{"c", "l", c.value, false}};
        const std::string text = expose(sampleOf(std::nullopt, {}, devices), Format::Text);
        // The line feeds at both ends make this match a whole line; without the last one, 0.1
        // would also be found in 0.12. The first is there to match because header lines come
        // before the sample.
        EXPECT_NE(text.find(std::string("\ntelvix_temperature_celsius{chip=\"c\",label=\"l\"} ") +
                            c.expected + "\n"),
                  std::string::npos)
            << text;
    }
}

TEST(LabelValue, EscapesBackslashQuoteAndLineFeedAndRepairsUtf8) {
    struct Case {
        const char* name;
        std::string value;
        std::string expected;
    };
    // Broken UTF-8 is replaced by U+FFFD, the bytes EF BF BD, once for each bad byte: the cut-off
    // pair E2 82 gives two. When adding cases, note that a hex escape in a literal runs on while
    // hex digits follow. The z after \x80 ends it, but a letter from a to f would be taken into
    // it.
    const Case cases[] = {
        {"plain", "eth0", "eth0"},
        {"backslash", R"(C:\temp)", R"(C:\\temp)"},
        {"quote", R"(a"b)", R"(a\"b)"},
        {"line feed", "a\nb", R"(a\nb)"},
        {"tab and carriage return stay", "a\tb\rc", "a\tb\rc"},
        {"valid UTF-8 stays", "Kühler €", "Kühler €"},
        {"stray continuation byte", "a\x80z", "a\xEF\xBF\xBDz"},
        {"truncated sequence at the end", "a\xE2\x82", "a\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"escapes next to bad bytes", "\\\xFF\"", "\\\\\xEF\xBF\xBD\\\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        // Appends the value without the quotes around it, which is why the expected strings have
        // none.
        appendLabelValue(out, c.value);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(Exposition, PressureIsTheStalledTimeOfEachResourceAndKind) {
    monitor::MetricValues values;
    // Two of the stall metrics are set, and the others must not turn up as 0.
    values[monitor::Metric::CpuSomeStalled] = 1.034572;
    values[monitor::Metric::IoFullStalled] = 8;
    const std::string text = expose(monitor::makeStats(values, {}), Format::Text);
    // The passage runs on into the header of the next family, so one more sample under this one
    // would break the match. The seconds are printed as given, without scaling.
    EXPECT_NE(text.find("# HELP telvix_pressure_stalled_seconds_total Time in which some or all "
                        "non-idle tasks stalled on the resource.\n"
                        "# TYPE telvix_pressure_stalled_seconds_total counter\n"
                        "telvix_pressure_stalled_seconds_total{resource=\"cpu\",kind=\"some\"} "
                        "1.034572\n"
                        "telvix_pressure_stalled_seconds_total{resource=\"io\",kind=\"full\"} 8\n"
                        "# HELP telvix_build_info"),
              std::string::npos)
        << text;
    // A kernel without the files: no family at all.
    EXPECT_EQ(expose(Readings{}, Format::Text).find("pressure"), std::string::npos);
}

// Read from the discharging fixture, as a scrape of a laptop shows it.
TEST(Exposition, EachBatteryIsItsChargePowerTimeHealthAndStatus) {
    monitor::BatteryReader reader(std::filesystem::path(TELVIX_FIXTURES) /
                                  "power_supply/discharging");
    monitor::MetricValues values;
    monitor::Devices devices;
    // The reader is handed both values and devices, but just devices goes into the sample below,
    // so the battery families are built from that table.
    reader.read(values, devices, monitor::MetricReader::Clock::now());
    const std::string text = expose(sampleOf(std::nullopt, {}, devices), Format::OpenMetrics);
    EXPECT_NE(text.find("# TYPE telvix_battery_charge_ratio gauge\n"
                        "# UNIT telvix_battery_charge_ratio ratio\n"
                        "# HELP telvix_battery_charge_ratio Charge of the battery against its full "
                        "charge.\n"
                        "telvix_battery_charge_ratio{battery=\"BAT0\"} 0.81\n"
                        "# TYPE telvix_battery_power_watts gauge\n"
                        "# UNIT telvix_battery_power_watts watts\n"),
              std::string::npos)
        << text;
    // The numbers agree with each other: 16200 s are 4.5 hours, which at 9 W take 40.5 Wh, and
    // 40.5 Wh at a charge of 0.81 mean 50 Wh when full. The status has a line for each state
    // shown, with 1 on the current one and 0 on the others.
    for (const char* sample : {
             "\ntelvix_battery_power_watts{battery=\"BAT0\"} 9\n",
             "\ntelvix_battery_time_to_empty_seconds{battery=\"BAT0\"} 16200\n",
             "\ntelvix_battery_health_ratio{battery=\"BAT0\"} 0.8771929824561403\n",
             "\ntelvix_battery_status{battery=\"BAT0\",status=\"charging\"} 0\n"
             "telvix_battery_status{battery=\"BAT0\",status=\"discharging\"} 1\n"
             "telvix_battery_status{battery=\"BAT0\",status=\"not charging\"} 0\n",
         }) {
        EXPECT_NE(text.find(sample), std::string::npos) << sample;
    }
    // Discharging: no time to full; a machine on mains has no battery family at all.
    EXPECT_EQ(text.find("telvix_battery_time_to_full_seconds{"), std::string::npos);
    EXPECT_EQ(expose(Readings{}, Format::Text).find("battery"), std::string::npos);
}

TEST(Exposition, EachGpuByItsIdWithTheValuesItReports) {
    monitor::Devices devices;
    monitor::GpuReading amd{.id = "card0", .name = "Navi 21", .driver = "amdgpu"};
    amd.busyPercent = 37;
    amd.memoryUsed = 2147483648;
    amd.memoryTotal = 17163091968;
    amd.celsius = 52;
    amd.watts = 35.5;
    // This GPU has no values, just a reason why its load is unknown. It still gets its info line,
    // but no samples in the families of values.
    monitor::GpuReading intel{.id = "card1", .name = "Alder Lake-P GT2", .driver = "i915"};
    intel.busyUnavailable = "not available: perf_event_paranoid is 2";
    devices.gpus = {amd, intel};
    const std::string text = expose(sampleOf(std::nullopt, {}, devices), Format::Text);
    // One unbroken passage from the info family to the power family, so it fixes their order too,
    // and shows that card1 is absent from the families in between. The load of 37 percent becomes
    // the ratio 0.37.
    EXPECT_NE(
        text.find("# TYPE telvix_gpu_info gauge\n"
                  "telvix_gpu_info{gpu=\"card0\",name=\"Navi 21\",driver=\"amdgpu\"} 1\n"
                  "telvix_gpu_info{gpu=\"card1\",name=\"Alder Lake-P GT2\",driver=\"i915\"} 1\n"
                  "# HELP telvix_gpu_busy_ratio Share of the time the GPU was busy, its "
                  "busiest engine where it counts engines.\n"
                  "# TYPE telvix_gpu_busy_ratio gauge\n"
                  "telvix_gpu_busy_ratio{gpu=\"card0\"} 0.37\n"
                  "# HELP telvix_gpu_memory_used_bytes GPU memory in use.\n"
                  "# TYPE telvix_gpu_memory_used_bytes gauge\n"
                  "telvix_gpu_memory_used_bytes{gpu=\"card0\"} 2147483648\n"
                  "# HELP telvix_gpu_memory_total_bytes GPU memory.\n"
                  "# TYPE telvix_gpu_memory_total_bytes gauge\n"
                  "telvix_gpu_memory_total_bytes{gpu=\"card0\"} 17163091968\n"
                  "# HELP telvix_gpu_temperature_celsius Temperature of the GPU.\n"
                  "# TYPE telvix_gpu_temperature_celsius gauge\n"
                  "telvix_gpu_temperature_celsius{gpu=\"card0\"} 52\n"
                  "# HELP telvix_gpu_power_watts Power the GPU draws.\n"
                  "# TYPE telvix_gpu_power_watts gauge\n"
                  "telvix_gpu_power_watts{gpu=\"card0\"} 35.5\n"),
        std::string::npos)
        << text;
    EXPECT_EQ(expose(Readings{}, Format::Text).find("gpu"), std::string::npos);
}

TEST(Exposition, FansVoltagesPowerAndCurrentAreFamiliesOfTheirUnits) {
    using monitor::SensorKind;
    monitor::Devices devices;
    // Vcore stands between the two fans in this table, yet both fans must come out together under
    // one header, because the samples of a family have to form one group. The table's order is
    // kept within the family.
    devices.sensors = {{"nct6798-isa-0290", "CPU fan", SensorKind::Fan, 870},
                       {"nct6798-isa-0290", "Vcore", SensorKind::Voltage, 1.024},
                       {"nct6798-isa-0290", "fan2", SensorKind::Fan, 1200},
                       {"amdgpu-pci-0300", "PPT", SensorKind::Power, 35.5},
                       {"amdgpu-pci-0300", "curr1", SensorKind::Current, 1.5}};
    const std::string text = expose(sampleOf(std::nullopt, {}, devices), Format::Text);
    // Each passage is searched for separately, so the order of these families among themselves is
    // not checked.
    for (const char* family : {
             "# HELP telvix_fan_rpm Speed of a fan, as a hardware sensor reports it.\n"
             "# TYPE telvix_fan_rpm gauge\n"
             "telvix_fan_rpm{chip=\"nct6798-isa-0290\",label=\"CPU fan\"} 870\n"
             "telvix_fan_rpm{chip=\"nct6798-isa-0290\",label=\"fan2\"} 1200\n",
             "telvix_voltage_volts{chip=\"nct6798-isa-0290\",label=\"Vcore\"} 1.024\n",
             "telvix_power_watts{chip=\"amdgpu-pci-0300\",label=\"PPT\"} 35.5\n",
             "telvix_current_amperes{chip=\"amdgpu-pci-0300\",label=\"curr1\"} 1.5\n",
         }) {
        EXPECT_NE(text.find(family), std::string::npos) << family << text;
    }
    EXPECT_EQ(expose(Readings{}, Format::Text).find("telvix_fan"), std::string::npos);
}

TEST(Exposition, LabelValuesFromDevicesAreEscapedInSamples) {
    monitor::Devices devices;
    // The chip name holds a backslash followed by a t, not a tab, and the label holds two quotes
    // and a line feed.
    devices.temperatures = {{"acpi\\tz", "Zone \"1\"\n", 30, false}};
    // Shows that device names go through the escaping on their way into a sample. The line feed
    // comes out as a backslash and an n, as a real one would cut the sample in two.
    EXPECT_NE(expose(sampleOf(std::nullopt, {}, devices), Format::OpenMetrics)
                  .find("telvix_temperature_celsius{chip=\"acpi\\\\tz\",label=\"Zone "
                        "\\\"1\\\"\\n\"} 30\n"),
              std::string::npos);
}

TEST(NegotiateFormat, ChoosesOpenMetricsOnlyWhenWeightedAboveText) {
    struct Case {
        const char* accept;
        Format expected;
    };
    const Case cases[] = {
        {"", Format::Text},
        {"*/*", Format::Text},
        {"text/plain", Format::Text},
        // What Prometheus 2.x sends.
        {"application/openmetrics-text;version=1.0.0,application/openmetrics-text;"
         "version=0.0.1;q=0.75,text/plain;version=0.0.4;q=0.5,*/*;q=0.1",
         Format::OpenMetrics},
        {"application/openmetrics-text", Format::OpenMetrics},
        {"Application/OpenMetrics-Text; version=1.0.0", Format::OpenMetrics},
        {"text/plain;q=0.9, application/openmetrics-text;q=0.5", Format::Text},
        {"application/openmetrics-text;q=0.5, text/plain;q=0.5", Format::Text},
        {"application/openmetrics-text;q=0", Format::Text},
        {"application/openmetrics-text;q=0.8, */*;q=0.9", Format::Text},
        // text/plain is more specific than */*, so its weight counts.
        {"*/*;q=1, text/plain;q=0.2, application/openmetrics-text;q=0.5", Format::OpenMetrics},
        {"application/openmetrics-text;q=banana", Format::Text},
        {"application/openmetrics-text;q=2", Format::Text},
        {",,;", Format::Text},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.accept);
        // The media type is matched without regard to case, and a header of empty items falls back
        // to text like an empty header.
        EXPECT_EQ(negotiateFormat(c.accept), c.expected);
    }
}

}  // namespace
}  // namespace telvix::metrics
