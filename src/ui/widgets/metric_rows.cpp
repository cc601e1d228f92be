/*
 * Makes one label per registry metric of a tab at construction, then refreshes them from samples.
 * The set and order of rows stay fixed; showValues looks up each row's value by metric and changes
 * only text and visibility.
 */
#include "ui/widgets/metric_rows.h"

#include <QCoreApplication>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/metric_texts.h"

namespace telvix::ui {

MetricRows::MetricRows(std::string_view tab, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const monitor::MetricDef& def : monitor::kMetrics) {
        // An empty tab name gives no rows, even if a metric's own tab is empty too.
        if (def.tab == tab && !tab.empty()) {
            auto* label = new QLabel;
            const QString name = metricLabel(def.id);
            label->setAccessibleName(name);
            label->hide();
            layout->addWidget(label);
            m_rows.push_back({def.id, label, name});
        }
    }
    setVisible(false);
}

void MetricRows::showValues(const monitor::Stats& sample) {
    bool any = false;
    for (const Row& row : m_rows) {
        const auto& value = sample.values[row.metric];
        if (value) {
            const monitor::MetricDef& def = monitor::defOf(row.metric);
            const QString text =
                QCoreApplication::translate("Metrics", "%1: %2")
                    .arg(row.name, QString::fromStdString(monitor::readable(def.unit, *value)));
            if (row.label->text() != text) {
                row.label->setText(text);
            }
        }
        // A row without a value keeps its last text while hidden, and shows again once a sample
        // has one.
        row.label->setVisible(value.has_value());
        any = any || value;
    }
    setVisible(any);
}

}  // namespace telvix::ui
