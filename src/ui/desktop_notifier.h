#pragma once

#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QObject>
#include <QString>
#include <cstdint>
#include <optional>

namespace telvix::ui {

// Shows desktop notifications through the session bus's notification server. Each call is sent
// without waiting for its answer, so a slow or missing server never holds the GUI thread.
// GUI thread only.
class DesktopNotifier final : public QObject {
    Q_OBJECT
public:
    // The session bus, connected at the first notification; or the bus given (tests run a
    // private one).
    explicit DesktopNotifier(QObject* parent = nullptr);
    DesktopNotifier(QDBusConnection bus, QObject* parent);

    void notify(const QString& summary, const QString& body);

    // Calls sent, and calls the server answered (with an id or an error).
    std::uint64_t sent() const { return m_sent; }
    std::uint64_t answered() const { return m_answered; }

Q_SIGNALS:
    void failed(const QString& message);  // the server did not take a notification

private:
    void settle(const QDBusPendingCall& call);

    std::optional<QDBusConnection> m_bus;
    std::uint64_t m_sent = 0;
    std::uint64_t m_answered = 0;
};

}  // namespace telvix::ui
