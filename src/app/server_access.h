#pragma once

#include <QHostAddress>
#include <expected>
#include <optional>
#include <string>

#include "app/metrics_server.h"
#include "app/web_config.h"
#include "common/error.h"

namespace telvix::app {

// The server's access from a web configuration: its users, and its certificate chain and key
// read for TLS. Fails when a file cannot be read or used, or when TLS is wanted and Qt has no
// TLS backend. Needs the application object (TLS backends are plugins).
std::expected<ServerAccess, common::Error> serverAccess(const WebConfig& config);

// What to tell the user, once at start, when serving on address beyond loopback lets anyone
// read the metrics or sends passwords unencrypted; nothing on loopback or with TLS and users.
std::optional<std::string> exposureWarning(const QHostAddress& address, const ServerAccess& access);

}  // namespace telvix::app
