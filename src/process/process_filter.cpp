/*
 * Matches processes against typed text: the needle is trimmed and lower-cased once, the process's
 * texts at each match.
 */
#include "process/process_filter.h"

#include "common/text.h"

namespace telvix::process {

ProcessFilter::ProcessFilter(std::string_view typed)
    : m_needle(common::toLowerSimple(common::trimSpace(typed))) {}

bool ProcessFilter::matches(const Process& process) const {
    if (m_needle.empty()) {
        return true;
    }
    const auto contains = [this](std::string_view text) {
        return common::toLowerSimple(text).find(m_needle) != std::string::npos;
    };
    // "12" finds PID 1234 but not 512, unless another field contains it.
    return std::to_string(process.key.pid).starts_with(m_needle) || contains(process.name) ||
           contains(process.user) || contains(process.commandLine);
}

}  // namespace telvix::process
