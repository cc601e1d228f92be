/*
 * Opens NVIDIA's management library with dlopen, finds the functions it needs by name and polls
 * the GPUs through them. Loading settles the list of devices with their ids and names once; a
 * reading then asks only for the changing values of those devices. The function table must be
 * completely bound before the library is started, and it stays in use until the destructor shuts
 * the library down and closes it. A failure while loading undoes the steps already taken and gives
 * no object.
 */
#include "monitor/gpu/nvml.h"

#include <dlfcn.h>

#include <array>
#include <cstring>
#include <utility>

namespace telvix::monitor {

// The library's C interface as far as it is called here; every call returns 0 on success.
struct Nvml::Api {
    // The library writes into this struct and Memory through a pointer, so the order and types of
    // their fields must match its own declarations.
    struct Utilization {
        unsigned gpu;  // percent of the last sample period in which a kernel ran
        unsigned memory;
    };
    struct Memory {
        unsigned long long total;
        unsigned long long free;
        unsigned long long used;
    };
    static constexpr int kTemperatureGpu = 0;
    static constexpr unsigned kNameSize = 96;

    int (*init)();
    int (*shutdown)();
    int (*count)(unsigned*);
    int (*handleByIndex)(unsigned, void**);
    int (*name)(void*, char*, unsigned);
    int (*utilization)(void*, Utilization*);
    int (*memory)(void*, Memory*);
    int (*temperature)(void*, int, unsigned*);
    int (*powerMilliwatts)(void*, unsigned*);
    const char* (*errorString)(int);
};

namespace {

// The cast takes its type from the Api member passed in, so the compiler cannot notice a signature
// there that differs from the library's.
template <typename F>
bool bind(void* library, const char* symbol, F& function) {
    function = reinterpret_cast<F>(::dlsym(library, symbol));
    return function != nullptr;
}

// Stops at the first symbol that is missing and leaves the pointers after it unbound, so the table
// may be used only when this returns true.
bool bindAll(void* library, Nvml::Api& api) {
    return bind(library, "nvmlInit_v2", api.init) && bind(library, "nvmlShutdown", api.shutdown) &&
           bind(library, "nvmlDeviceGetCount_v2", api.count) &&
           bind(library, "nvmlDeviceGetHandleByIndex_v2", api.handleByIndex) &&
           bind(library, "nvmlDeviceGetName", api.name) &&
           bind(library, "nvmlDeviceGetUtilizationRates", api.utilization) &&
           bind(library, "nvmlDeviceGetMemoryInfo", api.memory) &&
           bind(library, "nvmlDeviceGetTemperature", api.temperature) &&
           bind(library, "nvmlDeviceGetPowerUsage", api.powerMilliwatts) &&
           bind(library, "nvmlErrorString", api.errorString);
}

}  // namespace

std::unique_ptr<Nvml> Nvml::load(const std::string& library) {
    // RTLD_NOW makes an unresolved dependency fail here rather than at a later call; RTLD_LOCAL
    // keeps the library's symbols from serving libraries loaded afterwards.
    void* handle = ::dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        return nullptr;
    }
    auto api = std::make_unique<Api>();
    // The order matters: init can be called only once bindAll has filled its pointer. A failed
    // init needs no shutdown, whereas the failed count below does, as the library has started by
    // then.
    if (!bindAll(handle, *api) || api->init() != 0) {
        ::dlclose(handle);
        return nullptr;
    }
    unsigned count = 0;
    if (api->count(&count) != 0) {
        api->shutdown();
        ::dlclose(handle);
        return nullptr;
    }
    std::vector<Device> devices;
    for (unsigned i = 0; i < count; ++i) {
        void* device = nullptr;
        if (api->handleByIndex(i, &device) != 0) {
            continue;  // one the user may not use, or one that fell off the bus
        }
        std::array<char, Api::kNameSize> name{};
        // The number is the library's index, not the position in the list: if index 1 of three is
        // skipped, the ids are "nvidia0" and "nvidia2".
        const std::string id = "nvidia" + std::to_string(i);
        devices.push_back({device, id,
                           api->name(device, name.data(), name.size()) == 0
                               ? std::string(name.data(), ::strnlen(name.data(), name.size()))
                               : "NVIDIA GPU " + std::to_string(i)});
    }
    // The constructor is private, so make_unique cannot reach it.
    return std::unique_ptr<Nvml>(new Nvml(handle, std::move(api), std::move(devices)));
}

Nvml::Nvml(void* library, std::unique_ptr<Api> api, std::vector<Device> devices)
    : m_library(library), m_api(std::move(api)), m_devices(std::move(devices)) {}

// Shutdown has to come before dlclose, which may unmap the code that the table's pointers lead to.
Nvml::~Nvml() {
    m_api->shutdown();
    ::dlclose(m_library);
}

// Each call is judged by its own status, so a GPU without, say, a power sensor still reports its
// other values and keeps its place in the list.
GpuList Nvml::read() {
    GpuList readings;
    readings.reserve(m_devices.size());
    for (const Device& device : m_devices) {
        GpuReading& reading = readings.emplace_back();
        reading.id = device.id;
        reading.name = device.name;
        reading.driver = "nvidia";
        Api::Utilization utilization{};
        if (const int status = m_api->utilization(device.handle, &utilization); status == 0) {
            reading.busyPercent = utilization.gpu;
        } else {
            const char* reason = m_api->errorString(status);
            reading.busyUnavailable = std::string("not available: ") + (reason ? reason : "?");
        }
        Api::Memory memory{};
        if (m_api->memory(device.handle, &memory) == 0) {
            reading.memoryUsed = memory.used;
            reading.memoryTotal = memory.total;
        }
        unsigned celsius = 0;
        if (m_api->temperature(device.handle, Api::kTemperatureGpu, &celsius) == 0) {
            reading.celsius = celsius;
        }
        unsigned milliwatts = 0;
        if (m_api->powerMilliwatts(device.handle, &milliwatts) == 0) {
            // Dividing by a double keeps the fraction: 45500 mW reads 45.5 W.
            reading.watts = milliwatts / 1000.0;
        }
    }
    return readings;
}

}  // namespace telvix::monitor
