/*
 * Turns raw tool output into the text of a report. Outputs are trimmed and joined into sections,
 * the distribution's name is picked out of os-release text, and Report::String lays out the head
 * lines, notes and bannered sections, leaving out what is empty. Joining and layout both add up
 * sizes first, so that large texts are copied into one reserved buffer.
 */
#include "profile/profile.h"

#include <map>
#include <string_view>
#include <utility>

#include "common/text.h"

namespace telvix::profile {

std::string joinSections(const std::vector<std::string>& chunks) {
    std::string joined;
    // One allocation: a chunk may be a tool's 16 MiB.
    std::size_t size = 0;
    for (const std::string& chunk : chunks) {
        // The 2 is for the blank line between chunks. The sum is an upper bound, since trimming
        // only shortens a chunk.
        size += chunk.size() + 2;
    }
    joined.reserve(size);
    for (const std::string& chunk : chunks) {
        const std::string_view text = common::trimSpace(chunk);
        if (text.empty()) {
            continue;
        }
        // Tests the result rather than the position, so skipped chunks leave no stray gap: "",
        // "a", " b " gives "a", a blank line, "b".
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
            // Strips every quote at both ends; a value of nothing but quotes becomes empty, so
            // PRETTY_NAME="" falls through to NAME below.
            value = first == std::string_view::npos
                        ? std::string_view()
                        : value.substr(first, value.find_last_not_of('"') - first + 1);
            // A repeated key keeps its last value.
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
    const std::pair<const char*, const std::string*> blocks[] = {
        {"HARDWARE", &Hardware},
        {"STORAGE", &Storage},
        {"NETWORK", &Network},
        {"SECURITY", &Security},
    };
    // Appended piece by piece into one allocation: the sections may hold floods of 16 MiB.
    std::size_t size = 64 + Distro.size() + Kernel.size();
    for (const std::string& note : Notes) {
        size += note.size() + 3;
    }
    for (const auto& block : blocks) {
        // A section adds 11 bytes of banner marks and newlines plus its name, at most 8 now, so 24
        // is enough. Too small a figure would only cost a reallocation.
        size += block.second->size() + 24;
    }
    std::string text;
    text.reserve(size);
    const auto line = [&text](std::string_view head, std::string_view body) {
        text += head;
        text += body;
        text += '\n';
    };
    line("Generated: ", GeneratedAt.displayForm());
    if (!Distro.empty()) {
        line("Distro: ", Distro);
    }
    if (!Kernel.empty()) {
        line("Kernel: ", Kernel);
    }
    if (!Notes.empty()) {
        text += "\nNotes:\n";
        for (const std::string& note : Notes) {
            line("- ", note);
        }
    }
    for (const auto& [banner, section] : blocks) {
        if (!section->empty()) {
            text += "\n=== ";
            text += banner;
            text += " ===\n";
            text += *section;
            text += '\n';
        }
    }
    const std::string_view kept = common::trimSpace(text);
    // The offset is taken while kept still points into unchanged text. The tail is cut before the
    // front, because the new length counts from the old start; trimming in place avoids a second
    // copy.
    const auto front = static_cast<std::size_t>(kept.data() - text.data());
    text.resize(front + kept.size());
    text.erase(0, front);
    return text;
}

}  // namespace telvix::profile
