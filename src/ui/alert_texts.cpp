/*
 * Builds the translated sentence for an alert from its rule's name, an optional subject, the
 * measured value, the threshold and how long the state lasted.
 */
#include "ui/alert_texts.h"

#include <QCoreApplication>
#include <string>

#include "common/number_format.h"

namespace telvix::ui {
namespace {

// In the order of the rules; the window's tests hold each to its rule's English name.
constexpr const char* kRuleNames[] = {
    QT_TRANSLATE_NOOP("Alerts", "CPU busy"),
    QT_TRANSLATE_NOOP("Alerts", "Memory available"),
    QT_TRANSLATE_NOOP("Alerts", "Swap in use"),
    QT_TRANSLATE_NOOP("Alerts", "File system full"),
    QT_TRANSLATE_NOOP("Alerts", "Hottest CPU temperature"),
    QT_TRANSLATE_NOOP("Alerts", "Memory pressure (some, 10 s)"),
};
// Names are looked up by the rule's number, so a new rule needs its entry at the same position.
static_assert(std::size(kRuleNames) == alerts::kRuleCount, "a name for every rule");

// Supplies tr() with the context "Alerts", which must match the one in QT_TRANSLATE_NOOP or the
// rule names would not be found.
struct Alerts {
    Q_DECLARE_TR_FUNCTIONS(Alerts)
};

QString amount(double value, int decimals, std::string_view unit) {
    return QString::fromStdString(common::formatFixed(value, decimals)) + QLatin1Char(' ') +
           QString::fromUtf8(unit.data(), static_cast<qsizetype>(unit.size()));
}

// Whole minutes are shown as such: 120 gives "2 min", 90 stays "90 s".
QString durationText(std::chrono::seconds duration) {
    return duration.count() % 60 == 0 ? Alerts::tr("%1 min").arg(duration.count() / 60)
                                      : Alerts::tr("%1 s").arg(duration.count());
}

}  // namespace

QString ruleName(alerts::RuleId rule) {
    return Alerts::tr(kRuleNames[static_cast<std::size_t>(rule)]);
}

QString alertMessage(const alerts::Alert& alert, std::chrono::seconds duration) {
    const alerts::RuleDef& def = alerts::defOf(alert.rule);
    const QString what = alert.subject.empty()
                             ? ruleName(alert.rule)
                             : Alerts::tr("%1 (%2)").arg(ruleName(alert.rule),
                                                         QString::fromStdString(alert.subject));
    // The value keeps one decimal and the threshold none, so 92.34 against 90 reads 92.3 and 90.
    const QString value = amount(alert.value, 1, def.unit);
    const QString threshold = amount(alert.threshold, 0, def.unit);
    // Passing all strings to one arg() call fills the markers in a single pass, so a "%2" inside a
    // subject stays as it is.
    if (duration.count() > 0) {
        return Alerts::tr("%1: %2 for %3 (threshold %4)")
            .arg(what, value, durationText(duration), threshold);
    }
    return Alerts::tr("%1: %2 (threshold %3)").arg(what, value, threshold);
}

}  // namespace telvix::ui
