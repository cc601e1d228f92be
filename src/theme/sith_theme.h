#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <string_view>

class QApplication;

namespace telvix::theme {

enum class Variant { Light, Dark };

struct TextStyle {
    bool monospace = false;
    bool bold = false;
    bool italic = false;
    bool symbol = false;
};

// The program's look: a dark palette with a dark red accent and a near-black background.
// Stateless; the desktop's light or dark preference has no effect on it. GUI thread only
// (fonts and icons need the application object).
class SithTheme {
public:
    // "primary" and "background" are the two colours of our own; any other name is answered
    // from the dark palette whatever the variant, transparent for a name it does not know.
    QColor Color(std::string_view name, Variant variant) const;
    // Flags win in this order: monospace, bold and italic, bold, italic, symbol, regular.
    QFont Font(TextStyle style) const;
    // The desktop's icon of that name, else the style's standard icon, else none.
    QIcon Icon(std::string_view name) const;
    // Sizes in pixels; 0 for a name the theme does not know.
    float Size(std::string_view name) const;
};

// Fusion style, the dark palette and the theme's text size for the whole application. Call
// once, before any window is built; applyVariant switches the palette later.
void applyTheme(QApplication& app);

}  // namespace telvix::theme
