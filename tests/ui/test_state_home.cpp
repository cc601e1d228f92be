#include <stdlib.h>

#include <filesystem>
#include <string>

namespace {

// The history and settings of the windows the tests build go to a folder of the program's own,
// removed at exit, never into the user's home.
struct StateHome {
    StateHome() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "telvix_ui_tests-state-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            folder = pattern;
            ::setenv("XDG_STATE_HOME", (folder / "state").c_str(), 1);
            ::setenv("XDG_CONFIG_HOME", (folder / "config").c_str(), 1);
        }
    }
    ~StateHome() {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    std::filesystem::path folder;
};

const StateHome stateHome;

}  // namespace
