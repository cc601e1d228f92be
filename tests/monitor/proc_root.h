#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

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

private:
    void show(const std::filesystem::path& folder);

    std::filesystem::path m_base;
    std::filesystem::path m_root;
    int m_generation = 0;
};

}  // namespace telvix::monitor
