#pragma once

namespace telvix {

// The program's name, version and build label, shown in the window and in the HTML reports.
inline constexpr const char* AppTitle = "Telvix 2.0";
inline constexpr const char* AppVersion = "2.1.3";
inline constexpr const char* BuildInfo = "Developer";

}  // namespace telvix
