/*
 * Keeps a light or dark preference in step with the desktop portal's setting over D-Bus.
 * Construction subscribes to changes and then sends a first read; the reply and later change
 * signals both end in take(), which stores the value and emits only when it differs from the one
 * held. A read that fails leaves the preference untouched.
 */
#include "ui/desktop_scheme.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace telvix::ui {
namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
const QString kReadOne = QStringLiteral("ReadOne");
// Portals before version 2 of the interface have only Read, which wraps the value once more.
const QString kRead = QStringLiteral("Read");

// The value inside however many variants the portal wrapped it in.
QVariant unwrapped(QVariant value) {
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
        value = value.value<QDBusVariant>().variant();
    }
    return value;
}

}  // namespace

DesktopScheme::DesktopScheme(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus) {
    if (!m_bus.isConnected()) {
        return;
    }
    // Subscribing before reading means a change made while the read is in flight still arrives as
    // a signal.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                  SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    read(kReadOne);
}

DesktopScheme::Preference DesktopScheme::fromPortalValue(uint value) {
    switch (value) {
        case 1:
            return Preference::Dark;
        case 2:
            return Preference::Light;
        default:
            return Preference::None;
    }
}

void DesktopScheme::read(const QString& method) {
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kGroup << kKey;
    // Parented to this object, so a watcher whose reply never comes is freed with it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(
        watcher, &QDBusPendingCallWatcher::finished, this,
        [this, method](QDBusPendingCallWatcher* answered) { onReadAnswered(answered, method); });
}

void DesktopScheme::onReadAnswered(QDBusPendingCallWatcher* call, const QString& method) {
    // Deferred, because the watcher is still emitting finished() here and is read just below.
    call->deleteLater();
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (reply.isError()) {
        // Only an unknown ReadOne is retried. An error from Read ends here, so there are at most
        // two calls.
        if (method == kReadOne && reply.error().type() == QDBusError::UnknownMethod) {
            read(kRead);
        }
        return;
    }
    take(reply.value().variant());
}

void DesktopScheme::onSettingChanged(const QString& group, const QString& key,
                                     const QDBusVariant& value) {
    if (group == kGroup && key == kKey) {
        take(value.variant());
    }
}

void DesktopScheme::take(const QVariant& value) {
    const QVariant inner = unwrapped(value);
    bool ok = false;
    const uint number = inner.toUInt(&ok);
    // A value that does not convert to a number counts as None. Going from 1 to 2 emits once,
    // while a repeated 2 emits nothing.
    const Preference preference = ok ? fromPortalValue(number) : Preference::None;
    if (preference != m_preference) {
        m_preference = preference;
        Q_EMIT preferenceChanged();
    }
}

}  // namespace telvix::ui
