#pragma once

#include <QByteArray>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct crypt_data;

namespace telvix::app {

// Checks HTTP basic authentication against bcrypt hashes with the system's crypt(3). A
// password once accepted is remembered per user as its SHA-256, so that a scrape every few
// seconds does not pay for bcrypt each time. One thread at a time.
class BasicAuth {
public:
    using User = std::pair<std::string, std::string>;  // name, bcrypt hash

    explicit BasicAuth(std::vector<User> users = {});
    ~BasicAuth();
    BasicAuth(BasicAuth&&) noexcept;
    BasicAuth& operator=(BasicAuth&&) noexcept;

    // Whether there is any user, so that requests need credentials.
    bool required() const { return !m_hashes.empty(); }

    // Whether the value of an Authorization field names a user with the right password.
    bool accepts(std::string_view authorization);

private:
    bool matches(const std::string& hash, const std::string& password);

    std::map<std::string, std::string, std::less<>> m_hashes;
    std::map<std::string, QByteArray, std::less<>> m_accepted;
    std::unique_ptr<crypt_data> m_crypt;
};

}  // namespace telvix::app
