/*
 * Checks the syntax of a typed server address and rebuilds it as a base for API paths; no name is
 * resolved. serverBase trims the text, refuses characters that do not belong, then splits it into
 * scheme, authority and path. Host and port are parsed only to be checked, and the result is put
 * together from the authority as typed.
 */
#include "fleet/server_url.h"

#include <algorithm>
#include <cctype>

namespace telvix::fleet {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::ranges::transform(out, out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool validPort(std::string_view port) {
    // The order matters: the length and digit checks come first so that std::stoi can neither
    // throw nor overflow. Ports 1 to 65535 pass.
    return !port.empty() && port.size() <= 5 &&
           std::ranges::all_of(port, [](unsigned char c) { return std::isdigit(c); }) &&
           std::stoi(std::string(port)) > 0 && std::stoi(std::string(port)) < 65536;
}

}  // namespace

std::expected<std::string, UrlProblem> serverBase(std::string_view typed) {
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.front()))) {
        typed.remove_prefix(1);
    }
    while (!typed.empty() && std::isspace(static_cast<unsigned char>(typed.back()))) {
        typed.remove_suffix(1);
    }
    if (typed.empty()) {
        return std::unexpected(UrlProblem::Empty);
    }
    // The ends are trimmed by now, so white space found here lies inside the address.
    for (const char c : typed) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= ' ' || byte == 0x7F || c == '?' || c == '#') {
            return std::unexpected(UrlProblem::BadCharacter);
        }
    }
    std::string scheme = "http";
    if (const auto colon = typed.find("://"); colon != std::string_view::npos) {
        scheme = lower(typed.substr(0, colon));
        typed.remove_prefix(colon + 3);
    }
    if (scheme != "http" && scheme != "https") {
        return std::unexpected(UrlProblem::Scheme);
    }
    // Without a slash find gives npos, which substr would reject by throwing; the minimum turns it
    // into an empty path. "prometheus:9090/prom/" splits into "prometheus:9090" and, once trimmed,
    // "/prom".
    const std::size_t slash = std::min(typed.find('/'), typed.size());
    const std::string_view authority = typed.substr(0, slash);
    std::string_view path = typed.substr(slash);
    while (path.ends_with('/')) {
        path.remove_suffix(1);
    }
    // user:password@ may come first; the host is what follows the last @.
    const std::string_view hostPort = authority.substr(authority.rfind('@') + 1);
    std::string_view host = hostPort;
    std::string_view port;
    // An IPv6 address in brackets has colons of its own, so the port is looked for only after the
    // bracket: "[::1]:9090" gives host "[::1]" and port "9090".
    if (hostPort.starts_with('[')) {
        const auto close = hostPort.find(']');
        if (close == std::string_view::npos) {
            return std::unexpected(UrlProblem::NoHost);
        }
        host = hostPort.substr(0, close + 1);
        const std::string_view rest = hostPort.substr(close + 1);
        if (!rest.empty()) {
            if (!rest.starts_with(':')) {
                return std::unexpected(UrlProblem::BadPort);
            }
            port = rest.substr(1);
            if (!validPort(port)) {
                return std::unexpected(UrlProblem::BadPort);
            }
        }
    } else if (const auto colon = hostPort.rfind(':'); colon != std::string_view::npos) {
        host = hostPort.substr(0, colon);
        port = hostPort.substr(colon + 1);
        if (!validPort(port)) {
            return std::unexpected(UrlProblem::BadPort);
        }
    }
    if (host.empty() || host == "[]") {
        return std::unexpected(UrlProblem::NoHost);
    }
    return scheme + "://" + std::string(authority) + std::string(path);
}

}  // namespace telvix::fleet
