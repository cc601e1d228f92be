#include "metrics/exposition.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>

#include "common/app_info.h"
#include "common/number_format.h"
#include "common/utf8.h"

namespace telvix::metrics {
namespace {

enum class Type { Gauge, Counter, Info };

// A metric family. Sample names are the family name, with "_total" for a counter and "_info"
// for an info metric; the text format has no info type and shows it as a gauge of that name.
struct Family {
    std::string_view name;
    Type type;
    std::string_view unit;  // the name's unit suffix, for OpenMetrics' # UNIT; empty for none
    std::string_view help;
};

constexpr Family kCpuBusy{"telvix_cpu_busy_ratio", Type::Gauge, "ratio",
                          "Share of CPU time spent busy over the last sampling period, all CPUs."};
constexpr Family kCoreBusy{"telvix_cpu_core_busy_ratio", Type::Gauge, "ratio",
                           "Share of time the CPU spent busy over the last sampling period."};
constexpr Family kMemoryUsed{"telvix_memory_used_bytes", Type::Gauge, "bytes",
                             "Memory in use: total less free, buffers, cache and reclaimable "
                             "slab."};
constexpr Family kMemoryTotal{"telvix_memory_total_bytes", Type::Gauge, "bytes", "Usable memory."};
constexpr Family kSwapUsed{"telvix_swap_used_bytes", Type::Gauge, "bytes", "Swap space in use."};
constexpr Family kSwapTotal{"telvix_swap_total_bytes", Type::Gauge, "bytes", "Swap space."};
constexpr Family kNetReceived{"telvix_network_receive_bytes", Type::Counter, "bytes",
                              "Bytes received on the network interface."};
constexpr Family kNetTransmitted{"telvix_network_transmit_bytes", Type::Counter, "bytes",
                                 "Bytes transmitted on the network interface."};
constexpr Family kDiskRead{"telvix_disk_read_bytes", Type::Counter, "bytes",
                           "Bytes read from the disk."};
constexpr Family kDiskWritten{"telvix_disk_written_bytes", Type::Counter, "bytes",
                              "Bytes written to the disk."};
constexpr Family kTemperature{"telvix_temperature_celsius", Type::Gauge, "celsius",
                              "Temperature reported by a hardware sensor."};
constexpr Family kBuild{"telvix_build", Type::Info, "", "Version of the running Telvix."};

struct Label {
    std::string_view name;
    std::string_view value;
};

void appendDouble(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
    } else {
        common::appendShortest(out, value);
    }
}

void appendInteger(std::string& out, std::uint64_t value) {
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), end);
}

class Writer {
public:
    Writer(std::string& out, Format format) : m_out(out), m_format(format) {}

    void begin(const Family& family) {
        m_family = &family;
        const bool open = m_format == Format::OpenMetrics;
        // The text format names the family after its samples; OpenMetrics after the family.
        const auto writeName = [&] {
            m_out += family.name;
            if (!open) {
                appendSuffix();
            }
        };
        if (!open) {
            m_out += "# HELP ";
            writeName();
            m_out += ' ';
            m_out += family.help;
            m_out += '\n';
        }
        m_out += "# TYPE ";
        writeName();
        m_out += ' ';
        m_out += typeName(family.type);
        m_out += '\n';
        if (open) {
            if (!family.unit.empty()) {
                m_out += "# UNIT ";
                m_out += family.name;
                m_out += ' ';
                m_out += family.unit;
                m_out += '\n';
            }
            m_out += "# HELP ";
            m_out += family.name;
            m_out += ' ';
            m_out += family.help;
            m_out += '\n';
        }
    }

    template <typename Value>
    void sample(std::initializer_list<Label> labels, Value value) {
        m_out += m_family->name;
        appendSuffix();
        if (labels.size() != 0) {
            char separator = '{';
            for (const Label& label : labels) {
                m_out += separator;
                m_out += label.name;
                m_out += "=\"";
                appendLabelValue(m_out, label.value);
                m_out += '"';
                separator = ',';
            }
            m_out += '}';
        }
        m_out += ' ';
        if constexpr (std::is_same_v<Value, double>) {
            appendDouble(m_out, value);
        } else {
            appendInteger(m_out, value);
        }
        m_out += '\n';
    }

    void end() {
        if (m_format == Format::OpenMetrics) {
            m_out += "# EOF\n";
        }
    }

private:
    void appendSuffix() {
        if (m_family->type == Type::Counter) {
            m_out += "_total";
        } else if (m_family->type == Type::Info) {
            m_out += "_info";
        }
    }

    std::string_view typeName(Type type) const {
        switch (type) {
            case Type::Counter:
                return "counter";
            case Type::Info:
                return m_format == Format::OpenMetrics ? "info" : "gauge";
            case Type::Gauge:
                break;
        }
        return "gauge";
    }

    std::string& m_out;
    const Format m_format;
    const Family* m_family = nullptr;
};

// One media range of an Accept header: "type/subtype" and its weight.
struct MediaRange {
    std::string_view type;
    double weight = 1;
};

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
        text.remove_suffix(1);
    }
    return text;
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) {
            return false;
        }
    }
    return true;
}

