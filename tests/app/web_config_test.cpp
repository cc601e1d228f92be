/*
 * Feeds YAML-like text to parseWebConfig and real files to loadWebConfig, then asks
 * exposureWarning about listen addresses. A successful parse gives an optional TLS part and a list
 * of users with their hashes. A refused text gives an error that begins with the line at fault,
 * while a file that cannot be read gives one that begins with its path. Only the file test touches
 * the disk.
 */
#include "app/web_config.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QHostAddress>
#include <filesystem>
#include <fstream>

#include "app/server_access.h"

namespace telvix::app {
namespace {

// The parser must accept this as a bcrypt hash wherever a user is expected to be read; no password
// is checked against it here.
constexpr const char* kHash = "$2b$04$abcdefghijklmnopqrstuuV3duMsC0HpUex6N9qapiuOHHWkwRXVm";

TEST(WebConfig, ReadsTheExportersForm) {
    // One section is indented by two spaces and the other by four, so each may choose its own
    // depth. The line of alice ends in CRLF, and the carriage return must not become part of her
    // hash.
    const std::string text = std::string(R"(---
# TLS and two users
tls_server_config:
  cert_file: tls/server.crt   # the chain
  key_file: "/etc/telvix/server key.pem"

basic_auth_users:
    alice: )") + kHash + "\r\n    'bob smith': \"" +
                             kHash + "\" # quoted\n";
    const auto config = parseWebConfig(text, "/etc/telvix");
    // The streamed text is evaluated only when the assertion fails, so error() is not called on a
    // result that holds a config.
    ASSERT_TRUE(config) << config.error().message;
    ASSERT_TRUE(config->tls);
    // A relative path is joined to the folder given as second argument, while the absolute key
    // path below stays as written. Its quotes allow the space in the name.
    EXPECT_EQ(config->tls->certFile, "/etc/telvix/tls/server.crt");
    EXPECT_EQ(config->tls->keyFile, "/etc/telvix/server key.pem");
    const std::vector<std::pair<std::string, std::string>> users{{"alice", kHash},
                                                                 {"bob smith", kHash}};
    EXPECT_EQ(config->users, users);
}

TEST(WebConfig, AnEmptyFileOrEmptySectionsAskNothing) {
    // A byte order mark before the document start is skipped, and a section key with nothing below
    // it counts as an empty section rather than an error.
    for (const char* text :
         {"", "# nothing\n\n", "---\n", "\xEF\xBB\xBF---\n", "basic_auth_users:\n"}) {
        const auto config = parseWebConfig(text, "/");
        ASSERT_TRUE(config) << text << config.error().message;
        EXPECT_FALSE(config->tls);
        EXPECT_TRUE(config->users.empty());
    }
}

TEST(WebConfig, RefusesWhatItDoesNotReadAndSaysWhere) {
    const std::string hash = kHash;
    struct Case {
        std::string text;
        const char* error;
    };
    const Case cases[] = {
        {"tls_server_config:\n  cert_file: a\n",
         "line 1: tls_server_config needs cert_file and key_file"},
        {"tls_server_config:\n  cert_file: a\n  key_file: b\n  client_ca_file: c\n",
         "line 4: tls_server_config: client_ca_file is not supported"},
        {"tls_server_config:\n  cert_file:\n  key_file: b\n",
         "line 2: tls_server_config: cert_file wants a file name"},
        {"tls_server_config: yes\n", "line 1: tls_server_config needs cert_file and key_file"},
        {"http_server_config:\n  http2: false\n", "line 1: http_server_config is not supported"},
        {"basic_auth_users:\n  alice: secret\n",
         "line 2: basic_auth_users: the password of alice is not a bcrypt hash"},
        {"basic_auth_users:\n  alice: " + hash + "\n  alice: " + hash + "\n",
         "line 3: alice is given twice"},
        {"basic_auth_users:\n\talice: " + hash + "\n", "line 2: indent with spaces, not tabs"},
        {"basic_auth_users:\n  alice: " + hash + "\n bob: " + hash + "\n",
         "line 3: the indentation matches no key above"},
        {"basic_auth_users:\n  alice: " + hash + "\n    bob: " + hash + "\n",
         "line 3: alice already has a value"},
        {"basic_auth_users: {alice: x}\n", "line 1: a value starting with '{' is not read here"},
        {"basic_auth_users:\n  - alice\n", "line 2: lists are not read here"},
        {"basic_auth_users:\n  alice: \"" + hash + "\n",
         "line 2: the quoted text does not end on its line"},
        {"basic_auth_users:\n  alice: \"a\\n\"\n",
         "line 2: only \\\" and \\\\ are read as escapes"},
        {"basic_auth_users:\n  alice:" + hash + "\n", "line 2: expected \"key: value\""},
        {"  basic_auth_users:\n", "line 1: the first key is not indented"},
        {"basic_auth_users\n", "line 1: expected \"key: value\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto config = parseWebConfig(c.text, "/");
        ASSERT_FALSE(config);
        // Only the beginning is compared, so the parser may add advice after the expected part.
        EXPECT_TRUE(config.error().message.starts_with(c.error)) << config.error().message;
    }
}

TEST(WebConfig, ReadsOnlyARegularFile) {
    // The process id keeps test processes that run at the same time out of each other's folder.
    const auto folder = std::filesystem::temp_directory_path() /
                        ("telvix-web-config-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto file = folder / "web.yml";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(file) << "tls_server_config:\n  cert_file: c.pem\n  key_file: k.pem\n";
    const auto config = loadWebConfig(file);
    ASSERT_TRUE(config) << config.error().message;
    // A relative name is resolved against the folder of the config file, not the working
    // directory.
    EXPECT_EQ(config->tls->certFile, folder / "c.pem");

    const auto fifo = folder / "fifo.yml";
    // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so the
    // load must refuse it without waiting.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto refused = loadWebConfig(fifo);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message, fifo.string() + ": not a regular file");
    const auto missing = loadWebConfig(folder / "missing.yml");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message,
              (folder / "missing.yml").string() + ": No such file or directory");
    std::filesystem::remove_all(folder);
}

TEST(WebConfig, WarnsWhenTheMetricsOrPasswordsAreOpenBeyondLoopback) {
    ServerAccess open;
    ServerAccess passwords{.tls = std::nullopt, .users = {{"alice", kHash}}};
    // A default QSslConfiguration is enough here: no certificate is loaded, and the warning still
    // goes away once the optional holds a value.
    ServerAccess safe{.tls = QSslConfiguration(), .users = {{"alice", kHash}}};
    EXPECT_FALSE(exposureWarning(QHostAddress::LocalHost, open));
    EXPECT_FALSE(exposureWarning(QHostAddress::LocalHostIPv6, open));
    EXPECT_TRUE(
        exposureWarning(QHostAddress::Any, open)->starts_with("the metrics are open to anyone"));
    // A single address outside loopback warns just as the wildcard addresses do.
    EXPECT_TRUE(exposureWarning(QHostAddress(QStringLiteral("192.0.2.1")), open));
    // With users but no TLS, basic authentication sends the passwords readable over the network,
    // so the warning names them first.
    EXPECT_TRUE(
        exposureWarning(QHostAddress::AnyIPv6, passwords)->starts_with("passwords and metrics"));
    EXPECT_FALSE(exposureWarning(QHostAddress::Any, safe));
}

}  // namespace
}  // namespace telvix::app
