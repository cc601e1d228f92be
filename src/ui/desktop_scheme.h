#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;
class QDBusVariant;

namespace telvix::ui {

// The desktop's light or dark preference, read from the desktop portal's settings and followed
// as it changes. Every call is asynchronous: a slow or missing portal never holds up the GUI
// thread, and until it answers the preference is None.
class DesktopScheme final : public QObject {
    Q_OBJECT

public:
    enum class Preference { None, Dark, Light };

    DesktopScheme(const QDBusConnection& bus, QObject* parent);

    Preference preference() const { return m_preference; }

    // The portal's colour-scheme value: 1 prefers dark, 2 light, anything else says nothing.
    static Preference fromPortalValue(uint value);

Q_SIGNALS:
    void preferenceChanged();

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void read(const QString& method);
    void onReadAnswered(QDBusPendingCallWatcher* call, const QString& method);
    void take(const QVariant& value);

    QDBusConnection m_bus;
    Preference m_preference = Preference::None;
};

}  // namespace telvix::ui
