/*
 * Turns a sample's battery readings into text: short forms for the header's badge and one detailed
 * line per battery for its tool tip. The dashboard calls BatteryBadge with its telemetry; for a
 * new generation it asks for the forms, creates the label if there is none yet and passes them on.
 * The label then picks a form by its own width, again at each resize, without a new sample.
 */
#include "ui/battery_view.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QStringList>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

#include "common/number_format.h"
#include "monitor/registry.h"
#include "ui/dashboard.h"
#include "ui/tabs/tab.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

using monitor::BatteryStatus;
using monitor::Metric;

QString percent(double value) {
    return QString::fromStdString(common::formatFixed(value, 0)) + QStringLiteral("%");
}

// "4:30", hours and minutes.
QString clock(double seconds) {
    // Rounding to whole minutes comes before the split, so 3599 s becomes 60 minutes and reads
    // "1:00", not "0:60". 16200 s gives 270 minutes, "4:30".
    const auto minutes = static_cast<std::int64_t>(std::lround(seconds / 60));
    return QStringLiteral("%1:%2").arg(minutes / 60).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

QString statusText(BatteryStatus status) {
    switch (status) {
        case BatteryStatus::Charging:
            return QCoreApplication::translate("Battery", "charging");
        case BatteryStatus::Discharging:
            return QCoreApplication::translate("Battery", "discharging");
        case BatteryStatus::NotCharging:
            return QCoreApplication::translate("Battery", "not charging");
        case BatteryStatus::Full:
            return QCoreApplication::translate("Battery", "full");
        case BatteryStatus::Unknown:
            // An unknown status gives an empty text, which the callers test for so as to leave no
            // stray comma.
            break;
    }
    return {};
}

// What comes after the charge: the time left, or the status where no time applies.
QString timeOrStatus(BatteryStatus status, const std::optional<double>& toEmpty,
                     const std::optional<double>& toFull) {
    // The time to empty wins if both times are there.
    if (toEmpty) {
        return QCoreApplication::translate("Battery", "%1 left").arg(clock(*toEmpty));
    }
    if (toFull) {
        return QCoreApplication::translate("Battery", "full in %1").arg(clock(*toFull));
    }
    return statusText(status);
}

// A result other than null is a list with at least one battery, so callers may use front(). It
// points into the sample and lasts no longer than that.
const std::vector<monitor::BatteryReading>* batteriesOf(const monitor::Stats& sample) {
    if (!sample.devices || sample.devices->batteries.empty()) {
        return nullptr;
    }
    return &sample.devices->batteries;
}

// A label that shows the longest of its forms that fits its width, so that in a narrow window it
// gives way after the header's spaces and before its controls; the tool tip tells all.
class BadgeLabel final : public QLabel {
public:
    void setForms(QStringList forms) {
        m_forms = std::move(forms);
        // The size hint follows the first form, so the layout has to ask for it again. The new
        // forms may leave the width as it is and bring no resize, hence the direct call of fit.
        updateGeometry();
        fit();
    }

    QSize sizeHint() const override {
        const int height = QLabel::sizeHint().height();
        // Asks for room for the longest form, whatever is shown now; otherwise a label that once
        // fell back to a short form would never ask for its space back.
        return {m_forms.isEmpty() ? 1 : fontMetrics().horizontalAdvance(m_forms.front()) + 1,
                height};
    }
    // One pixel lets the layout squeeze the label below its current text, which QLabel's own
    // minimum would not.
    QSize minimumSizeHint() const override { return {1, QLabel::minimumSizeHint().height()}; }

protected:
    void resizeEvent(QResizeEvent* event) override {
        QLabel::resizeEvent(event);
        fit();
    }

private:
    // Takes the first form that fits, which is the longest as they come in falling length. With
    // forms 150, 100 and 40 pixels wide, a width of 110 shows the second; below 40 the label is
    // blank.
    void fit() {
        QString shown;
        for (const QString& form : m_forms) {
            if (fontMetrics().horizontalAdvance(form) <= width()) {
                shown = form;
                break;
            }
        }
        // setText makes the label ask for a new layout, so an unchanged text is not set again.
        if (text() != shown) {
            setText(shown);
        }
    }

    QStringList m_forms;
};

// The header's view: the badge and the space before it come into the header with the first
// battery, so that a machine on mains keeps the header as it always was.
struct BatteryBadge {
    QWidget* header;
    BadgeLabel* label = nullptr;
    QStringList forms;
    // Generation 0 counts as shown already, so nothing is drawn before a later one.
    std::uint64_t shownGeneration = 0;

    // Returns 0 on every path: nothing here eases, so the badge needs no frame before the next
    // sample.
    int operator()(const TelemetryFrame& telemetry) {
        if (telemetry.generation == shownGeneration) {
            return 0;
        }
        shownGeneration = telemetry.generation;
        QStringList now = batteryBadgeForms(telemetry.targets);
        if (now.isEmpty()) {
            // The label is hidden, not deleted, and keeps its forms for when a battery comes back.
            if (label) {
                label->hide();
            }
            return 0;
        }
        if (!label) {
            create();
        }
        if (now != forms) {
            forms = now;
            label->setForms(std::move(now));
            label->setToolTip(batteryLines(telemetry.targets));
            // Read from forms, since now has been moved from.
            label->setAccessibleDescription(forms.front());
        }
        // Needed even with unchanged forms, as a sample without a battery may have hidden the
        // label.
        label->show();
        return 0;
    }

    void create() {
        auto* layout = qobject_cast<QHBoxLayout*>(header->layout());
        // The header must have a QHBoxLayout that holds snapCount. With snapCount at index 3, the
        // space goes to 4 and the label to 5; the layout gives both to the header as their parent.
        const int after = layout->indexOf(header->findChild<QWidget*>(QStringLiteral("snapCount")));
        label = named(new BadgeLabel, "headerBattery");
        label->setAccessibleName(QCoreApplication::translate("Battery", "Battery"));
        auto* space = new QLabel(QStringLiteral("    "));
        // Like the header's other spaces, it gives way first when the window is narrow.
        space->setMinimumWidth(1);
        layout->insertWidget(after + 1, space);
        layout->insertWidget(after + 2, label);
    }
};

}  // namespace

