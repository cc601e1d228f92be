/*
 * Loads and saves the user's settings as an INI file that QSettings does not open itself. The
 * file's bytes go into a PrivateCopy, QSettings parses that copy, and settingsFrom takes over the
 * values that pass their checks, leaving the defaults elsewhere. Saving goes the other way:
 * writeTo puts the values into a copy of the old file, updatedBytes reads the outcome back to
 * check it, and only then does saveDocument write to the real path. Loading has no failure result:
 * a file that cannot be read gives the defaults.
 */
#include "app/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVariant>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "app/settings_file.h"
#include "output/file_sink.h"

namespace telvix::app {
namespace {

// Lengths are in QString characters. A longer value is dropped whole, not cut, so its default
// stays.
constexpr int kMaxFieldLength = 256;
constexpr int kMaxPathLength = 4096;
// Beyond any screen arrangement; the window keeps itself on an available screen when shown.
constexpr int kMaxCoordinate = 1 << 15;

// A value as the file spells it: a text, never a list or another type. Values this process
// saved come back with the type they were saved with, so those few are spelled as in the file.
std::optional<QString> text(const QSettings& file, const char* key, int maxLength) {
    const QVariant value = file.value(QString::fromLatin1(key));
    // A missing key has no type and ends in the default branch, and so does an unquoted value with
    // a comma, which QSettings reads as a list.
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
        // One control character, such as an escaped line break, drops the whole value.
        if (c.category() == QChar::Other_Control) {
            return std::nullopt;
        }
    }
    return s;
}

const QStringList kThemes = {QStringLiteral("dark"), QStringLiteral("light"),
                             QStringLiteral("desktop")};

// Only "true" and "false": a text such as "yes" or "banana" is not taken for either.
void readBool(const QSettings& file, const char* key, bool& out) {
    // 5 is the length of "false", the longest text that counts. When nothing matches, out keeps
    // what the caller put there, which is the default.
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
    // ok stays false for a missing key, so the 0 is not taken for a value. A number out of range
    // is refused, not clamped: 721 in a range up to 720 gives nothing.
    bool ok = false;
    const int value = s ? s->trimmed().toInt(&ok) : 0;
    if (!ok || value < low || value > high) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> readNumber(const QSettings& file, const QString& key, double low,
                                 double high) {
    const auto s = text(file, key.toLatin1().constData(), 32);
    bool ok = false;
    // QString reads numbers in the C locale, whatever the user's.
    const double value = s ? s->trimmed().toDouble(&ok) : 0;
    if (!ok || !(value >= low && value <= high)) {
        return std::nullopt;
    }
    return value;
}

// A rule with the key load would have alerts/loadEnabled, alerts/loadThreshold and
// alerts/loadSeconds.
QString alertKey(const alerts::RuleDef& def, const char* field) {
    return QStringLiteral("alerts/") + QString::fromLatin1(def.key) + QString::fromLatin1(field);
}

void readAlertRules(const QSettings& file, alerts::RuleSet& rules) {
    for (const alerts::RuleDef& def : alerts::kRules) {
        // The rule's id is its index in the set. The three values are read separately, so a bad
        // threshold keeps its default while a good duration is still taken.
        alerts::RuleSettings& rule = rules[static_cast<std::size_t>(def.id)];
        readBool(file, alertKey(def, "Enabled").toLatin1().constData(), rule.enabled);
        if (const auto threshold =
                readNumber(file, alertKey(def, "Threshold"), def.low, def.high)) {
            rule.threshold = *threshold;
        }
        if (const auto seconds = readInt(file, alertKey(def, "Seconds").toLatin1().constData(), 0,
                                         alerts::kLongestDuration)) {
            rule.duration = std::chrono::seconds(*seconds);
        }
    }
}

// QSettings reads and writes only files it opens by name itself. It is handed a copy in a
// folder of its own, so the settings file is only ever touched by the code that checks it.
class PrivateCopy {
public:
    // Valid only when the folder exists and all the bytes were written and flushed, so a full disk
    // shows here. The folder goes with this object, so a QSettings on the copy must be destroyed
    // first.
    explicit PrivateCopy(const QByteArray& bytes) {
        QFile file(path());
        m_valid = m_dir.isValid() && file.open(QIODevice::WriteOnly) &&
                  file.write(bytes) == bytes.size() && file.flush();
    }

    bool isValid() const { return m_valid; }
    QString path() const { return m_dir.filePath(QStringLiteral("telvix.conf")); }

    std::optional<QByteArray> bytes() const {
        QFile file(path());
        if (!file.open(QIODevice::ReadOnly)) {
            return std::nullopt;
        }
        return file.readAll();
    }

private:
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/telvix-settings-XXXXXX")};
    bool m_valid = false;
};

void say(const QString& line) {
    std::fprintf(stderr, "telvix: %s\n", line.toLocal8Bit().constData());
}

// Starts from the defaults and replaces only what reads as valid, so a bad value does not cost the
// unrelated ones.
Settings settingsFrom(const QSettings& file) {
    Settings settings;
    const auto x = readInt(file, "window/x", -kMaxCoordinate, kMaxCoordinate);
    const auto y = readInt(file, "window/y", -kMaxCoordinate, kMaxCoordinate);
    const auto width = readInt(file, "window/width", 1, kMaxCoordinate);
    const auto height = readInt(file, "window/height", 1, kMaxCoordinate);
    // The four go together: with one missing or out of range there is no saved geometry, rather
    // than a mix of old and default numbers.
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
    // A relative folder would depend on where the program was started, so it is dropped.
    if (const auto folder = text(file, "export/lastFolder", kMaxPathLength);
        folder && QDir::isAbsolutePath(*folder)) {
        settings.lastExportFolder = *folder;
    }
    readBool(file, "monitoring/startOnOpen", settings.startMonitoring);
    readBool(file, "window/askBeforeQuit", settings.askBeforeQuit);
    readBool(file, "history/record", settings.recordHistory);
    if (const auto theme = text(file, "window/theme", 16); theme && kThemes.contains(*theme)) {
        settings.theme = *theme;
    }
    if (const auto hours = readInt(file, "history/rawHours", 1, 24 * 30)) {
        settings.rawRetentionHours = *hours;
    }
    if (const auto days = readInt(file, "history/minuteDays", 1, 3650)) {
        settings.minuteRetentionDays = *days;
    }
    // 0 is allowed here, unlike for the two ages above: historyRecorder turns it into no retention
    // value.
    if (const auto days = readInt(file, "history/snapshotDays", 0, 3650)) {
        settings.snapshotRetentionDays = *days;
    }
    readBool(file, "history/othersCommandLines", settings.recordOthersCommandLines);
    readBool(file, "processes/tree", settings.processTree);
    readBool(file, "processes/kernelThreads", settings.processKernelThreads);
    readText(file, "processes/view", settings.processView);
    readText(file, "processes/columns", settings.processColumns);
    readBool(file, "processes/cpuOfWholeMachine", settings.processCpuOfWholeMachine);
    readAlertRules(file, settings.alertRules);
    if (const auto url = text(file, "fleet/url", kMaxPathLength)) {
        settings.fleetUrl = *url;
    }
    readText(file, "fleet/job", settings.fleetJob);
    return settings;
}

// Sets values on the object; updatedBytes calls sync() to write them out. Keys not named here stay
// as they are. A new field needs the same key here and in settingsFrom: holdsAll compares two
// results of settingsFrom, so it does not notice a field missing from either.
void writeTo(QSettings& file, const Settings& settings) {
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
    put("window/theme", settings.theme);
    put("history/record", settings.recordHistory);
    put("history/rawHours", settings.rawRetentionHours);
    put("history/minuteDays", settings.minuteRetentionDays);
    put("history/othersCommandLines", settings.recordOthersCommandLines);
    put("processes/tree", settings.processTree);
    put("processes/kernelThreads", settings.processKernelThreads);
    put("processes/view", settings.processView);
    put("processes/columns", settings.processColumns);
    put("processes/cpuOfWholeMachine", settings.processCpuOfWholeMachine);
    put("history/snapshotDays", settings.snapshotRetentionDays);
    put("fleet/url", settings.fleetUrl);
    put("fleet/job", settings.fleetJob);
    for (const alerts::RuleDef& def : alerts::kRules) {
        const alerts::RuleSettings& rule = settings.alertRules[static_cast<std::size_t>(def.id)];
        file.setValue(alertKey(def, "Enabled"), rule.enabled);
        // As text: a number QSettings keeps as a double would not read back as one.
        file.setValue(alertKey(def, "Threshold"), QString::number(rule.threshold));
        // The cast makes the value an Int, one of the types text() accepts when the same object is
        // read back; a wider integer type would be refused.
        file.setValue(alertKey(def, "Seconds"), static_cast<int>(rule.duration.count()));
    }
}

void setAsideTooLarge(const QString& path) {
    if (const auto aside = setSettingsFileAside(path)) {
        say(QStringLiteral("the settings file %1 is larger than 1 MiB; set aside as %2, using "
                           "the defaults")
                .arg(path, *aside));
    } else {
        say(QStringLiteral("the settings file %1 is larger than 1 MiB and cannot be set aside "
                           "(%2); using the defaults")
                .arg(path, aside.error()));
    }
}

// QSettings does not notice every failed write: a file it cut short must not pass for the
// whole. Read afresh from a second copy, the bytes must hold every key with the values meant.
bool holdsAll(const QByteArray& bytes, const QStringList& keys, const Settings& meant) {
    // QSettings ends its lines with a newline, so a last byte that is not one means the file was
    // cut short. No bytes at all can be right, when there are no keys.
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) {
        return false;
    }
    // A new path is needed because QSettings objects in one process share what they hold in memory
    // for the same file; reopening the first copy could return the values just set instead of what
    // is on disk.
    const PrivateCopy copy(bytes);
    if (!copy.isValid()) {
        return false;
    }
    const QSettings file(copy.path(), QSettings::IniFormat);
    // Keys that no setting uses are compared by name only; for the rest, the values are compared
    // through settingsFrom.
    return file.status() == QSettings::NoError && file.allKeys() == keys &&
           settingsFrom(file) == meant;
}

// The settings file's new bytes: what it held, with every value of settings written over it.
std::optional<QByteArray> updatedBytes(const QByteArray& old, const Settings& settings) {
    const PrivateCopy copy(old);
    if (!copy.isValid()) {
        return std::nullopt;
    }
    QStringList keys;
    Settings meant;
    {
        QSettings file(copy.path(), QSettings::IniFormat);
        writeTo(file, settings);
        keys = file.allKeys();
        // Taken after writeTo and through settingsFrom, so meant holds what the file can give
        // back: a threshold of 90.1234567 is written as 90.1235, and 90.1235 is what holdsAll
        // expects.
        meant = settingsFrom(file);
        file.sync();
        if (file.status() != QSettings::NoError) {
            return std::nullopt;
        }
    }
    // Read from disk after the block has destroyed the QSettings object, so it has nothing left to
    // write.
    auto bytes = copy.bytes();
    if (!bytes || !holdsAll(*bytes, keys, meant)) {
        return std::nullopt;
    }
    return bytes;
}

}  // namespace

