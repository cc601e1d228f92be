#pragma once

#include <memory>
#include <string>
#include <vector>

#include "monitor/gpu/gpu.h"

namespace telvix::monitor {

// NVIDIA's management library, loaded at run time where the driver installed it and never
// linked, so the program runs the same without it. Used by one thread.
class Nvml {
public:
    static constexpr const char* kLibrary = "libnvidia-ml.so.1";

    // The library loaded and started, with its GPUs; none, and nothing to report, when it is
    // not installed, lacks a function read here, fails to start (no driver loaded) or cannot
    // count its GPUs.
    static std::unique_ptr<Nvml> load(const std::string& library = kLibrary);
    ~Nvml();
    Nvml(const Nvml&) = delete;
    Nvml& operator=(const Nvml&) = delete;

    std::size_t count() const { return m_devices.size(); }
    // Every GPU's values; a call that fails leaves its value unset (the busy share with the
    // library's reason).
    GpuList read();

    struct Api;

private:
    struct Device {
        void* handle;
        std::string id;
        std::string name;
    };

    Nvml(void* library, std::unique_ptr<Api> api, std::vector<Device> devices);

    void* m_library;
    std::unique_ptr<Api> m_api;
    std::vector<Device> m_devices;
};

}  // namespace telvix::monitor
