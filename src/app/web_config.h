#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/error.h"

// The web configuration file of `telvix serve --web-config`, in the YAML form Prometheus'
// exporters read:
//
//   tls_server_config:
//     cert_file: server.crt     # PEM: the certificate, then any intermediates
//     key_file: server.key
//   basic_auth_users:
//     alice: $2y$10$...         # bcrypt hashes, as htpasswd -nB makes them
//
// Only these keys, block mappings, plain and quoted scalars and comments are read; anything
// else is an error naming its line. Pure functions, any thread (loadWebConfig reads the file).
namespace telvix::app {

struct WebConfig {
    struct Tls {
        std::filesystem::path certFile;
        std::filesystem::path keyFile;
    };
    std::optional<Tls> tls;
    std::vector<std::pair<std::string, std::string>> users;  // name and bcrypt hash, in file order
};

// Parses text; relative file names are taken from folder. Errors start with "line N: ".
std::expected<WebConfig, common::Error> parseWebConfig(std::string_view text,
                                                       const std::filesystem::path& folder);

// Reads and parses a regular file of at most 64 KiB, relative names taken from its folder.
// Errors start with the file's name.
std::expected<WebConfig, common::Error> loadWebConfig(const std::filesystem::path& file);

}  // namespace telvix::app
