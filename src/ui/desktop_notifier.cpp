/*
 * Sends notifications to the desktop's notification service over D-Bus without waiting for the
 * answer. notify makes the call, and settle takes each outcome, at once or through a watcher,
 * counts it and emits failed on an error.
 */
#include "ui/desktop_notifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

#include "common/app_info.h"

namespace telvix::ui {
namespace {

// How long the server shows a notification, in ms; -1 leaves it to the server.
constexpr int kServerDefaultTimeout = -1;

}  // namespace

// Leaves m_bus empty; the first notify connects to the session bus.
DesktopNotifier::DesktopNotifier(QObject* parent) : QObject(parent) {}

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), m_bus(std::move(bus)) {}

void DesktopNotifier::notify(const QString& summary, const QString& body) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"),
        QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QString::fromLatin1(AppId)}};
    // Order and types must match the service's Notify method; 0U is unsigned for that reason and
    // replaces no earlier notification.
    call << QStringLiteral("Telvix") << 0U << QString::fromLatin1(AppProgram) << summary << body
         << QStringList() << hints << kServerDefaultTimeout;
    if (!m_bus) {
        m_bus = QDBusConnection::sessionBus();
    }
    // Counted before the call, so that the answers never outnumber the calls sent.
    ++m_sent;
    const QDBusPendingCall pending = m_bus->asyncCall(call);
    // A bus that cannot be reached answers at once, and a watcher made then would never fire.
    if (pending.isFinished()) {
        // Here failed can be emitted before notify returns.
        settle(pending);
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(pending, this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* done) {
                settle(*done);
                // The watcher is still emitting its signal, so it must not be deleted directly.
                done->deleteLater();
            });
}

void DesktopNotifier::settle(const QDBusPendingCall& call) {
    ++m_answered;
    // A reply without the expected unsigned number counts as an error too.
    const QDBusPendingReply<std::uint32_t> reply = call;
    if (reply.isError()) {
        Q_EMIT failed(reply.error().message());
    }
}

}  // namespace telvix::ui
