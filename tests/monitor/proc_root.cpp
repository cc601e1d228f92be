#include "proc_root.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace telvix::monitor {

ProcRoot::ProcRoot() {
    std::string base = (std::filesystem::temp_directory_path() / "telvix-proc-XXXXXX").string();
    if (::mkdtemp(base.data()) == nullptr) {
        throw std::runtime_error("cannot create a temporary folder");
    }
    m_base = base;
    m_root = m_base / "proc";
    show(m_base / "nothing");
}

ProcRoot::~ProcRoot() {
    std::error_code ignored;
    std::filesystem::remove_all(m_base, ignored);
}

void ProcRoot::showFixture(std::string_view name) {
    show(std::filesystem::path(TELVIX_FIXTURES) / "proc" / name);
}

void ProcRoot::showFiles(const std::map<std::string, std::string>& files) {
    const auto folder = m_base / ("files" + std::to_string(++m_generation));
    std::filesystem::create_directories(folder);
    for (const auto& [name, text] : files) {
        const auto file = folder / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    show(folder);
}

void ProcRoot::show(const std::filesystem::path& folder) {
    const auto link = m_base / "next";
    std::filesystem::create_directory_symlink(folder, link);
    std::filesystem::rename(link, m_root);
}

}  // namespace telvix::monitor
