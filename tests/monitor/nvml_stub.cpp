// A stand-in for NVIDIA's management library with the functions the loader calls; a test
// sets how each answers through nvmlStubConfigure.

#include <cstring>

extern "C" {

// Has to match the struct of the same name in gpu_test.cpp field by field, as the test passes its
// own by pointer.
struct NvmlStubConfig {
    int initStatus;
    int countStatus;
    unsigned count;
    int handleFailsAt;  // the index whose handle is refused; -1 for none
    int utilizationStatus;
    int temperatureStatus;
};
}

namespace {

NvmlStubConfig config{0, 0, 2, -1, 0, 0};
// Shutdown does not stop at zero, so one call too many shows as a negative count.
int started = 0;  // inits less shutdowns
// Each handle given out points at an element of this array, which holds the index of its device.
int devices[8];

// Works just for handles from nvmlDeviceGetHandleByIndex_v2, which stores the index before handing
// out the pointer.
int indexOf(void* device) {
    return *static_cast<int*>(device);
}

}  // namespace

extern "C" {

struct Utilization {
    unsigned gpu;
    unsigned memory;
};

// The loader reads this memory through its own declaration, so the order total, free, used must
// stay.
struct Memory {
    unsigned long long total;
    unsigned long long free;
    unsigned long long used;
};

void nvmlStubConfigure(const NvmlStubConfig* next) {
    config = *next;
}

int nvmlStubStarted() {
    return started;
}

int nvmlInit_v2() {
    // A refused init counts as no start, so it needs no matching shutdown.
    if (config.initStatus == 0) {
        ++started;
    }
    return config.initStatus;
}

int nvmlShutdown() {
    --started;
    return 0;
}

int nvmlDeviceGetCount_v2(unsigned* count) {
    *count = config.count;
    // The count is written even when the status reports a failure, so a caller has to go by the
    // status.
    return config.countStatus;
}

int nvmlDeviceGetHandleByIndex_v2(unsigned index, void** device) {
    // The upper bound keeps the index inside the devices array, whatever count was configured.
    if (static_cast<int>(index) == config.handleFailsAt || index >= 8) {
        return 2;
    }
    devices[index] = static_cast<int>(index);
    *device = &devices[index];
    return 0;
}

int nvmlDeviceGetName(void* device, char* name, unsigned length) {
    const char* names[] = {"NVIDIA GeForce RTX 3060", "NVIDIA A100-SXM4-40GB"};
    // The names repeat after two devices. strncpy adds no terminator if the name fills the buffer,
    // so length must exceed the name's.
    std::strncpy(name, names[indexOf(device) % 2], length);
    return 0;
}

int nvmlDeviceGetUtilizationRates(void* device, Utilization* utilization) {
    // Adding the index makes the devices tell apart in a test: 10 for the first, 11 for the
    // second.
    utilization->gpu = 10U + static_cast<unsigned>(indexOf(device));
    utilization->memory = 5;
    return config.utilizationStatus;
}

int nvmlDeviceGetMemoryInfo(void*, Memory* memory) {
    memory->total = 12ULL << 30;
    memory->used = 3ULL << 30;
    memory->free = memory->total - memory->used;
    return 0;
}

int nvmlDeviceGetTemperature(void*, int sensor, unsigned* celsius) {
    *celsius = sensor == 0 ? 64 : 0;
    // Sensor 0 alone gives 64, so asking for a different sensor would show as 0.
    return config.temperatureStatus;
}

int nvmlDeviceGetPowerUsage(void*, unsigned* milliwatts) {
    *milliwatts = 87500;
    return 0;
}

// Returns string literals, which the caller must not free.
const char* nvmlErrorString(int status) {
    return status == 3 ? "Not Supported" : "Unknown Error";
}
}
