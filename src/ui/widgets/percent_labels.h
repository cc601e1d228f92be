#pragma once

#include <QFont>
#include <QStaticText>
#include <array>
#include <memory>
#include <optional>

namespace telvix::ui {

// The labels "0%" to "100%" laid out in one font. An eased bar passes through many of them
// every second, so each is shaped once, when first shown, and shared by all bars in that font.
// GUI thread only.
class PercentLabels {
public:
    // The labels for a font; the few fonts used last are kept, older ones live on only in the
    // bars still holding them.
    static std::shared_ptr<PercentLabels> inFont(const QFont& font);

    explicit PercentLabels(const QFont& font);
    // percent is 0..100.
    const QStaticText& label(int percent);

private:
    QFont m_font;
    std::array<std::optional<QStaticText>, 101> m_labels;
};

}  // namespace telvix::ui
