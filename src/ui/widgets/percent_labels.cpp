/*
 * Holds laid-out percent texts per font in one static list. inFont finds or adds the set for a
 * font, and label fills that set one text at a time as percents are asked for.
 */
#include "ui/widgets/percent_labels.h"

#include <QString>
#include <QTransform>
#include <algorithm>
#include <cstddef>
#include <vector>

namespace telvix::ui {

std::shared_ptr<PercentLabels> PercentLabels::inFont(const QFont& font) {
    // A bar's font changes with the theme or the user's choice, so a handful covers every window.
    constexpr std::size_t kFontsKept = 8;
    static std::vector<std::shared_ptr<PercentLabels>> kept;
    const auto found = std::ranges::find_if(
        kept, [&](const std::shared_ptr<PercentLabels>& labels) { return labels->m_font == font; });
    if (found != kept.end()) {
        return *found;
    }
    if (kept.size() == kFontsKept) {
        // Erasing the earliest added set drops only this list's reference; bars holding it keep it
        // alive.
        kept.erase(kept.begin());
    }
    return kept.emplace_back(std::make_shared<PercentLabels>(font));
}

PercentLabels::PercentLabels(const QFont& font) : m_font(font) {}

const QStaticText& PercentLabels::label(int percent) {
    // at() throws for a percent outside 0..100, as a negative one turns into a huge index.
    std::optional<QStaticText>& label = m_labels.at(static_cast<std::size_t>(percent));
    if (!label) {
        label.emplace(QString::number(percent) + u'%');
        label->prepare(QTransform(), m_font);
    }
    return *label;
}

}  // namespace telvix::ui
