// Any text as a pci.ids file and as the fdinfo of a descriptor.
#include <cstddef>
#include <cstdint>
#include <string>

#include "check.h"
#include "monitor/gpu/gpu_memory.h"
#include "monitor/gpu/pci_ids.h"

namespace {

using telvix::fuzz::check;
using telvix::monitor::lookUpPciNames;
using telvix::monitor::parseDrmFdinfo;

// A name that was not found passes, since there is no text to break.
bool oneLine(const std::optional<std::string>& name) {
    return !name || name->find('\n') == std::string::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    // The ids come from the first four bytes, high byte first: 0x12 0x34 gives 0x1234. Shorter
    // input falls back to fixed ids, which keeps the reads inside the data.
    const auto vendor = static_cast<std::uint16_t>(size > 1 ? data[0] << 8 | data[1] : 0x1002);
    const auto device = static_cast<std::uint16_t>(size > 3 ? data[2] << 8 | data[3] : 0x73bf);

    const auto names = lookUpPciNames(text, vendor, device);
    check(!names.device || names.vendor, "a device is named only under its vendor");
    check(oneLine(names.vendor) && oneLine(names.device), "names are one line");
    // The known entry stands before the input, so it must be found even if the input lists the
    // same ids again.
    const auto first =
        lookUpPciNames("fffe  Fuzz vendor\n\tfffd  Fuzz device\n" + text, 0xfffe, 0xfffd);
    check(first.device == "Fuzz device", "a listed device is found whatever follows");

    const auto client = parseDrmFdinfo(text);
    check(parseDrmFdinfo(text + "\n") == client, "a final line break changes nothing");
    check(parseDrmFdinfo("pos:\t0\nflags:\t02\n" + text) == client,
          "keys of other kinds change nothing");
    if (client) {
        check(client->pdev.find('\n') == std::string::npos, "the device is one line");
    }
    // The leading line feed closes an unfinished last line of the input. 1 KiB is 1024 bytes, and
    // the input may hold regions of its own, hence at least 1024 and not exactly.
    const auto more = parseDrmFdinfo(text + "\ndrm-driver: x\ndrm-memory-fuzz: 1 KiB\n");
    check(more && more->bytes >= 1024, "a region's memory is counted");
    return 0;
}
