#pragma once

#include <chrono>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace telvix::monitor {

// A stand-in for /proc that a test can switch to other contents in one step, even while
// another thread reads it: the root is a symbolic link, replaced by an atomic rename.
// It starts out pointing at nothing, like a root that does not exist.
class ProcRoot {
public:
    ProcRoot();
    ~ProcRoot();
    ProcRoot(const ProcRoot&) = delete;
    ProcRoot& operator=(const ProcRoot&) = delete;

    const std::filesystem::path& path() const { return m_root; }

    // tests/fixtures/proc/<name>
    void showFixture(std::string_view name);
    // Files by path below the root ("stat", "net/dev") with their text.
    void showFiles(const std::map<std::string, std::string>& files);
    // Named pipes by path below the root: a read of one waits until feedPipes writes it, so
    // a test knows when the reader has taken those readings.
    void showPipes(const std::vector<std::string>& names);
    // Writes each text into its pipe of the current root as soon as a reader has opened it;
    // false when some pipe found no reader within the patience, by default a minute: on any
    // machine, a reader that has not come by then never will.
    bool feedPipes(const std::map<std::string, std::string>& texts,
                   std::chrono::milliseconds patience = std::chrono::minutes(1));

private:
    void show(const std::filesystem::path& folder);

    std::filesystem::path m_base;
    std::filesystem::path m_root;
    int m_generation = 0;
};

}  // namespace telvix::monitor
