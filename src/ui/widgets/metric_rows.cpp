#include "ui/widgets/metric_rows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvix::ui {

MetricRows::MetricRows(std::string_view tab, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const monitor::MetricDef& def : monitor::kMetrics) {
        if (def.tab == tab && !tab.empty()) {
            auto* label = new QLabel;
            label->setAccessibleName(QString::fromUtf8(def.label));
            label->hide();
            layout->addWidget(label);
            m_rows.push_back({def.id, label});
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
            const QString text = QString::fromUtf8(def.label) + QStringLiteral(": ") +
                                 QString::fromStdString(monitor::readable(def.unit, *value));
            if (row.label->text() != text) {
                row.label->setText(text);
            }
        }
        row.label->setVisible(value.has_value());
        any = any || value;
    }
    setVisible(any);
}

}  // namespace telvix::ui
