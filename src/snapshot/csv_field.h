#pragma once

#include <string>
#include <string_view>

namespace telvix::snapshot {

// One CSV field, in double quotes (inner quotes doubled) when it holds a comma, a quote, a CR or
// an LF, begins with Unicode white space, or is exactly "\.".
void appendCSVField(std::string& out, std::string_view field);

}  // namespace telvix::snapshot
