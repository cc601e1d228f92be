/*
 * Translates the registry's English labels and graph titles under the "Metrics" context when they
 * are asked for. The two lookups never read the array: they hand the registry's own text to
 * translate() as the key, while the QT_TRANSLATE_NOOP marks make the same strings visible to Qt's
 * extraction tool. A registry string therefore has to match its entry here exactly, or the lookup
 * finds no translation and returns the English text.
 */
#include "ui/metric_texts.h"

#include <QCoreApplication>

namespace telvix::ui {
namespace {

// The registry has no Qt, so its labels and the History graphs' titles are listed here for the
// catalogue; a test holds this list to the registry.
constexpr const char* kLabels[] = {
    QT_TRANSLATE_NOOP("Metrics", "CPU"),
    QT_TRANSLATE_NOOP("Metrics", "Memory"),
    QT_TRANSLATE_NOOP("Metrics", "Swap"),
    QT_TRANSLATE_NOOP("Metrics", "Network upload"),
    QT_TRANSLATE_NOOP("Metrics", "Network download"),
    QT_TRANSLATE_NOOP("Metrics", "Disk read"),
    QT_TRANSLATE_NOOP("Metrics", "Disk write"),
    QT_TRANSLATE_NOOP("Metrics", "Hottest processor"),
    QT_TRANSLATE_NOOP("Metrics", "CPU pressure, some, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "CPU pressure, full, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "Memory pressure, some, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "Memory pressure, full, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "I/O pressure, some, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "I/O pressure, full, last 10 s"),
    QT_TRANSLATE_NOOP("Metrics", "CPU stalled, some"),
    QT_TRANSLATE_NOOP("Metrics", "CPU stalled, full"),
    QT_TRANSLATE_NOOP("Metrics", "Memory stalled, some"),
    QT_TRANSLATE_NOOP("Metrics", "Memory stalled, full"),
    QT_TRANSLATE_NOOP("Metrics", "I/O stalled, some"),
    QT_TRANSLATE_NOOP("Metrics", "I/O stalled, full"),
    QT_TRANSLATE_NOOP("Metrics", "CPU stalled since boot, some"),
    QT_TRANSLATE_NOOP("Metrics", "CPU stalled since boot, full"),
    QT_TRANSLATE_NOOP("Metrics", "Memory stalled since boot, some"),
    QT_TRANSLATE_NOOP("Metrics", "Memory stalled since boot, full"),
    QT_TRANSLATE_NOOP("Metrics", "I/O stalled since boot, some"),
    QT_TRANSLATE_NOOP("Metrics", "I/O stalled since boot, full"),
    QT_TRANSLATE_NOOP("Metrics", "Battery charge"),
    QT_TRANSLATE_NOOP("Metrics", "Battery power"),
    QT_TRANSLATE_NOOP("Metrics", "Battery time to empty"),
    QT_TRANSLATE_NOOP("Metrics", "Battery time to full"),
    QT_TRANSLATE_NOOP("Metrics", "Busiest GPU"),
    QT_TRANSLATE_NOOP("Metrics", "GPU memory used"),
    QT_TRANSLATE_NOOP("Metrics", "Hottest GPU"),
    QT_TRANSLATE_NOOP("Metrics", "GPU power"),
    QT_TRANSLATE_NOOP("Metrics", "Fastest fan"),
    QT_TRANSLATE_NOOP("Metrics", "Network (down red, up cyan)"),
    QT_TRANSLATE_NOOP("Metrics", "Disk (read red, write cyan)"),
    QT_TRANSLATE_NOOP("Metrics", "CPU stalled time (some red, full cyan)"),
    QT_TRANSLATE_NOOP("Metrics", "Memory stalled time (some red, full cyan)"),
    QT_TRANSLATE_NOOP("Metrics", "I/O stalled time (some red, full cyan)"),
    QT_TRANSLATE_NOOP("Metrics", "GPU (busiest)"),
};

}  // namespace

// translate() reads a plain C string, so data() passes the label without its length: a label in
// the registry has to end in a null character, as a string literal does.
QString metricLabel(monitor::Metric metric) {
    return QCoreApplication::translate("Metrics", monitor::defOf(metric).label.data());
}

// Shares the "Metrics" context with the labels, so a title spelled like a label also shares its
// translation.
QString graphTitle(const monitor::GraphDef& graph) {
    return QCoreApplication::translate("Metrics", graph.title.data());
}

// The span views the static array, so it stays valid for the whole run and the caller owns
// nothing.
std::span<const char* const> translatableMetricLabels() {
    return kLabels;
}

}  // namespace telvix::ui
