#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace telvix::app {

// Command-line arguments are bytes, and Qt's text would turn those that are not UTF-8 into
// U+FFFD for good. Each such byte is kept as a lone surrogate U+DC80..U+DCFF instead, which no
// valid UTF-8 decodes to, so argumentBytes gives back exactly the bytes argumentText was given.
QString argumentText(std::string_view bytes);
std::string argumentBytes(const QString& text);

}  // namespace telvix::app
