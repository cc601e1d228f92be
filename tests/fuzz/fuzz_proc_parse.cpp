// Any file contents through the /proc parsers, directly and through a reader on a temporary
// root that holds the same bytes as stat, meminfo and net/dev.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "check.h"
#include "monitor/pressure.h"
#include "monitor/proc_parse.h"
#include "monitor/proc_reader.h"

namespace {

using namespace telvix::monitor;
using telvix::fuzz::check;

// NaN fails both comparisons, so it is refused as well.
bool isPercent(double value) {
    return value >= 0 && value <= 100;
}

// Argument-dependent lookup does not search this unnamed namespace, so std::optional's own
// comparison would not find this operator. checkReader compares the contained values for that
// reason.
bool operator==(const NetTotals& a, const NetTotals& b) {
    return a.sent == b.sent && a.received == b.received;
}

// A folder standing in for /proc, removed when the fuzzer exits normally.
class TempRoot {
public:
    TempRoot() {
        // mkdtemp writes the final name over the X characters, so the pattern must be a writable
        // string and the path is taken from it only after the call.
        std::string pattern = std::filesystem::temp_directory_path() / "telvix-fuzz-XXXXXX";
        check(mkdtemp(pattern.data()) != nullptr, "a temporary root can be made");
        m_path = pattern;
        // Opening a file for writing does not create its folder, so net must exist before net/dev
        // is written.
        std::filesystem::create_directory(m_path / "net");
    }
    ~TempRoot() { std::filesystem::remove_all(m_path); }
    // A copy would remove the same folder a second time, and while the other object still uses it.
    TempRoot(const TempRoot&) = delete;
    TempRoot& operator=(const TempRoot&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

void writeFile(const std::filesystem::path& path, std::string_view text) {
    // Truncating matters because the files are reused: a shorter input would otherwise keep the
    // tail of a longer one. Binary mode keeps the bytes as given.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    check(out.good(), "the temporary file is written");
}

void checkStat(std::string_view text) {
    const auto total = parseCpuTotal(text);
    const auto perCpu = parsePerCpu(text);
    check(!perCpu || total, "per-CPU lines are read only after a well-formed aggregate line");
    check(!perCpu || !perCpu->empty(), "a per-CPU reading holds at least one CPU");
    if (total) {
        // The same reading serves as earlier and later, so the total growth is 0 and the share
        // must not become 0 / 0.
        check(busyPercent(*total, *total) == 0, "no growth reads as 0 %");
    }
    if (perCpu) {
        // Neighbouring CPUs, and then the aggregate and a CPU, stand in for an earlier and a later
        // reading. Counters may thus appear to run backwards, and the share must still stay within
        // 0 to 100.
        for (std::size_t i = 1; i < perCpu->size(); ++i) {
            check(isPercent(busyPercent((*perCpu)[i - 1], (*perCpu)[i])), "busy share in 0..100");
            check(isPercent(busyPercent(*total, (*perCpu)[i])), "busy share in 0..100");
        }
    }
    // Counters that follow the CPU lines are not part of any reading.
    const std::string longer = std::string(text) + "\nintr 12 0 3\n";
    check(parseCpuTotal(longer) == total, "a later counter line leaves the aggregate alone");
    check(parsePerCpu(longer) == perCpu, "a later counter line leaves the CPUs alone");
}

void checkMeminfo(std::string_view text) {
    const auto used = parseMemoryUsedPercent(text);
    check(!used || isPercent(*used), "used memory in 0..100");
    // Figures without a unit, like the huge page counts, are not among the five read.
    const std::string longer = std::string(text) + "\nHugePages_Total:       0\n";
    // Presence is compared first: an input without a usable reading must not gain one from the
    // added line.
    const auto again = parseMemoryUsedPercent(longer);
    check(again.has_value() == used.has_value() && (!used || *again == *used),
          "an unread figure leaves the percentage alone");
}

void checkNetDev(std::string_view text) {
    const auto totals = parseNetDev(text);
    // Without a final line feed the added interface would run into the input's last line, so such
    // input is passed over.
    if (!totals || !text.ends_with('\n')) {
        return;
    }
    // In net/dev the first figure after the name is bytes received and the ninth is bytes sent, so
    // this line must add 1 and 2.
    const std::string longer = std::string(text) + "  eth9: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n";
    const auto more = parseNetDev(longer);
    check(more && more->received == totals->received + 1 && more->sent == totals->sent + 2,
          "one more interface adds its received and sent bytes");
    const auto loopback =
        parseNetDev(std::string(text) + "    lo: 1 0 0 0 0 0 0 0 2 0 0 0 0 0 0 0\n");
    check(loopback && loopback->received == totals->received && loopback->sent == totals->sent,
          "loopback adds nothing");
    // Where there are totals, the interface list must exist and hold at least one entry.
    const auto interfaces = parseNetInterfaces(text);
    check(interfaces && !interfaces->empty(), "the totals come from the interfaces");
}

void checkPressure(std::string_view text) {
    const auto pressure = parsePressure(text);
    if (!pressure) {
        return;
    }
    check(pressure->some || pressure->full, "a reading holds a line");
    // Either line may be missing, but one that is present must hold a usable share; isfinite also
    // refuses infinity and NaN.
    for (const auto& line : {pressure->some, pressure->full}) {
        check(!line || (std::isfinite(line->avg10) && line->avg10 >= 0),
              "a share is a finite number, not below 0");
    }
}

void checkReader(std::string_view text) {
    // Being static, the folder is made at the first input and shared by all later ones in the
    // process.
    static const TempRoot temp;
    const auto& root = temp.path();
    // The files are written before the reader is built and then left alone, so the reader sees the
    // same bytes as the parsers called below.
    writeFile(root / "stat", text);
    writeFile(root / "meminfo", text);
    writeFile(root / "net/dev", text);
    // A new reader for each input keeps counters of the previous input out of the percentages.
    ProcReader reader(root);

    const auto total = parseCpuTotal(text);
    const CpuPercents percents = reader.cpuPercents();
    const auto& cpu = percents.machine;
    check(cpu.has_value() == total.has_value(), "the reader reads the aggregate like the parser");
    check(!cpu || *cpu == 0, "an unchanged file reads as 0 %");

    const auto perCpu = parsePerCpu(text);
    const auto& cores = percents.perCpu;
    check(cores.has_value() == perCpu.has_value(), "the reader reads the CPUs like the parser");
    // The sizes are compared first, so a missing or surplus core fails even when all the shares
    // are 0.
    check(!cores || (cores->size() == perCpu->size() &&
                     std::all_of(cores->begin(), cores->end(), [](double p) { return p == 0; })),
          "an unchanged file reads as 0 % on every CPU");

    const auto used = parseMemoryUsedPercent(text);
    const auto readUsed = reader.memoryUsedPercent();
    check(readUsed.has_value() == used.has_value() && (!used || *readUsed == *used),
          "the reader reads memory like the parser");

    const auto net = reader.netTotals();
    const auto parsedNet = parseNetDev(text);
    check(net.has_value() == parsedNet.has_value() && (!net || *net == *parsedNet),
          "the reader reads the network like the parser");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The parsers are checked on their own first, so a broken parser invariant is reported there
    // and not as a mismatch with the reader.
    checkStat(text);
    checkMeminfo(text);
    checkNetDev(text);
    checkPressure(text);
    checkReader(text);
    return 0;
}