QString settingsPath() {
    // On Linux this is ~/.config/telvix/telvix.conf unless XDG_CONFIG_HOME says otherwise.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/telvix/telvix.conf");
}

Settings loadSettings(const QString& path) {
    const SettingsFileContent content = readSettingsFile(path);
    // Only Read goes on to the parsing. A missing file is ordinary, as on a first start, and gives
    // the defaults without a message.
    switch (content.state) {
        case SettingsFileContent::State::Missing:
            return {};
        case SettingsFileContent::State::Refused:
            say(QStringLiteral("the settings file %1 %2; using the defaults")
                    .arg(path, content.problem));
            return {};
        case SettingsFileContent::State::TooLarge:
            setAsideTooLarge(path);
            return {};
        case SettingsFileContent::State::Read:
            break;
    }
    const PrivateCopy copy(content.bytes);
    if (!copy.isValid()) {
        say(QStringLiteral("cannot read the settings file %1: no temporary folder for it; using "
                           "the defaults")
                .arg(path));
        return {};
    }
    const QSettings file(copy.path(), QSettings::IniFormat);
    // A file QSettings cannot parse gives the defaults as a whole, not the part it could make out.
    if (file.status() != QSettings::NoError) {
        return {};
    }
    return settingsFrom(file);
}

bool saveSettings(const QString& path, const Settings& settings) {
    const auto failed = [&path](const QString& cause) {
        say(QStringLiteral("cannot save the settings to %1: %2").arg(path, cause));
        return false;
    };
    // Keys of other versions stay; a file that cannot be read is replaced, unless the sink
    // refuses it.
    const SettingsFileContent old = readSettingsFile(path);
    const bool readable = old.state == SettingsFileContent::State::Read;
    // With no readable old file the update starts from empty bytes, so the result holds the
    // current settings alone.
    const auto bytes = updatedBytes(readable ? old.bytes : QByteArray(), settings);
    if (!bytes) {
        return failed(QStringLiteral("they could not be prepared in the temporary folder %1")
                          .arg(QDir::tempPath()));
    }
    // Nothing changed, so the file is not written and keeps its modification time.
    if (readable && *bytes == old.bytes) {
        return true;
    }
    std::error_code error;
    // create_directories returns false for a folder that already exists, so error is what tells a
    // failure.
    std::filesystem::create_directories(
        QFile::encodeName(QFileInfo(path).absolutePath()).toStdString(), error);
    if (error) {
        return failed(QString::fromLocal8Bit(error.message()));
    }
    const auto failure = output::saveDocument(
        QFile::encodeName(path).toStdString(),
        [&bytes](snapshot::ByteSink& out) -> std::optional<common::Error> {
            if (!out.write(std::string_view(bytes->constData(), bytes->size()))) {
                return common::Error{"the settings could not be written"};
            }
            return std::nullopt;
        },
        output::SaveControl{.stop = {}, .progress = {}, .regularFileOnly = true});
    if (failure) {
        return failed(QString::fromStdString(failure->message));
    }
    return true;
}

}  // namespace telvix::app
