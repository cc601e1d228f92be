/*
 * Gives the window's controls accessible names from one table and adds descriptions to two labels.
 */
#include "ui/accessibility.h"

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <utility>

#include "ui/widgets/fraction_bar.h"
#include "ui/widgets/graph_slot.h"
#include "ui/widgets/lamp.h"
#include "ui/window_context.h"

namespace telvix::ui {

void nameControlsForAssistiveTools(Controls& ui) {
    // Pointers of different widget classes share the QWidget* column; that conversion needs each
    // class's full definition, hence the widget headers above.
    const std::pair<QWidget*, const char*> names[] = {
        {ui.led, "Status lamp"},
        {ui.tabs, "Sections"},
        {ui.sysScroll, "System profile"},
        {ui.sysEntry, "System profile text"},
        {ui.intervalEntry, "Interval (seconds)"},
        {ui.stopAfterEntry, "Stop after (seconds, optional)"},
        {ui.schedScroll, "System Log"},
        {ui.schedLog, "Logging events"},
        {ui.cpuTab, "CPU"},
        {ui.cpuBar, "CPU load"},
        {ui.cpuGraphBox, "CPU history graph"},
        {ui.perCoreBox, "Per-core CPU load"},
        {ui.ramBar, "Memory use"},
        {ui.memGraphBox, "Memory history graph"},
        {ui.netGraphBox, "Network history graph, download in red, upload in cyan"},
        {ui.snapListScroll, "Snapshots"},
        {ui.snapList, "Snapshot list, newest first"},
    };
    // The pointers are used unchecked, so every listed control must be built before this call.
    for (const auto& [widget, name] : names) {
        widget->setAccessibleName(QString::fromUtf8(name));
    }
    // A label's own text serves as its accessible name. Setting a name would hide that text from
    // screen readers, so the context goes into the description.
    ui.statusLabel->setAccessibleDescription(QStringLiteral("Monitoring state"));
    ui.netLabel->setAccessibleDescription(QStringLiteral("Network throughput"));
}

}  // namespace telvix::ui
