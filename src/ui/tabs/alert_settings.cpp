/*
 * Builds the panel in which alert rules are switched on and tuned, and hands the settings to
 * ctx.alerts. The table alerts::kRules supplies each row's limits and defaults. A change to any
 * control runs the same closure, which reads all the rows again and replaces the whole rule set,
 * so no row has to track its own changes.
 */
#include "ui/tabs/alert_settings.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QSpinBox>
#include <QWidget>
#include <array>

#include "ui/alert_texts.h"
#include "ui/tabs/tab.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct AlertSettingsTexts {
    Q_DECLARE_TR_FUNCTIONS(AlertSettings)
};

struct RuleControls {
    QCheckBox* enabled = nullptr;
    QDoubleSpinBox* threshold = nullptr;
    QSpinBox* duration = nullptr;
};

template <typename T>
T* namedFor(T* widget, alerts::RuleId rule, const char* control) {
    widget->setObjectName(QString::fromStdString(alertControlName(rule, control)));
    return widget;
}

RuleControls controlsFor(const alerts::RuleDef& def) {
    const QString name = ruleName(def.id);
    const QString unit = QString::fromUtf8(def.unit);
    RuleControls c;
    c.enabled = namedFor(new QCheckBox(name), def.id, "Check");
    c.enabled->setChecked(true);
    c.threshold = namedFor(new QDoubleSpinBox, def.id, "Threshold");
    // The range comes before the value because setValue clamps to the range in force, and a new
    // spin box has a narrow one of its own.
    c.threshold->setRange(def.low, def.high);
    c.threshold->setDecimals(0);
    c.threshold->setPrefix(def.direction == alerts::Direction::AtLeast ? QStringLiteral("≥ ")
                                                                       : QStringLiteral("≤ "));
    c.threshold->setSuffix(QLatin1Char(' ') + unit);
    c.threshold->setValue(def.threshold);
    c.threshold->setAccessibleName(AlertSettingsTexts::tr("%1 threshold").arg(name));
    c.duration = namedFor(new QSpinBox, def.id, "Seconds");
    // With the default range of 0 to 99, a duration of 300 set first would have been cut to 99.
    c.duration->setRange(0, alerts::kLongestDuration);
    c.duration->setSuffix(QStringLiteral(" s"));
    c.duration->setValue(static_cast<int>(def.duration.count()));
    c.duration->setAccessibleName(AlertSettingsTexts::tr("%1 for at least").arg(name));
    return c;
}

}  // namespace

// Joins the rule's key, "Alert" and the control's part: a key "disk" with "Check" would give
// "diskAlertCheck". Rules need distinct keys for the object names to be distinct.
std::string alertControlName(alerts::RuleId rule, const char* control) {
    return std::string(alerts::defOf(rule).key) + "Alert" + control;
}

QWidget* alertSettings(WindowContext& ctx) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("alertSettings"));
    box->setAccessibleName(AlertSettingsTexts::tr("Alerts"));
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(
        new QLabel(AlertSettingsTexts::tr("Alerts (a desktop notification and a log line)")), 0, 0,
        1, 4);
    grid->addWidget(new QLabel(AlertSettingsTexts::tr("at")), 1, 1);
    grid->addWidget(new QLabel(AlertSettingsTexts::tr("for at least")), 1, 2);

    // Shared because the connections outlive this function: each holds a copy of the closure and
    // with it the array, which is freed with the last of them.
    auto controls = std::make_shared<std::array<RuleControls, alerts::kRuleCount>>();
    const auto apply = [&ctx, controls] {
        alerts::RuleSet rules{};
        // Reads every entry, so it must not run until all the rows are made; before that, the
        // later entries still hold null pointers.
        for (std::size_t i = 0; i < alerts::kRuleCount; ++i) {
            const RuleControls& c = (*controls)[i];
            rules[i] = {c.enabled->isChecked(), c.threshold->value(),
                        std::chrono::seconds(c.duration->value())};
        }
        ctx.alerts.setRules(rules);
    };
    int row = 2;
    for (const alerts::RuleDef& def : alerts::kRules) {
        // Placed by id and not by table position, so that rules[i] is the rule whose id is i; the
        // order of kRules decides only the order of the rows. Ids must therefore stay below
        // kRuleCount.
        RuleControls& c = (*controls)[static_cast<std::size_t>(def.id)];
        c = controlsFor(def);
        grid->addWidget(c.enabled, row, 0);
        grid->addWidget(c.threshold, row, 1);
        grid->addWidget(c.duration, row, 2);
        ++row;
        // Connected after controlsFor has set the defaults, so those changes do not trigger the
        // closure while the array is half filled.
        QObject::connect(c.enabled, &QCheckBox::toggled, box, apply);
        QObject::connect(c.threshold, &QDoubleSpinBox::valueChanged, box, apply);
        QObject::connect(c.duration, &QSpinBox::valueChanged, box, apply);
    }
    // Column 3 holds no control of its own and takes the spare width, which keeps the other
    // columns together on the left.
    grid->setColumnStretch(3, 1);
    // The defaults were set before anything was connected, so they are handed over once here.
    apply();
    addCollector(ctx, fileSystemAlertCollector(ctx));
    return box;
}

}  // namespace telvix::ui
