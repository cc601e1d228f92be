#pragma once

#include <string>
#include <string_view>

#include "process/process.h"

namespace telvix::process {

// What the user typed into the filter, ready to match: white space around it ignored, case
// folded (Unicode simple lower case).
class ProcessFilter {
public:
    explicit ProcessFilter(std::string_view typed = {});

    bool empty() const { return m_needle.empty(); }
    // True when the name, command line or user contains the text, or the PID starts with it.
    bool matches(const Process& process) const;

private:
    std::string m_needle;
};

}  // namespace telvix::process