// "type/subtype;param=value;q=0.5"; nothing when the weight is malformed.
std::optional<MediaRange> parseMediaRange(std::string_view text) {
    MediaRange range;
    const auto semicolon = text.find(';');
    range.type = trimBlanks(text.substr(0, semicolon));
    std::string_view params =
        semicolon == std::string_view::npos ? std::string_view() : text.substr(semicolon + 1);
    while (!params.empty()) {
        const auto next = params.find(';');
        const auto param = trimBlanks(params.substr(0, next));
        params = next == std::string_view::npos ? std::string_view() : params.substr(next + 1);
        if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') {
            continue;
        }
        const auto digits = param.substr(2);
        const auto [ptr, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), range.weight);
        if (ec != std::errc{} || ptr != digits.data() + digits.size() || range.weight < 0 ||
            range.weight > 1) {
            return std::nullopt;
        }
    }
    return range;
}

}  // namespace

Format negotiateFormat(std::string_view accept) {
    // The weight of each format is that of the most specific range naming it.
    double openMetrics = 0;
    double text = -1;
    int textSpecificity = -1;
    while (!accept.empty()) {
        const auto comma = accept.find(',');
        const auto item = accept.substr(0, comma);
        accept = comma == std::string_view::npos ? std::string_view() : accept.substr(comma + 1);
        const auto range = parseMediaRange(item);
        if (!range) {
            continue;
        }
        if (equalsIgnoringCase(range->type, "application/openmetrics-text")) {
            openMetrics = std::max(openMetrics, range->weight);
            continue;
        }
        int specificity = -1;
        if (equalsIgnoringCase(range->type, "text/plain")) {
            specificity = 2;
        } else if (equalsIgnoringCase(range->type, "text/*")) {
            specificity = 1;
        } else if (range->type == "*/*") {
            specificity = 0;
        }
        if (specificity > textSpecificity) {
            textSpecificity = specificity;
            text = range->weight;
        } else if (specificity >= 0 && specificity == textSpecificity) {
            text = std::max(text, range->weight);
        }
    }
    return openMetrics > 0 && openMetrics > text ? Format::OpenMetrics : Format::Text;
}

std::string_view contentType(Format format) {
    return format == Format::OpenMetrics
               ? "application/openmetrics-text; version=1.0.0; charset=utf-8"
               : "text/plain; version=0.0.4; charset=utf-8";
}

void appendLabelValue(std::string& out, std::string_view value) {
    while (!value.empty()) {
        const char c = value.front();
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '"') {
            out += "\\\"";
        } else if (c == '\n') {
            out += "\\n";
        } else if (static_cast<unsigned char>(c) < 0x80) {
            out += c;
        } else {
            const auto rune = common::decodeRune(value);
            if (rune.valid) {
                out.append(value.substr(0, rune.width));
            } else {
                common::appendRune(out, common::kInvalidRune);
            }
            value.remove_prefix(rune.width);
            continue;
        }
        value.remove_prefix(1);
    }
}

void appendExposition(std::string& out, const Readings& readings, Format format) {
    Writer writer(out, format);
    if (readings.cpuBusyRatio) {
        writer.begin(kCpuBusy);
        writer.sample({}, *readings.cpuBusyRatio);
    }
    if (!readings.coreBusyRatios.empty()) {
        writer.begin(kCoreBusy);
        std::array<char, 24> cpu{};
        for (std::size_t i = 0; i < readings.coreBusyRatios.size(); ++i) {
            const auto end = std::to_chars(cpu.data(), cpu.data() + cpu.size(), i).ptr;
            writer.sample({{"cpu", std::string_view(cpu.data(), end)}}, readings.coreBusyRatios[i]);
        }
    }
    if (readings.memory) {
        writer.begin(kMemoryUsed);
        writer.sample({}, readings.memory->usedBytes);
        writer.begin(kMemoryTotal);
        writer.sample({}, readings.memory->totalBytes);
    }
    if (readings.swap) {
        writer.begin(kSwapUsed);
        writer.sample({}, readings.swap->usedBytes);
        writer.begin(kSwapTotal);
        writer.sample({}, readings.swap->totalBytes);
    }
    if (!readings.interfaces.empty()) {
        writer.begin(kNetReceived);
        for (const auto& interface : readings.interfaces) {
            writer.sample({{"device", interface.name}}, interface.received);
        }
        writer.begin(kNetTransmitted);
        for (const auto& interface : readings.interfaces) {
            writer.sample({{"device", interface.name}}, interface.sent);
        }
    }
    if (!readings.disks.empty()) {
        writer.begin(kDiskRead);
        for (const auto& disk : readings.disks) {
            writer.sample({{"device", disk.device}}, disk.readBytes);
        }
        writer.begin(kDiskWritten);
        for (const auto& disk : readings.disks) {
            writer.sample({{"device", disk.device}}, disk.writtenBytes);
        }
    }
    if (!readings.temperatures.empty()) {
        writer.begin(kTemperature);
        for (const auto& sensor : readings.temperatures) {
            writer.sample({{"chip", sensor.chip}, {"label", sensor.label}}, sensor.celsius);
        }
    }
    writer.begin(kBuild);
    writer.sample({{"version", AppVersion}}, std::uint64_t{1});
    writer.end();
}

}  // namespace telvix::metrics
