// One disk sample, one file-system refresh and one sensor refresh, each beside the bare reads
// of the same files, on this machine's /proc and /sys.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/disks.h"
#include "monitor/file_systems.h"
#include "monitor/kernel_file.h"
#include "sensors/libsensors_source.h"
#include "sensors/shared_source.h"

namespace telvix {
namespace {

void BM_DiskSample(benchmark::State& state) {
    monitor::DiskReader reader;
    monitor::DiskRates rates;
    for (auto _ : state) {
        benchmark::DoNotOptimize(rates.update(reader.read(), std::chrono::steady_clock::now()));
    }
}
BENCHMARK(BM_DiskSample);

void BM_DiskstatsBareRead(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor::readKernelFile("/proc/diskstats"));
    }
}
BENCHMARK(BM_DiskstatsBareRead);

void BM_FileSystemRefresh(benchmark::State& state) {
    monitor::FsUsageProbe probe;
    for (auto _ : state) {
        const auto mounts = monitor::readRealFileSystems();
        benchmark::DoNotOptimize(probe.probe(mounts.value_or(std::vector<monitor::MountEntry>{})));
    }
}
BENCHMARK(BM_FileSystemRefresh)->UseRealTime();

// The same mountinfo read and statvfs calls on the calling thread, without parsing.
void BM_FileSystemBareReads(benchmark::State& state) {
    const auto mounts = monitor::readRealFileSystems().value_or(std::vector<monitor::MountEntry>{});
    state.counters["mounts"] = static_cast<double>(mounts.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(monitor::readKernelFile("/proc/self/mountinfo"));
        for (const auto& mount : mounts) {
            struct statvfs s {};
            benchmark::DoNotOptimize(::statvfs(mount.mountPoint.c_str(), &s));
        }
    }
}
BENCHMARK(BM_FileSystemBareReads)->UseRealTime();

// A machine without sensors reads nothing, which measures nothing: there (as root) the
// benchmark shows the test fixture's three chips at /sys/class/hwmon in a private mount
// namespace of its own.
std::filesystem::path hwmonFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path real = "/sys/class/hwmon";
        std::error_code error;
        if (std::filesystem::exists(real, error) && !std::filesystem::is_empty(real, error)) {
            return real;
        }
        const auto fixture = std::filesystem::path(TELVIX_FIXTURES) / "sensors/hwmon";
        if (::unshare(CLONE_NEWNS) == 0 &&
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
            ::mount("none", "/sys/class", "tmpfs", 0, nullptr) == 0 &&
            ::mkdir("/sys/class/hwmon", 0755) == 0 &&
            ::mount(fixture.c_str(), "/sys/class/hwmon", nullptr, MS_BIND, nullptr) == 0) {
            return real;
        }
        return std::filesystem::path{};
    }();
    return folder;
}

void BM_SensorRefresh(benchmark::State& state) {
    if (hwmonFolder().empty()) {
        state.SkipWithError("no sensors and no private mount namespace for the fixture");
        return;
    }
    auto source = sensors::LibsensorsSource::open();
    if (!source) {
        state.SkipWithError(source.error().message.c_str());
        return;
    }
    std::size_t count = 0;
    for (auto _ : state) {
        const auto readings = (*source)->read();
        count = readings ? readings->size() : 0;
        benchmark::DoNotOptimize(readings);
    }
    state.counters["inputs"] = static_cast<double>(count);
}
BENCHMARK(BM_SensorRefresh);

// What a monitoring session pays once for the history's temperatures: the shared source opened
// by its first user and closed by its last (libsensors' init and clean-up).
void BM_SharedSensorOpenClose(benchmark::State& state) {
    if (hwmonFolder().empty()) {
        state.SkipWithError("no sensors and no private mount namespace for the fixture");
        return;
    }
    for (auto _ : state) {
        auto source = sensors::SharedSource::system().acquire();
        if (!source) {
            state.SkipWithError(source.error().message.c_str());
            return;
        }
        benchmark::DoNotOptimize(source);
    }
}
BENCHMARK(BM_SharedSensorOpenClose);

// Every temp*_input, _max and _crit file of every chip, read and left unparsed.
void BM_SensorBareReads(benchmark::State& state) {
    if (hwmonFolder().empty()) {
        state.SkipWithError("no sensors and no private mount namespace for the fixture");
        return;
    }
    std::vector<std::filesystem::path> files;
    for (const auto& chip : std::filesystem::directory_iterator(hwmonFolder())) {
        for (const auto& file : std::filesystem::directory_iterator(chip.path())) {
            const auto name = file.path().filename().string();
            if (name.starts_with("temp") &&
                (name.ends_with("_input") || name.ends_with("_max") || name.ends_with("_crit"))) {
                files.push_back(file.path());
            }
        }
    }
    state.counters["files"] = static_cast<double>(files.size());
    for (auto _ : state) {
        for (const auto& file : files) {
            benchmark::DoNotOptimize(monitor::readKernelFile(file));
        }
    }
}
BENCHMARK(BM_SensorBareReads);

}  // namespace
}  // namespace telvix
