#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace telvix::fleet {

enum class UrlProblem {
    Empty,
    Scheme,  // neither http nor https
    NoHost,
    BadPort,
    BadCharacter,  // white space, a control character, or a query or fragment
};

// The base of a Prometheus server's API from what the user typed: "prometheus:9090" is taken as
// "http://prometheus:9090", and a path (a server behind a route prefix) is kept without its
// trailing slash, so "/api/v1/..." can follow.
std::expected<std::string, UrlProblem> serverBase(std::string_view typed);

}  // namespace telvix::fleet
