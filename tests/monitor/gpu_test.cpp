/*
 * Tests the GPU monitoring against a fixture machine, a folder with proc, sys and share trees that
 * the readers take in place of the real ones. A GpuReader gets those roots and a GpuSources, which
 * pairs an NVML library path with a function that opens performance counters, so each test decides
 * what hardware answers. Damage is done to a temporary copy, counters are replaced by prefilled
 * pipes, and NVML by a stub library configured through an exported function. Time is passed in as
 * an argument, so rates over 500 ms are tested without waiting. Shares and energy-based power need
 * an earlier reading or a baseline before they give a value.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "monitor/gpu/engine_busy.h"
#include "monitor/gpu/gpu_memory.h"
#include "monitor/gpu/gpu_reader.h"
#include "monitor/gpu/nvml.h"
#include "monitor/gpu/pci_ids.h"
#include "monitor/stats.h"

namespace telvix::monitor {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kMachine = fs::path(TELVIX_FIXTURES) / "gpu" / "machine";

// The values follow the order of the members of Roots: proc, sys, share. All three hang below one
// folder, so a test can swap the whole machine by passing another root.
Roots machineRoots(const fs::path& root = kMachine) {
    return {root / "proc", root / "sys", root / "share"};
}

// A copy of the fixture machine that a test may damage.
class MachineCopy {
public:
    // mkdtemp replaces the X's in place, so the name has to be a writable array and not a string
    // literal. Links are copied as links, so one that points at a device the test host lacks is no
    // obstacle.
    MachineCopy() {
        char name[] = "/tmp/telvix-gpu-XXXXXX";
        m_root = ::mkdtemp(name);
        fs::copy(kMachine, m_root, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    // remove_all deletes links themselves and does not follow them, so nothing outside the copy is
    // touched.
    ~MachineCopy() { fs::remove_all(m_root); }
    const fs::path& root() const { return m_root; }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before a reader opens it. Existing contents are replaced. The path must be relative: an
    // absolute one would take the place of m_root when joined to it.
    void write(const fs::path& file, const std::string& text) const {
        std::ofstream(m_root / file) << text;
    }
    // Takes a single file or a whole folder; a path that is not there is no error.
    void remove(const fs::path& file) const { fs::remove_all(m_root / file); }

private:
    fs::path m_root;
};

// Kept relative so that it can be joined to the root of any MachineCopy.
const fs::path kAmdDevice = "sys/devices/pci0000:00/0000:03:00.0";

// The error is captured by value, so the opener stays usable after this call returns. It ignores
// which counter is asked for and fails each time with the same errno value.
CounterOpener refusing(int error) {
    return [error](std::uint32_t, std::uint64_t, int) -> std::expected<common::UniqueFd, int> {
        return std::unexpected(error);
    };
}

// Nvml::load gives null for this path, so an NVIDIA GPU in the host that runs the tests cannot add
// itself to the expected list.
GpuSources withoutNvml(CounterOpener opener = refusing(EACCES)) {
    return {"/nonexistent/libnvidia-ml.so.1", std::move(opener)};
}

// What one read fills in: the machine-wide figures and the list of single devices they are drawn
// from.
struct Sample {
    MetricValues values;
    Devices devices;
};

// The baseline must come first, as readings that are differences need a starting point. The second
// time is computed, not waited for, so the elapsed time is exactly 500 ms.
Sample readTwice(GpuReader& reader) {
    const auto t0 = MetricReader::Clock::now();
    reader.baseline(t0);
    Sample sample;
    reader.read(sample.values, sample.devices, t0 + 500ms);
    return sample;
}

TEST(PciIds, NamesComeFromTheVendorsOwnDevices) {
    // Indentation carries the meaning here: one tab marks a device of the vendor above, two tabs a
    // subsystem of the device above. The same ID can therefore appear at a depth or under a vendor
    // where it must not match.
    const std::string text =
        "# comment\n"
        "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
        "\t73bf  Navi 21\n"
        "\t\t1002 0e3a  Radeon RX 6900 XT\n"
        "10de  NVIDIA Corporation\n"
        "\t73c0  Not AMD's\n"
        "bad line\n"
        "\tzzzz  garbage\n"
        "C 03  Display controller\n"
        "\t73c1  a class, not a device\n";
    // A known vendor with an unlisted device keeps the vendor's name and leaves the device empty.
    // An unknown vendor leaves both empty, even though 73bf is listed under 1002.
    const struct {
        const char* name;
        std::uint16_t vendor, device;
        PciNames expected;
    } cases[] = {
        {"listed", 0x1002, 0x73bf, {"Advanced Micro Devices, Inc. [AMD/ATI]", "Navi 21"}},
        {"a subsystem's id is no device",
         0x1002,
         0x0e3a,
         {"Advanced Micro Devices, Inc. [AMD/ATI]", std::nullopt}},
        {"another vendor's device",
         0x1002,
         0x73c0,
         {"Advanced Micro Devices, Inc. [AMD/ATI]", std::nullopt}},
        {"classes are not vendors",
         0x1002,
         0x73c1,
         {"Advanced Micro Devices, Inc. [AMD/ATI]", std::nullopt}},
        {"unknown vendor", 0x1234, 0x73bf, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(lookUpPciNames(text, c.vendor, c.device), c.expected);
    }
    // The first path does not exist, so the lookup has to pass over it and go on to the second.
    const std::vector<fs::path> files{"/nonexistent/pci.ids", kMachine / "share/misc/pci.ids"};
    EXPECT_EQ(gpuName(files, 0x8086, 0x46a6), "Alder Lake-P GT2 [Iris Xe Graphics]");
    // Names get less exact as less is known: the listed device name, then the vendor with the
    // device ID in hex, then both IDs in hex when there is no table at all.
    EXPECT_EQ(gpuName(files, 0x8086, 0x1234), "Intel Corporation 1234");
    EXPECT_EQ(gpuName({}, 0x1002, 0x73bf), "1002:73bf");
}

TEST(GpuReader, ReadsTheAmdCardAndSaysWhyTheIntelCardHasNoBusyShare) {
    // The opener refuses with EACCES. That costs the i915 card its busy share but not the amdgpu
    // card, whose share comes from its gpu_busy_percent file.
    GpuReader reader(machineRoots(), withoutNvml());
    ASSERT_TRUE(reader.foundAny());
    const Sample sample = readTwice(reader);
    ASSERT_EQ(sample.devices.gpus.size(), 2u);

    const GpuReading& amd = sample.devices.gpus[0];
    EXPECT_EQ(amd.id, "card0");
    EXPECT_EQ(amd.name, "Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]");
    EXPECT_EQ(amd.driver, "amdgpu");
    EXPECT_EQ(amd.pciAddress, "0000:03:00.0");
    EXPECT_EQ(amd.busyPercent, 37);
    EXPECT_EQ(amd.memoryUsed, 2147483648u);
    EXPECT_EQ(amd.memoryTotal, 17163091968u);
    EXPECT_EQ(amd.celsius, 52);  // the edge, not the junction listed first
    EXPECT_EQ(amd.watts, 35);

    const GpuReading& intel = sample.devices.gpus[1];
    EXPECT_EQ(intel.id, "card1");
    EXPECT_EQ(intel.name, "Alder Lake-P GT2 [Iris Xe Graphics]");
    EXPECT_EQ(intel.driver, "i915");
    EXPECT_FALSE(intel.busyPercent);
    // The level 2 in this text comes from the fixture's proc tree, so the result does not depend
    // on the setting of the host.
    EXPECT_EQ(intel.busyUnavailable,
              "not available: perf_event_paranoid is 2 (needs 0 or less, or CAP_PERFMON)");
    EXPECT_FALSE(intel.memoryUsed);
    EXPECT_FALSE(intel.celsius);

    // The Intel card contributes none of these four values, so the machine's figures equal those
    // of the AMD card.
    EXPECT_EQ(sample.values[Metric::GpuBusy], 37);
    EXPECT_EQ(sample.values[Metric::GpuMemory], 2147483648.0);
    EXPECT_EQ(sample.values[Metric::GpuTemperature], 52);
    EXPECT_EQ(sample.values[Metric::GpuPower], 35);
}

TEST(GpuReader, MissingAndGarbledFilesLeaveTheirValuesOut) {
    MachineCopy machine;
    // Present but unparsable files and missing files are mixed on purpose: both have to end as an
    // absent value, not as zero.
    machine.write(kAmdDevice / "gpu_busy_percent", "n/a\n");
    machine.remove(kAmdDevice / "mem_info_vram_used");
    // The junction sensor's file is left alone, yet no temperature is expected below: another
    // sensor does not stand in for the edge.
    machine.write(kAmdDevice / "hwmon/hwmon3/temp2_input", "hot\n");
    // Without a power reading the energy counter gives the power between two readings.
    machine.remove(kAmdDevice / "hwmon/hwmon3/power1_average");
    machine.write(kAmdDevice / "hwmon/hwmon3/energy1_input", "1000000\n");
    // With the whole PMU folder gone the reason must be the missing PMU. The refusing opener would
    // otherwise lead to the permission text.
    machine.remove("sys/bus/event_source/devices/i915");
    machine.write("share/misc/pci.ids", std::string("\xff\xfe garbage\n\t\t\t\n", 14));
    GpuReader reader(machineRoots(machine.root()), withoutNvml());
    // readTwice cannot be used here, because the energy counter has to grow between the baseline
    // and the reading. It counts microjoules: from 1000000 to 11000000 is 10 J.
    const auto t0 = MetricReader::Clock::now();
    reader.baseline(t0);
    machine.write(kAmdDevice / "hwmon/hwmon3/energy1_input", "11000000\n");
    Sample sample;
    reader.read(sample.values, sample.devices, t0 + 500ms);
    ASSERT_EQ(sample.devices.gpus.size(), 2u);

    const GpuReading& amd = sample.devices.gpus[0];
    EXPECT_EQ(amd.name, "1002:73bf");
    EXPECT_FALSE(amd.busyPercent);
    EXPECT_EQ(amd.busyUnavailable, "not available: gpu_busy_percent unreadable");
    EXPECT_FALSE(amd.memoryUsed);
    // Total and used memory are read separately, so losing one does not take the other away.
    EXPECT_EQ(amd.memoryTotal, 17163091968u);
    EXPECT_FALSE(amd.celsius);
    // A missing value becomes -1 and fails the comparison, where dereferencing an empty optional
    // would be undefined.
    EXPECT_DOUBLE_EQ(amd.watts.value_or(-1), 20);  // 10 J in half a second

    const GpuReading& intel = sample.devices.gpus[1];
    EXPECT_EQ(intel.busyUnavailable, "not available: the kernel offers no i915 PMU");

    // No card has a value for these three, so the totals are absent too and do not read as 0.
    EXPECT_FALSE(sample.values[Metric::GpuBusy]);
    EXPECT_FALSE(sample.values[Metric::GpuMemory]);
    EXPECT_FALSE(sample.values[Metric::GpuTemperature]);
    EXPECT_DOUBLE_EQ(sample.values[Metric::GpuPower].value_or(-1), 20);
}

TEST(GpuReader, AMachineWithoutCardsHasNoGpus) {
    MachineCopy machine;
    // Without this folder no cards are found. Reading must still work then and give an empty list
    // and no values.
    machine.remove("sys/class/drm");
    GpuReader reader(machineRoots(machine.root()), withoutNvml());
    EXPECT_FALSE(reader.foundAny());
    const Sample sample = readTwice(reader);
    EXPECT_TRUE(sample.devices.gpus.empty());
    EXPECT_FALSE(sample.values[Metric::GpuBusy]);
    EXPECT_FALSE(sample.values[Metric::GpuPower]);
}

// Counters that read as the kernel's do: 8 bytes of nanoseconds per read, here from a pipe
// filled in advance.
struct PipeCounters {
    std::map<std::uint64_t, std::vector<std::uint64_t>> readings;  // by config
    // Records each opened config in order, which lets a test check both what was opened and what
    // was not.
    std::vector<std::uint64_t> configs;
    int cpu = -1;
    std::uint32_t type = 0;

    // The opener captures this, so the PipeCounters object must outlive whatever may still call
    // it.
    CounterOpener opener() {
        return [this](std::uint32_t t, std::uint64_t config,
                      int c) -> std::expected<common::UniqueFd, int> {
            type = t;
            cpu = c;
            configs.push_back(config);
            int ends[2];
            if (::pipe(ends) != 0) {
                return std::unexpected(errno);
            }
            // A config without an entry gets an empty list, so its pipe ends at once. The few
            // bytes written fit in the pipe's buffer, so writing before anyone reads does not
            // block.
            for (const std::uint64_t ns : readings[config]) {
                EXPECT_EQ(::write(ends[1], &ns, sizeof ns), static_cast<ssize_t>(sizeof ns));
            }
            ::close(ends[1]);
            // With the write end closed, a read from the drained pipe reports end of file instead
            // of waiting. The read end now belongs to the returned UniqueFd.
            return common::UniqueFd(ends[0]);
        };
    }
};

TEST(EngineBusy, TheBusiestEngineGivesTheShare) {
    PipeCounters counters;
    counters.readings[0x0] = {1'000'000'000, 1'100'000'000};  // render: 100 ms of 500
    counters.readings[0x1000] = {0, 400'000'000};             // video: 400 ms of 500
    // Index 1 is card1, the Intel card, whose i915 PMU the fixture describes.
    const DrmCard card = findDrmCards(kMachine / "sys").at(1);
    EngineBusy engines(card, kMachine / "sys", kMachine / "proc", counters.opener());
    // The counters are opened by the constructor: type, cpu and configs are already recorded
    // before percent is first called.
    EXPECT_EQ(engines.unavailable(), "");
    EXPECT_EQ(counters.type, 4000000u);
    EXPECT_EQ(counters.cpu, 0);
    EXPECT_EQ(counters.configs, (std::vector<std::uint64_t>{0x0, 0x1000}));  // no rcs0-wait
    const auto t0 = EngineBusy::Clock::now();
    // The first call has nothing to compare with and only takes the starting counts.
    EXPECT_FALSE(engines.percent(t0));
    // Video was busy for 400 ms of 500, which is 80 percent, and render for 100 ms, which is 20.
    // The result is the larger share, neither the sum of 100 nor the average of 50.
    EXPECT_DOUBLE_EQ(engines.percent(t0 + 500ms).value_or(-1), 80);
    // The counters ran dry: no share rather than a made-up one.
    EXPECT_FALSE(engines.percent(t0 + 1s));
}

TEST(EngineBusy, ARefusalSaysWhy) {
    const DrmCard card = findDrmCards(kMachine / "sys").at(1);
    const struct {
        int error;
        const char* text;
    } cases[] = {
        {EACCES, "not available: perf_event_paranoid is 2 (needs 0 or less, or CAP_PERFMON)"},
        {EPERM, "not available: perf_event_paranoid is 2 (needs 0 or less, or CAP_PERFMON)"},
        {ENOENT, "not available: No such file or directory"},
    };
    // EACCES and EPERM share one explanation, which names the paranoia level; another error is
    // given in the system's own words. In each case the busy share stays absent.
    for (const auto& c : cases) {
        EngineBusy engines(card, kMachine / "sys", kMachine / "proc", refusing(c.error));
        EXPECT_EQ(engines.unavailable(), c.text);
        EXPECT_FALSE(engines.percent(EngineBusy::Clock::now()));
    }
    // Without a readable proc tree the level is unknown, so the text leaves it out and names just
    // the capability.
    EngineBusy unknownParanoia(card, kMachine / "sys", "/nonexistent", refusing(EACCES));
    EXPECT_EQ(unknownParanoia.unavailable(),
              "not available: permission denied (needs CAP_PERFMON)");
}

TEST(EngineBusy, AGarbledPmuOpensNothing) {
    const fs::path pmu = "sys/bus/event_source/devices/i915";
    // Each case spoils one file: a type that is no number, an event without the config key, or a
    // config that is no hex number.
    for (const auto& [file, text] : std::vector<std::pair<fs::path, std::string>>{
             {pmu / "type", "i915\n"},
             {pmu / "events/rcs0-busy", "event=0x0\n"},
             {pmu / "events/vcs0-busy", "config=0xzz\n"}}) {
        SCOPED_TRACE(file.string());
        MachineCopy machine;
        machine.write(file, text);
        // The other engine's event is removed so that the spoiled one is the last left; a valid
        // neighbour would still give a counter. A spoiled type needs no such step, as both engines
        // depend on it.
        if (file.filename() == "rcs0-busy") {
            machine.remove(pmu / "events/vcs0-busy");
        } else if (file.filename() == "vcs0-busy") {
            machine.remove(pmu / "events/rcs0-busy");
        }
        PipeCounters counters;
        const DrmCard card = findDrmCards(machine.root() / "sys").at(1);
        EngineBusy engines(card, machine.root() / "sys", machine.root() / "proc",
                           counters.opener());
        EXPECT_EQ(engines.unavailable(), "not available: the i915 PMU has no engine busy counters");
        // The opener was not called at all, so the garbled text was rejected before it could turn
        // into a config.
        EXPECT_TRUE(counters.configs.empty());
    }
}

// The stub library the tests build, configured through its own entry point.
struct NvmlStubConfig {
    // This struct crosses into the stub library as a plain pointer, so its fields must keep the
    // order and types of the struct declared in nvml_stub.cpp. The defaults describe two GPUs
    // whose calls all succeed.
    int initStatus = 0;
    int countStatus = 0;
    unsigned count = 2;
    int handleFailsAt = -1;
    int utilizationStatus = 0;
    int temperatureStatus = 0;
};

// Keeps its own handle on the stub for the length of a test. Nvml::load then works on the same
// loaded copy, so settings made here reach it, and the start count can still be read after Nvml
// has let the library go.
class NvmlStub : public ::testing::Test {
protected:
    void SetUp() override {
        m_library = ::dlopen(TELVIX_NVML_STUB, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_library, nullptr) << ::dlerror();
        m_configure = reinterpret_cast<void (*)(const NvmlStubConfig*)>(
            ::dlsym(m_library, "nvmlStubConfigure"));
        m_started = reinterpret_cast<int (*)()>(::dlsym(m_library, "nvmlStubStarted"));
        ASSERT_TRUE(m_configure && m_started);
    }
    void TearDown() override {
        // GoogleTest runs TearDown even after a failed assertion in SetUp, so the handle may be
        // null here.
        if (m_library) {
            ::dlclose(m_library);
        }
    }
    // Replaces the whole configuration: fields a test does not name return to their defaults. The
    // stub copies the struct, so passing a temporary is fine.
    void configure(const NvmlStubConfig& config) { m_configure(&config); }
    int started() const { return m_started(); }

private:
    void* m_library = nullptr;
    void (*m_configure)(const NvmlStubConfig*) = nullptr;
    int (*m_started)() = nullptr;
};

TEST_F(NvmlStub, PresentItsGpusAreRead) {
    configure({});
    {
        // The inner scope ends the life of the Nvml object, so that the check after it can see the
        // shutdown.
        const auto nvml = Nvml::load(TELVIX_NVML_STUB);
        ASSERT_NE(nvml, nullptr);
        EXPECT_EQ(started(), 1);
        const GpuList gpus = nvml->read();
        ASSERT_EQ(gpus.size(), 2u);
        EXPECT_EQ(gpus[0].id, "nvidia0");
        EXPECT_EQ(gpus[0].name, "NVIDIA GeForce RTX 3060");
        EXPECT_EQ(gpus[0].driver, "nvidia");
        // The stub answers 10 plus the index, so 10 here and 11 below show that each GPU was asked
        // through its own handle.
        EXPECT_EQ(gpus[0].busyPercent, 10);
        EXPECT_EQ(gpus[0].memoryUsed, 3ULL << 30);
        EXPECT_EQ(gpus[0].memoryTotal, 12ULL << 30);
        EXPECT_EQ(gpus[0].celsius, 64);
        // The stub reports 87500 milliwatts; 87.5 has an exact binary form, so plain equality
        // holds.
        EXPECT_EQ(gpus[0].watts, 87.5);
        EXPECT_EQ(gpus[1].name, "NVIDIA A100-SXM4-40GB");
        EXPECT_EQ(gpus[1].busyPercent, 11);
    }
    EXPECT_EQ(started(), 0);  // shut down when let go
}

TEST_F(NvmlStub, AbsentOrForeignLibrariesGiveNoGpusAndNoError) {
    EXPECT_EQ(Nvml::load("/nonexistent/libnvidia-ml.so.1"), nullptr);
    EXPECT_EQ(Nvml::load("libm.so.6"), nullptr);  // present, but not the library read here
}

TEST_F(NvmlStub, FailingCallsAreHandled) {
    configure({.initStatus = 9});  // the driver is not loaded
    EXPECT_EQ(Nvml::load(TELVIX_NVML_STUB), nullptr);
    // A refused init is not counted by the stub, so a shutdown after it would show up here as -1.
    EXPECT_EQ(started(), 0);

    // Init succeeds here and the device count fails, so load has to undo its own start before it
    // gives up.
    configure({.countStatus = 999});
    EXPECT_EQ(Nvml::load(TELVIX_NVML_STUB), nullptr);
    EXPECT_EQ(started(), 0);  // started, then shut down again

    configure({.handleFailsAt = 0, .utilizationStatus = 3, .temperatureStatus = 3});
    const auto nvml = Nvml::load(TELVIX_NVML_STUB);
    ASSERT_NE(nvml, nullptr);
    const GpuList gpus = nvml->read();
    ASSERT_EQ(gpus.size(), 1u);  // the GPU without a handle is left out
    // The ID keeps the library's index, not the place in the list: the first entry is nvidia1.
    EXPECT_EQ(gpus[0].id, "nvidia1");
    EXPECT_FALSE(gpus[0].busyPercent);
    // Status 3 is put into words by the library's own nvmlErrorString. The failed calls leave
    // their values out while power is still read.
    EXPECT_EQ(gpus[0].busyUnavailable, "not available: Not Supported");
    EXPECT_FALSE(gpus[0].celsius);
    EXPECT_EQ(gpus[0].watts, 87.5);
}

TEST_F(NvmlStub, ItsGpusJoinTheKernelsCards) {
    configure({.count = 1});
    // Both sources are active here, and the kernel's two cards come before the library's GPU in
    // the list.
    GpuReader reader(machineRoots(), {TELVIX_NVML_STUB, refusing(EACCES)});
    const Sample sample = readTwice(reader);
    ASSERT_EQ(sample.devices.gpus.size(), 3u);
    EXPECT_EQ(sample.devices.gpus[2].id, "nvidia0");
    // The cards report 52 and 64 degrees, and the machine's figure is 64. Power and memory are
    // added up instead: 122.5 watts and 2 GiB plus 3 GiB.
    EXPECT_EQ(sample.values[Metric::GpuTemperature], 64);
    EXPECT_EQ(sample.values[Metric::GpuPower], 35 + 87.5);
    EXPECT_EQ(sample.values[Metric::GpuMemory], 2147483648.0 + (3ULL << 30));
}

TEST(DrmFdinfo, TheClientsMemoryIsSummedOverItsRegions) {
    const struct {
        const char* name;
        std::string text;
        // Empty when the text is no DRM client's or holds no usable amount. A client lacking an
        // address or ID is still accepted, with those strings empty.
        std::optional<DrmClientMemory> expected;
    } cases[] = {
        {"regions in KiB",
         "pos:\t0\ndrm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\ndrm-client-id:\t42\n"
         "drm-engine-gfx:\t12 ns\ndrm-memory-vram:\t100 KiB\ndrm-memory-gtt:\t1 MiB\n",
         DrmClientMemory{"0000:03:00.0", "42", 100 * 1024 + (1 << 20)}},
        {"the legacy keys win over the resident ones",
         "drm-driver: amdgpu\ndrm-memory-vram: 2048\ndrm-resident-vram: 4096\n",
         DrmClientMemory{"", "", 2048}},
        {"resident where the driver reports only those",
         "drm-driver:\ti915\ndrm-total-system0:\t64 MiB\ndrm-resident-system0:\t16 MiB\n",
         DrmClientMemory{"", "", 16 << 20}},
        {"no memory reported", "drm-driver:\tv3d\ndrm-client-id:\t1\n", std::nullopt},
        {"not a DRM client", "pos:\t0\nflags:\t02\n", std::nullopt},
        {"garbled amounts are skipped",
         "drm-driver: x\ndrm-memory-vram: lots\ndrm-memory-gtt: 5 GiB\ndrm-memory-cpu: 3 KiB\n",
         DrmClientMemory{"", "", 3072}},
        {"an amount too large for its unit",
         "drm-driver: x\ndrm-memory-vram: 18446744073709551615 KiB\n", std::nullopt},
        {"sums stop at the largest count",
         "drm-driver: x\ndrm-memory-a: 18446744073709551615\ndrm-memory-b: 5\n",
         DrmClientMemory{"", "", UINT64_MAX}},
        {"empty", "", std::nullopt},
    };
    // Amounts without a unit are bytes; KiB and MiB are scaled, so 100 KiB and 1 MiB give 1150976.
    // An amount that overflows when scaled is dropped, while a sum that overflows stays at
    // UINT64_MAX.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseDrmFdinfo(c.text), c.expected);
    }
}

TEST(GpuMemoryScanner, EachProcessCountsEachClientOncePerGpu) {
    // Process 1234 uses two GPUs and so appears twice. Its 102400 KiB and 2048 KiB on the first
    // are added to 106954752 bytes. Comparing whole vectors checks the order as well.
    const auto found = GpuMemoryScanner(kMachine / "proc").scan();
    const std::vector<ProcessGpuMemory> expected{
        {1234, "glxgears", "0000:03:00.0", 102400 * 1024 + 2048 * 1024},
        {1234, "glxgears", "0000:00:02.0", 16 << 20},
        {2345, "Xorg", "0000:03:00.0", 1 << 20},
    };
    EXPECT_EQ(found, expected);
}

// A process without a GPU descriptor is looked at again only now and then; one holding GPU
// memory at every scan.
TEST(GpuMemoryScanner, FindsAProcessThatOpensItsGpuLateWithinItsRechecks) {
    MachineCopy machine;
    const fs::path late = machine.root() / "proc/3456";
    GpuMemoryScanner scanner(machine.root() / "proc");
    // This first scan settles which processes hold GPU memory. The changes below must come after
    // it, or the late process would simply be found at once.
    ASSERT_EQ(scanner.scan().size(), 3u);
    fs::create_directories(late / "fd");
    fs::create_directories(late / "fdinfo");
    fs::create_symlink("/dev/dri/renderD128", late / "fd/9");
    machine.write("proc/3456/fdinfo/9",
                  "drm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\n"
                  "drm-memory-vram:\t4 MiB\n");
    machine.write("proc/2345/fdinfo/7",
                  "drm-driver:\tamdgpu\ndrm-pdev:\t0000:03:00.0\n"
                  "drm-client-id:\t3\ndrm-memory-vram:\t2 MiB\n");
    const auto next = scanner.scan();
    const auto xorg =
        std::find_if(next.begin(), next.end(), [](const auto& p) { return p.pid == 2345; });
    ASSERT_NE(xorg, next.end());
    EXPECT_EQ(xorg->bytes, 2u << 20);  // a known user's memory is read at every scan
    // Starts at 1 because the scan stored in next already counts. The loop ends when a fourth
    // entry appears; if none does, scans passes kRecheck and the check below fails instead of the
    // loop running on.
    unsigned scans = 1;
    for (auto found = next; found.size() == 3 && scans <= GpuMemoryScanner::kRecheck; ++scans) {
        found = scanner.scan();
    }
    EXPECT_LE(scans, GpuMemoryScanner::kRecheck);
    EXPECT_GT(scans, 1u);  // not at the next scan: 3456 is not due then
}

}  // namespace
}  // namespace telvix::monitor