QStringList batteryBadgeForms(const monitor::Stats& sample) {
    const auto* batteries = batteriesOf(sample);
    const auto& charge = sample.values[Metric::BatteryCharge];
    // A battery without a total charge gives no forms either, which hides the badge.
    if (!batteries || !charge) {
        return {};
    }
    // The status of the batteries together: the first one's, unless some battery moves.
    BatteryStatus status = batteries->front().status;
    // With several batteries moving, the last one's status stands: full then discharging gives
    // discharging.
    for (const monitor::BatteryReading& b : *batteries) {
        if (b.status == BatteryStatus::Charging || b.status == BatteryStatus::Discharging) {
            status = b.status;
        }
    }
    const QString after = timeOrStatus(status, sample.values[Metric::BatteryTimeToEmpty],
                                       sample.values[Metric::BatteryTimeToFull]);
    const QString charged = percent(*charge);
    // With neither a time nor a known status, the forms are "Battery 81%", "81%" and "81%".
    const QString withAfter = after.isEmpty() ? charged : charged + QStringLiteral(", ") + after;
    return {QCoreApplication::translate("Battery", "Battery %1").arg(withAfter), withAfter,
            charged};
}

QString batteryLines(const monitor::Stats& sample) {
    const auto* batteries = batteriesOf(sample);
    if (!batteries) {
        return {};
    }
    QStringList lines;
    // A reading that a battery lacks is left out of its line.
    for (const monitor::BatteryReading& b : *batteries) {
        QStringList parts;
        if (b.chargePct) {
            parts << percent(*b.chargePct);
        }
        if (const QString status = statusText(b.status); !status.isEmpty()) {
            parts << status;
        }
        if (b.powerW) {
            parts << QString::fromStdString(monitor::readable(monitor::Unit::Watts, *b.powerW));
        }
        // Without this test timeOrStatus would fall back to the status and name it twice in the
        // line.
        if (b.secondsToEmpty || b.secondsToFull) {
            parts << timeOrStatus(b.status, b.secondsToEmpty, b.secondsToFull);
        }
        if (b.healthPct) {
            parts << QCoreApplication::translate("Battery", "health %1")
                         .arg(QString::fromStdString(
                             monitor::readable(monitor::Unit::Percent, *b.healthPct)));
        }
        lines << QString::fromStdString(b.name) + QStringLiteral(": ") +
                     parts.join(QStringLiteral(", "));
    }
    return lines.join(QLatin1Char('\n'));
}

// The badge reads only the targets, so it asks for no series. The dashboard keeps this
// BatteryBadge, and with it the state between samples.
void attachBatteryBadge(WindowContext& ctx, QWidget* header) {
    ctx.ui.dashboard->addView(header, {}, BatteryBadge{header, nullptr, {}, 0});
}

}  // namespace telvix::ui
