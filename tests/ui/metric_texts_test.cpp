#include "ui/metric_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace telvix::ui {
namespace {

// The registry has no Qt, so its texts reach the catalogue only through the window's list: a
// value or graph added to the registry must be added there too.
TEST(MetricTexts, TheCatalogueListsEveryLabelAndGraphTitleOfTheRegistry) {
    const auto labels = translatableMetricLabels();
    const std::set<std::string_view> listed(labels.begin(), labels.end());
    for (const monitor::MetricDef& def : monitor::kMetrics) {
        EXPECT_TRUE(listed.contains(def.label)) << def.label;
    }
    for (const monitor::GraphDef& graph : monitor::kGraphs) {
        EXPECT_TRUE(listed.contains(graph.title)) << graph.title;
    }
}

}  // namespace
}  // namespace telvix::ui
