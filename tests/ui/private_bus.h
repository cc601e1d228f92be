#pragma once

#include <signal.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>

namespace telvix::ui::testing {

// A session bus of the test's own, in a temporary folder, ended with the object. address() is
// empty when dbus-daemon is missing or did not start.
class PrivateBus {
public:
    // Each early return leaves the address empty and m_pid at 0, so the destructor has no daemon
    // to end.
    PrivateBus() {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty() || !m_dir.isValid()) {
            return;
        }
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly)) {
            return;
        }
        // The socket goes into the temporary folder, so parallel runs do not meet. The policy lets
        // any client send, receive and own names; FakePortal needs the last to take the portal's
        // name.
        file.write(QStringLiteral("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                                  "<policy context=\"default\"><allow send_destination=\"*\"/>"
                                  "<allow receive_sender=\"*\"/><allow own=\"*\"/></policy>"
                                  "</busconfig>")
                       .arg(m_dir.path())
                       .toUtf8());
        // Closing writes out what QFile still buffers; the daemon must find the complete
        // configuration when it starts.
        file.close();
        QProcess process;
        // With --fork the started process exits once the daemon is in the background, so waiting
        // for its end means waiting for a bus that is ready. The daemon's own PID therefore has to
        // come from --print-pid and not from QProcess.
        process.start(
            daemon, {QStringLiteral("--config-file=") + config, QStringLiteral("--print-address=1"),
                     QStringLiteral("--print-pid=1"), QStringLiteral("--fork")});
        if (!process.waitForFinished(60000) || process.exitCode() != 0) {
            return;
        }
        const QStringList lines =
            QString::fromUtf8(process.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // The address comes first and the PID second; with fewer lines neither is taken.
        if (lines.size() >= 2) {
            m_address = lines[0].trimmed();
            m_pid = lines[1].trimmed().toInt();
        }
    }
    ~PrivateBus() {
        // kill() with PID 0 would signal the test's whole process group, so 0 has to mean that
        // there is no daemon.
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
    }
    // A copy would end the same daemon a second time.
    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    const QString& address() const { return m_address; }

private:
    QTemporaryDir m_dir;
    QString m_address;
    int m_pid = 0;
};

// The desktop portal's settings as far as the colour scheme goes, on a bus of its own
// connection. An old portal knows only Read, which wraps the value in a second variant.
class FakePortal final : public QDBusVirtualObject {
public:
    // QtDBus keeps connections by name, and connectToBus returns the existing one for a name it
    // knows. The address in the name keeps portals on different buses apart.
    FakePortal(const QString& address, uint scheme, bool old = false)
        : m_bus(QDBusConnection::connectToBus(address, QStringLiteral("fake-portal ") + address)),
          m_scheme(scheme),
          m_old(old) {
        // The object comes before the name, so a client that sees the service appear can call it
        // at once.
        m_bus.registerVirtualObject(kPath, this);
        m_bus.registerService(QStringLiteral("org.freedesktop.portal.Desktop"));
    }
    ~FakePortal() override {
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(m_bus.name());
    }

    // The desktop switched: the new value and the portal's signal of it.
    void change(uint scheme) {
        // Stored before the signal goes out, so a client that answers the signal by reading gets
        // the new value.
        m_scheme = scheme;
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, QStringLiteral("org.freedesktop.portal.Settings"),
                                       QStringLiteral("SettingChanged"));
        signal << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
               << QVariant::fromValue(QDBusVariant(m_scheme));
        m_bus.send(signal);
    }

    // Nothing is described, so callers have to know the methods they call.
    QString introspect(const QString&) const override { return {}; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QVariantList args = message.arguments();
        // The size is tested first, which keeps the two index accesses in range.
        const bool asked = args.size() == 2 &&
                           args[0].toString() == QStringLiteral("org.freedesktop.appearance") &&
                           args[1].toString() == QStringLiteral("color-scheme");
        const QString member = message.member();
        // An old portal gets past this branch, and since "ReadOne" is not "Read" it ends in the
        // UnknownMethod error, by which a client can tell that it has to fall back to Read.
        if (member == QStringLiteral("ReadOne") && !m_old && asked) {
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(m_scheme))));
        } else if (member == QStringLiteral("Read") && asked) {
            // Scheme 1 goes out as variant(variant(1)) here and as variant(1) from ReadOne.
            const QDBusVariant inner(m_scheme);
            connection.send(
                message.createReply(QVariant::fromValue(QDBusVariant(QVariant::fromValue(inner)))));
        } else {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, member));
        }
        // Handled in every case, as even the unknown calls got an error reply above; false would
        // make QtDBus answer as well.
        return true;
    }

private:
    static inline const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
    QDBusConnection m_bus;
    uint m_scheme;
    bool m_old;
};

}  // namespace telvix::ui::testing
