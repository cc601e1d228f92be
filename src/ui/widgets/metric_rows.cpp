#include "ui/widgets/metric_rows.h"

#include <QLabel>
#include <QVBoxLayout>

namespace telvix::ui {

MetricRows::MetricRows(std::string_view tab, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const monitor::MetricSpec& spec : monitor::kMetrics) {
        if (spec.tab == tab && !tab.empty()) {
            auto* label = new QLabel;
            label->setAccessibleName(QString::fromUtf8(spec.label));
            label->hide();
            layout->addWidget(label);
            m_rows.push_back({spec.id, label});
        }
    }
    setVisible(false);
}

void MetricRows::showValues(const monitor::Stats& sample) {
    bool any = false;
    for (const Row& row : m_rows) {
        const auto& value = sample.values[row.metric];
        if (value) {
            const monitor::MetricSpec& spec = monitor::specOf(row.metric);
            const QString text = QString::fromUtf8(spec.label) + QStringLiteral(": ") +
                                 QString::fromStdString(monitor::readable(spec.unit, *value));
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
