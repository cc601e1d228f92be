/*
 * Resolves UIDs to display text through a replaceable lookup function. The escaped answer is
 * cached, and so is the decimal fallback, so a UID without a name is not looked up again in the
 * same object.
 */
#include "process/user_names.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <utility>
#include <vector>

#include "process/display_text.h"

namespace telvix::process {

UserNames::UserNames(Lookup lookup) : m_lookup(std::move(lookup)) {}

const std::string& UserNames::name(uid_t uid) {
    const auto found = m_names.find(uid);
    if (found != m_names.end()) {
        return found->second;
    }
    const auto looked = m_lookup(uid);
    auto shown = looked && !looked->empty() ? escapeForDisplay(*looked) : std::to_string(uid);
    // The map does not move its elements as it grows, so a returned reference survives later
    // calls.
    return m_names.emplace(uid, std::move(shown)).first->second;
}

std::optional<std::string> UserNames::systemLookup(uid_t uid) {
    const long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
    for (;;) {
        passwd entry{};
        passwd* result = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &result);
        // The entry did not fit: double the buffer, 1024 to 2048 say, until it has reached 1 MiB.
        // Past that, ERANGE counts as no name.
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error != 0 || result == nullptr) {
            return std::nullopt;
        }
        return std::string(result->pw_name);
    }
}

}  // namespace telvix::process
