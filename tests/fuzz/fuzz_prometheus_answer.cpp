// Any bytes as an answer of Prometheus' API: the readers end without fault, keep within their
// limits, and take only what is JSON from end to end.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "check.h"
#include "fleet/answer.h"
#include "fleet/json_cursor.h"

namespace {

using telvix::fuzz::check;

bool wholeJson(std::string_view text) {
    telvix::fleet::JsonCursor json(text);
    return json.skip() && json.atEnd();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const telvix::fleet::AnswerLimits limits{.series = 8, .points = 64};
    const bool json = wholeJson(text);
    if (const auto series = telvix::fleet::parseQueryAnswer(text, limits)) {
        check(json, "an answer taken is JSON");
        check(series->size() <= limits.series, "no more series than allowed");
        std::size_t points = 0;
        for (const auto& s : *series) {
            points += s.points.size();
        }
        check(points <= limits.points, "no more points than allowed");
    } else if (series.error().fault == telvix::fleet::AnswerFault::NotJson) {
        check(!json, "JSON is not called malformed");
    }
    if (const auto targets = telvix::fleet::parseTargetsAnswer(text, limits)) {
        check(json, "a targets answer taken is JSON");
        check(targets->size() <= limits.series, "no more targets than allowed");
    }
    return 0;
}
