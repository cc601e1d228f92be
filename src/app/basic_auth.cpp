/*
 * Decides whether an Authorization value carries a known name and password. The value is decoded
 * and split, the name is looked up, and the password's digest is compared with the one remembered
 * for that user; bcrypt runs when that does not settle it. Calls change both the remembered
 * digests and the crypt work area without a lock.
 */
#include "app/basic_auth.h"

#include <crypt.h>

#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <cstring>

namespace telvix::app {
namespace {

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// Compares all of both, so that the time taken does not tell how much matched.
bool sameBytes(std::string_view a, std::string_view b) {
    // Unequal lengths seed the result, since the loop stops at the shorter view and a mere prefix
    // would otherwise count as equal.
    unsigned char difference = a.size() == b.size() ? 0 : 1;
    for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

std::string_view view(const QByteArray& bytes) {
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

QByteArray digest(const std::string& password) {
    return QCryptographicHash::hash(
        QByteArrayView(password.data(), static_cast<qsizetype>(password.size())),
        QCryptographicHash::Sha256);
}

}  // namespace

// emplace keeps the first entry when a name occurs twice.
BasicAuth::BasicAuth(std::vector<User> users) : m_crypt(std::make_unique<crypt_data>()) {
    for (auto& [name, hash] : users) {
        m_hashes.emplace(std::move(name), std::move(hash));
    }
}

// Defined here, where crypt_data is complete; the header only declares it, and unique_ptr needs
// the full type to delete it.
BasicAuth::~BasicAuth() = default;
BasicAuth::BasicAuth(BasicAuth&&) noexcept = default;
BasicAuth& BasicAuth::operator=(BasicAuth&&) noexcept = default;

bool BasicAuth::accepts(std::string_view authorization) {
    constexpr std::string_view kScheme = "Basic ";
    if (authorization.size() <= kScheme.size() ||
        !equalsIgnoringCase(authorization.substr(0, kScheme.size()), kScheme)) {
        return false;
    }
    const auto encoded = authorization.substr(kScheme.size());
    const auto decoded = QByteArray::fromBase64Encoding(
        QByteArray(encoded.data(), static_cast<qsizetype>(encoded.size())),
        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return false;
    }
    const std::string credentials = decoded.decoded.toStdString();
    // Only the first colon separates, so "bob:a:b" gives the name bob and the password "a:b".
    const auto colon = credentials.find(':');
    if (colon == std::string::npos) {
        return false;
    }
    const std::string_view name = std::string_view(credentials).substr(0, colon);
    const std::string password = credentials.substr(colon + 1);
    // crypt(3) would read a password only up to a zero byte.
    if (password.find('\0') != std::string::npos || m_hashes.empty()) {
        return false;
    }
    const auto user = m_hashes.find(name);
    if (user == m_hashes.end()) {
        // As long as for a real user, so that the time does not tell which names exist.
        matches(m_hashes.begin()->second, password);
        return false;
    }
    const QByteArray hashed = digest(password);
    // A differing digest is no refusal yet: the password still goes through bcrypt below.
    if (const auto known = m_accepted.find(name);
        known != m_accepted.end() && sameBytes(view(known->second), view(hashed))) {
        return true;
    }
    if (!matches(user->second, password)) {
        return false;
    }
    // Reached only after a match, so a wrong password never replaces the remembered digest.
    m_accepted.insert_or_assign(std::string(name), hashed);
    return true;
}

bool BasicAuth::matches(const std::string& hash, const std::string& password) {
    // Clears what the previous call left, as crypt_r expects a zeroed work area. The stored hash
    // then serves as the setting, because it contains the cost and salt needed to reproduce it.
    std::memset(m_crypt.get(), 0, sizeof(crypt_data));
    const char* result = crypt_r(password.c_str(), hash.c_str(), m_crypt.get());
    // A failed crypt returns null or a string starting with '*', never the hash.
    return result && sameBytes(result, hash);
}

}  // namespace telvix::app
