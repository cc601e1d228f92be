#include "profile/profile.h"

#include <map>

#include "common/text.h"

namespace telvix::profile {

std::string joinSections(const std::vector<std::string>& chunks) {
    std::string joined;
    for (const std::string& chunk : chunks) {
        const std::string_view text = common::trimSpace(chunk);
        if (text.empty()) {
            continue;
        }
        if (!joined.empty()) {
            joined += "\n\n";
        }
        joined += text;
    }
    return joined;
}

// os-release(5): KEY=value lines, values optionally quoted, "#" comments.
std::string parseOSReleasePretty(std::string_view osRelease) {
    std::map<std::string, std::string, std::less<>> values;
    for (;;) {
        const auto end = osRelease.find('\n');
        const std::string_view line = common::trimSpace(osRelease.substr(0, end));
        const auto equals = line.find('=');
        if (!line.empty() && !line.starts_with('#') && equals != std::string_view::npos) {
            std::string_view value = line.substr(equals + 1);
            const auto first = value.find_first_not_of('"');
            value = first == std::string_view::npos
                        ? std::string_view()
                        : value.substr(first, value.find_last_not_of('"') - first + 1);
            values.insert_or_assign(std::string(line.substr(0, equals)), std::string(value));
        }
        if (end == std::string_view::npos) {
            break;
        }
        osRelease.remove_prefix(end + 1);
    }
    const auto get = [&](std::string_view key) {
        const auto it = values.find(key);
        return it == values.end() ? std::string() : it->second;
    };
    if (std::string pretty = get("PRETTY_NAME"); !pretty.empty()) {
        return pretty;
    }
    const std::string name = get("NAME");
    if (name.empty()) {
        return {};
    }
    const std::string version = get("VERSION");
    return version.empty() ? name : name + " " + version;
}

std::string Report::String() const {
    std::string text = "Generated: " + GeneratedAt.displayForm() + "\n";
    if (!Distro.empty()) {
        text += "Distro: " + Distro + "\n";
    }
    if (!Kernel.empty()) {
        text += "Kernel: " + Kernel + "\n";
    }
    if (!Notes.empty()) {
        text += "\nNotes:\n";
        for (const std::string& note : Notes) {
            text += "- " + note + "\n";
        }
    }
    const std::pair<const char*, const std::string*> blocks[] = {
        {"HARDWARE", &Hardware},
        {"STORAGE", &Storage},
        {"NETWORK", &Network},
        {"SECURITY", &Security},
    };
    for (const auto& [banner, section] : blocks) {
        if (!section->empty()) {
            text += std::string("\n=== ") + banner + " ===\n" + *section + "\n";
        }
    }
    return std::string(common::trimSpace(text));
}

}  // namespace telvix::profile
