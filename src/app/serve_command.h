#pragma once

#include <QHostAddress>
#include <QString>
#include <optional>

namespace telvix::app {

// Serves the metrics endpoint on address:port until SIGINT or SIGTERM, with TLS and passwords
// when a web configuration file is named. While it records the history (recordHistory, unless
// switched off in the settings) it samples twice a second; otherwise only when scraped. argc and
// argv are the program's, for the application object.
int serveCommand(int& argc, char** argv, const QHostAddress& address, quint16 port,
                 const std::optional<QString>& webConfig, bool recordHistory);

}  // namespace telvix::app
