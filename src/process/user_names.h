#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace telvix::process {

// Names of UIDs, each looked up once: the cache holds one entry per UID ever asked for, so it
// does not grow from one refresh to the next. Not thread-safe; its reader's thread only.
class UserNames {
public:
    using Lookup = std::function<std::optional<std::string>(uid_t)>;

    // The system's user database (getpwuid_r) by default.
    explicit UserNames(Lookup lookup = systemLookup);

    // The user's name, escaped for display; the UID in decimal when it has none.
    const std::string& name(uid_t uid);
    std::size_t cached() const { return m_names.size(); }

    static std::optional<std::string> systemLookup(uid_t uid);

private:
    Lookup m_lookup;
    std::unordered_map<uid_t, std::string> m_names;
};

}  // namespace telvix::process
