#pragma once

#include <QString>
#include <QWidget>
#include <string_view>
#include <vector>

#include "monitor/registry.h"
#include "monitor/stats.h"

class QLabel;

namespace telvix::ui {

// The lines "label: value" of the metrics the registry lists on one tab, each hidden while the
// sample lacks its value, the whole hidden while all are. GUI thread.
class MetricRows final : public QWidget {
public:
    explicit MetricRows(std::string_view tab, QWidget* parent = nullptr);

    void showValues(const monitor::Stats& sample);

private:
    struct Row {
        monitor::Metric metric;
        QLabel* label;
        QString name;  // in the window's language
    };
    std::vector<Row> m_rows;
};

}  // namespace telvix::ui
