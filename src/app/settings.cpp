#include "app/settings.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>
#include <QVariant>

namespace telvix::app {
namespace {

constexpr int kMaxFieldLength = 256;
constexpr int kMaxPathLength = 4096;
// Beyond any screen arrangement; the window keeps itself on an available screen when shown.
constexpr int kMaxCoordinate = 1 << 15;

// A value as the file spells it: a text, never a list or another type. Values this process
// saved come back with the type they were saved with, so those few are spelled as in the file.
std::optional<QString> text(const QSettings& file, const char* key, int maxLength) {
    const QVariant value = file.value(QString::fromLatin1(key));
    switch (value.typeId()) {
        case QMetaType::QString:
        case QMetaType::Bool:
        case QMetaType::Int:
            break;
        default:
            return std::nullopt;
    }
    QString s = value.toString();
    if (s.size() > maxLength) {
        return std::nullopt;
    }
    for (const QChar c : s) {
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return s;
}

// Only "true" and "false": a text such as "yes" or "banana" is not taken for either.
void readBool(const QSettings& file, const char* key, bool& out) {
    if (const auto s = text(file, key, 5)) {
        if (s->compare(QStringLiteral("true"), Qt::CaseInsensitive) == 0) {
            out = true;
        } else if (s->compare(QStringLiteral("false"), Qt::CaseInsensitive) == 0) {
            out = false;
        }
    }
}

void readText(const QSettings& file, const char* key, QString& out) {
    if (const auto s = text(file, key, kMaxFieldLength)) {
        out = *s;
    }
}

std::optional<int> readInt(const QSettings& file, const char* key, int low, int high) {
    const auto s = text(file, key, 16);
    bool ok = false;
    const int value = s ? s->trimmed().toInt(&ok) : 0;
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

QString settingsPath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/telvix/telvix.conf");
}

Settings loadSettings(const QString& path) {
    Settings settings;
    const QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        return settings;
    }
    const auto x = readInt(file, "window/x", -kMaxCoordinate, kMaxCoordinate);
    const auto y = readInt(file, "window/y", -kMaxCoordinate, kMaxCoordinate);
    const auto width = readInt(file, "window/width", 1, kMaxCoordinate);
    const auto height = readInt(file, "window/height", 1, kMaxCoordinate);
    if (x && y && width && height) {
        settings.geometry = QRect(*x, *y, *width, *height);
    }
    readText(file, "window/tab", settings.tab);
    readBool(file, "cpu/showPerCore", settings.showPerCore);
    readBool(file, "snapshots/includeProfileText", settings.includeProfileText);
    readBool(file, "snapshots/includeRawInProfileJSON", settings.includeRawInProfileJSON);
    readBool(file, "system/wrapProfileText", settings.wrapProfileText);
    readText(file, "logging/interval", settings.interval);
    readText(file, "logging/stopAfter", settings.stopAfter);
    readBool(file, "logging/runOnStart", settings.runOnStart);
    if (const auto folder = text(file, "export/lastFolder", kMaxPathLength);
        folder && QDir::isAbsolutePath(*folder)) {
        settings.lastExportFolder = *folder;
    }
    readBool(file, "monitoring/startOnOpen", settings.startMonitoring);
    readBool(file, "window/askBeforeQuit", settings.askBeforeQuit);
    readBool(file, "history/record", settings.recordHistory);
    if (const auto hours = readInt(file, "history/rawHours", 1, 24 * 30)) {
        settings.rawRetentionHours = *hours;
    }
    if (const auto days = readInt(file, "history/minuteDays", 1, 3650)) {
        settings.minuteRetentionDays = *days;
    }
    return settings;
}

bool saveSettings(const QString& path, const Settings& settings) {
    QSettings file(path, QSettings::IniFormat);
    const auto put = [&file](const char* key, const QVariant& value) {
        file.setValue(QString::fromLatin1(key), value);
    };
    if (settings.geometry) {
        put("window/x", settings.geometry->x());
        put("window/y", settings.geometry->y());
        put("window/width", settings.geometry->width());
        put("window/height", settings.geometry->height());
    }
    put("window/tab", settings.tab);
    put("cpu/showPerCore", settings.showPerCore);
    put("snapshots/includeProfileText", settings.includeProfileText);
    put("snapshots/includeRawInProfileJSON", settings.includeRawInProfileJSON);
    put("system/wrapProfileText", settings.wrapProfileText);
    put("logging/interval", settings.interval);
    put("logging/stopAfter", settings.stopAfter);
    put("logging/runOnStart", settings.runOnStart);
    put("export/lastFolder", settings.lastExportFolder);
    put("monitoring/startOnOpen", settings.startMonitoring);
    put("window/askBeforeQuit", settings.askBeforeQuit);
    put("history/record", settings.recordHistory);
    put("history/rawHours", settings.rawRetentionHours);
    put("history/minuteDays", settings.minuteRetentionDays);
    file.sync();
    return file.status() == QSettings::NoError;
}

}  // namespace telvix::app
