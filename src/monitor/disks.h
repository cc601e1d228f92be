#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "monitor/counter_rates.h"
#include "monitor/kernel_file.h"

namespace telvix::monitor {

// Counters of one block device from /proc/diskstats, since boot.
struct DiskCounters {
    std::string name;               // kernel name, "sda", "nvme0n1", "cciss/c0d0"
    std::uint64_t sectorsRead = 0;  // 512-byte units whatever the device's sector size
    std::uint64_t sectorsWritten = 0;
    std::uint64_t ioTicksMs = 0;  // milliseconds during which the device had I/O in flight

    friend bool operator==(const DiskCounters&, const DiskCounters&) = default;
};

// Every well-formed line of /proc/diskstats; lines with another field count (partitions on
// kernels before 2.6.25) or a field that is not a number are left out. Fails when the text
// holds lines but none of them is well-formed.
std::expected<std::vector<DiskCounters>, common::Error> parseDiskstats(std::string_view text);

// A physical disk: a block device of /sys/block with a "device" link, so loop, ram, zram,
// device-mapper and md devices, which carry the bytes of other disks again, are left out.
struct Disk {
    DiskCounters counters;
    std::string model;  // device/model without its padding; empty when the driver has none
};

// Reads the physical disks under a /proc and a /sys root. What /sys says of a device is read
// when it first shows in /proc/diskstats, not on every reading. Used by one thread.
class DiskReader {
public:
    explicit DiskReader(std::filesystem::path procRoot = "/proc",
                        std::filesystem::path sysRoot = "/sys");

    std::expected<std::vector<Disk>, common::Error> read();

private:
    std::optional<std::string> lookUp(const std::string& name) const;

    KernelFile m_diskstats;
    const std::filesystem::path m_sysBlock;
    std::map<std::string, std::optional<std::string>, std::less<>> m_known;  // name -> model
};

// What one disk did between two readings.
struct DiskActivity {
    std::string name;
    std::string model;
    double readBps = 0;           // bytes per second
    double writeBps = 0;          // bytes per second
    double busyPercent = 0;       // share of the time with I/O in flight, 0..100
    std::uint64_t readBytes = 0;  // totals since boot
    std::uint64_t writtenBytes = 0;
};

// Activity of every disk of a reading against the previous reading. A failed reading gives no
// disks and keeps the baseline. Used by one thread.
class DiskRates {
public:
    std::vector<DiskActivity> update(const std::expected<std::vector<Disk>, common::Error>& disks,
                                     std::chrono::steady_clock::time_point at);

private:
    CounterRates<3> m_rates;
};

// A DiskReader and its DiskRates: what each disk did since the previous sample. Used by one
// thread.
class DiskSampler {
public:
    explicit DiskSampler(std::filesystem::path procRoot = "/proc",
                         std::filesystem::path sysRoot = "/sys");

    std::vector<DiskActivity> sample(std::chrono::steady_clock::time_point at);

private:
    DiskReader m_reader;
    DiskRates m_rates;
};

}  // namespace telvix::monitor
