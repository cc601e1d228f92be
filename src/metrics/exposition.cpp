/*
 * Builds the text of a scrape and chooses its format from an Accept header. For each registered
 * family, appendExposition lets the family's function fill a FamilyText with finished sample
 * texts, then has the Writer put the metadata lines and the sample name around them. The build
 * metric and the end marker follow the last family. Label values on both paths go through
 * appendLabelValue, so escaping is the same everywhere. The response header and the body agree
 * only if contentType and appendExposition are given the same Format.
 */
#include "metrics/exposition.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <type_traits>
#include <vector>

#include "common/app_info.h"
#include "common/number_format.h"
#include "common/utf8.h"
#include "monitor/registry.h"

namespace telvix::metrics {
namespace {

enum class Type { Gauge, Counter, Info };

// A metric family. Sample names are the family name, with "_total" for a counter and "_info"
// for an info metric; the text format has no info type and shows it as a gauge of that name.
struct Family {
    // The views own nothing, so the texts behind them must outlive the Family.
    std::string_view name;
    Type type;
    std::string_view unit;  // the name's unit suffix, for OpenMetrics' # UNIT; empty for none
    // Written as it stands, so it must hold no line feed, which would end the metadata line early.
    std::string_view help;
};

constexpr Family kBuild{"telvix_build", Type::Info, "", "Version of the running Telvix."};

using monitor::Label;

// Non-finite values are spelled out here because the text formats want NaN, +Inf and -Inf, where
// standard number formatting gives nan and inf.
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
    // The largest 64-bit value has 20 digits, so the conversion cannot run out of room and its
    // error code needs no check.
    std::array<char, 24> buffer{};
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value).ptr;
    out.append(buffer.data(), end);
}

class Writer {
public:
    Writer(std::string& out, Format format) : m_out(out), m_format(format) {}

    // Must come before any sample, which takes its name and suffix from the family kept here. Only
    // the address is kept, so the family must live until its last sample is written. For a counter
    // named x, the text format declares x_total and OpenMetrics declares x, while the samples are
    // called x_total in both.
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

    // Any value type other than double is converted to an unsigned 64-bit integer, so a negative
    // or fractional value of such a type would come out wrong.
    template <typename Value>
    void sample(std::initializer_list<Label> labels, Value value) {
        m_out += m_family->name;
        appendSuffix();
        if (labels.size() != 0) {
            // The first label is preceded by the opening brace and later ones by a comma, giving
            // {a="1",b="2"}. Without labels no braces are written.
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

    // Samples of the family begun last, each its text after the name.
    void samples(const std::vector<std::string>& texts) {
        for (const std::string& text : texts) {
            m_out += m_family->name;
            appendSuffix();
            m_out += text;
            m_out += '\n';
        }
    }

    // Call it last: OpenMetrics requires the marker as the final line, which lets a scraper notice
    // a body that was cut off.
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
    // Null until begin is called; the sample methods dereference it unchecked.
    const Family* m_family = nullptr;
};

// The samples of one family as their text after the sample name: labels, space, value.
class FamilyText final : public monitor::FamilySamples {
public:
    void add(std::initializer_list<Label> labels, double value) override {
        appendLabels(labels);
        // The new element starts as a copy of the label text, and the value is then appended to it
        // in place.
        appendDouble(samples.emplace_back(m_labels), value);
    }
    void add(std::initializer_list<Label> labels, std::uint64_t value) override {
        appendLabels(labels);
        appendInteger(samples.emplace_back(m_labels), value);
    }

    // Has to be emptied between families when one object serves several, since add only appends.
    std::vector<std::string> samples;

private:
    // Leaves the text up to the value in m_labels: {a="1"} and a space, or just the space when
    // there are no labels.
    void appendLabels(std::initializer_list<Label> labels) {
        m_labels.clear();
        char separator = '{';
        for (const Label& label : labels) {
            m_labels += separator;
            m_labels += label.name;
            m_labels += "=\"";
            appendLabelValue(m_labels, label.value);
            m_labels += '"';
            separator = ',';
        }
        if (labels.size() != 0) {
            m_labels += '}';
        }
        m_labels += ' ';
    }

    // A member so that its storage is reused from one sample to the next.
    std::string m_labels;
};

// One media range of an Accept header: "type/subtype" and its weight.
struct MediaRange {
    // Points into the header text, which must outlive the range.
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

// Folds ASCII letters only, independent of the locale.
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
        // Parameters other than the weight, such as version=1.0.0, are skipped and do not affect
        // the choice.
        if (param.size() < 2 || (param[0] != 'q' && param[0] != 'Q') || param[1] != '=') {
            continue;
        }
        const auto digits = param.substr(2);
        const auto [ptr, ec] =
            std::from_chars(digits.data(), digits.data() + digits.size(), range.weight);
        // The number must fill the whole parameter: 0.5x is rejected, as are an empty weight, -1
        // and 2. One bad weight discards the entire range, not just the parameter.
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
    // Below any valid weight, so that a header naming only OpenMetrics selects it even at a low
    // weight.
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
            // Bytes from 0x80 up are decoded as a sequence, so a valid multi-byte character is
            // copied whole.
            const auto rune = common::decodeRune(value);
            if (rune.valid) {
                out.append(value.substr(0, rune.width));
            } else {
                common::appendRune(out, common::kInvalidRune);
            }
            // The decoded width applies to invalid input too; it must be at least 1 or the loop
            // would not end.
            value.remove_prefix(rune.width);
            continue;
        }
        value.remove_prefix(1);
    }
}

void appendExposition(std::string& out, const Readings& readings, Format format) {
    Writer writer(out, format);
    FamilyText family;
    for (const monitor::FamilyDef& def : monitor::families()) {
        family.samples.clear();
        def.samples(readings, family);
        // A family without samples is left out entirely, so no metadata lines appear for a reading
        // that is missing.
        if (family.samples.empty()) {
            continue;
        }
        // Declared outside the call because the writer keeps its address until the samples are
        // written.
        const Family described{
            def.name, def.type == monitor::FamilyType::Counter ? Type::Counter : Type::Gauge,
            def.unit, def.help};
        writer.begin(described);
        writer.samples(family.samples);
    }
    // Written even when the readings are empty, so a scrape has at least this one sample, whose
    // information is in the label and whose value is 1.
    writer.begin(kBuild);
    writer.sample({{"version", AppVersion}}, std::uint64_t{1});
    writer.end();
}

}  // namespace telvix::metrics
