#pragma once

#include <QColor>
#include <QPalette>
#include <string_view>

#include "theme/sith_theme.h"

class QApplication;

namespace telvix::theme {

// The colour of that name in the dark theme (SithTheme's own) or the light one; transparent for
// a name neither knows.
QColor themeColor(std::string_view name, Variant variant);

// The application palette of the variant: every role the widgets draw with, active and disabled.
QPalette variantPalette(Variant variant);

// Which variant a palette is, by the lightness of its window: what widgets that draw colours of
// their own ask before they paint.
Variant variantOf(const QPalette& palette);

// Sets the application's palette to the variant's; every widget repaints in it. The first call
// notes the palette the desktop gave the application, which desktopPaletteVariant answers from.
// GUI thread.
void applyVariant(QApplication& app, Variant variant);

// The variant of the desktop's own palette, as it was before the first applyVariant replaced it;
// Light when none has been applied yet and the application has none of its own.
Variant desktopPaletteVariant();

}  // namespace telvix::theme
