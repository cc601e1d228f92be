/*
 * Holds the dark look as constant tables of colours, sizes and icons, and puts it on the
 * application through a proxy over Qt's Fusion style. SithTheme answers each request by a linear
 * search of a table, with a neutral result for an unknown name. The style draws on the same
 * tables: its paddings come from Size, its outlines from themeColor, which for the dark variant
 * leads back to Color. applyTheme joins the parts by installing the style, then the dark palette,
 * then the font.
 */
#include "theme/sith_theme.h"

#include <QApplication>
#include <QFontDatabase>
#include <QProxyStyle>
#include <QStringList>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOption>
#include <array>

#include "theme/variant.h"

namespace telvix::theme {

namespace {

struct NamedColor {
    std::string_view name;
    QRgb rgba;
};

// Packs the channels as 0xAARRGGBB, so rgba(153, 0, 0) gives 0xFF990000. The casts come before the
// shifts because an alpha of 255 shifted by 24 does not fit a signed int. Channels are not masked:
// a value outside 0 to 255 would spill into its neighbours.
constexpr QRgb rgba(int r, int g, int b, int a = 255) {
    return (QRgb(a) << 24) | (QRgb(r) << 16) | (QRgb(g) << 8) | QRgb(b);
}

constexpr QRgb kPrimary = rgba(153, 0, 0);
constexpr QRgb kBackground = rgba(12, 12, 14);

// "primary" and "background" are absent because Color answers them before it looks here. A fourth
// number is the alpha: graphGrid at 28 of 255 is about 11 % opaque and lets what lies beneath show
// through.
constexpr std::array kDarkPalette{
    NamedColor{"foreground", rgba(232, 232, 236)},
    NamedColor{"button", rgba(38, 38, 43)},
    NamedColor{"disabledButton", rgba(26, 26, 30)},
    NamedColor{"disabled", rgba(104, 104, 110)},
    NamedColor{"inputBackground", rgba(24, 24, 28)},
    NamedColor{"inputBorder", rgba(66, 66, 72)},
    NamedColor{"hover", rgba(54, 54, 60)},
    NamedColor{"pressed", rgba(70, 70, 78)},
    NamedColor{"focus", rgba(190, 40, 40)},
    NamedColor{"separator", rgba(50, 50, 56)},
    NamedColor{"scrollBar", rgba(84, 84, 92)},
    NamedColor{"shadow", rgba(0, 0, 0, 150)},
    NamedColor{"selection", rgba(153, 0, 0, 150)},
    NamedColor{"placeholder", rgba(128, 128, 136)},
    NamedColor{"headerBackground", rgba(20, 20, 24)},
    NamedColor{"menuBackground", rgba(28, 28, 32)},
    NamedColor{"overlayBackground", rgba(18, 18, 21)},
    NamedColor{"hyperlink", rgba(236, 96, 96)},
    NamedColor{"success", rgba(0, 200, 150)},
    NamedColor{"warning", rgba(232, 160, 40)},
    NamedColor{"error", rgba(224, 52, 52)},
    NamedColor{"graphGrid", rgba(255, 255, 255, 28)},
    NamedColor{"graphFrame", rgba(255, 255, 255, 60)},
    NamedColor{"graphCursor", rgba(255, 255, 255, 120)},
    NamedColor{"secondSeriesText", rgba(0, 255, 198)},
};

struct NamedSize {
    std::string_view name;
    float size;
};

constexpr std::array kSizes{
    NamedSize{"text", 14},       NamedSize{"headingText", 24},    NamedSize{"subHeadingText", 18},
    NamedSize{"helperText", 11}, NamedSize{"padding", 4},         NamedSize{"innerPadding", 8},
    NamedSize{"lineSpacing", 4}, NamedSize{"scrollBar", 16},      NamedSize{"scrollBarSmall", 3},
    NamedSize{"separator", 1},   NamedSize{"iconInline", 20},     NamedSize{"inputBorder", 1},
    NamedSize{"inputRadius", 5}, NamedSize{"selectionRadius", 3},
};

struct NamedIcon {
    std::string_view name;
    QStyle::StandardPixmap pixmap;
};

// Fallbacks for desktops without an icon theme, which is common under bare X servers.
constexpr std::array kStandardIcons{
    NamedIcon{"cancel", QStyle::SP_DialogCancelButton},
    NamedIcon{"confirm", QStyle::SP_DialogOkButton},
    NamedIcon{"delete", QStyle::SP_TrashIcon},
    NamedIcon{"document-save", QStyle::SP_DialogSaveButton},
    NamedIcon{"folder", QStyle::SP_DirIcon},
    NamedIcon{"file", QStyle::SP_FileIcon},
    NamedIcon{"help", QStyle::SP_DialogHelpButton},
    NamedIcon{"info", QStyle::SP_MessageBoxInformation},
    NamedIcon{"warning", QStyle::SP_MessageBoxWarning},
    NamedIcon{"error", QStyle::SP_MessageBoxCritical},
    NamedIcon{"question", QStyle::SP_MessageBoxQuestion},
    NamedIcon{"view-refresh", QStyle::SP_BrowserReload},
    NamedIcon{"media-playback-start", QStyle::SP_MediaPlay},
    NamedIcon{"media-playback-pause", QStyle::SP_MediaPause},
    NamedIcon{"media-playback-stop", QStyle::SP_MediaStop},
};

// Fusion draws the borders of boxes, entries and frames a shade darker than the window, which
// on a near-black window cannot be seen: these get a window colour of which that shade is the
// palette's input border. Buttons get a little more room and tabs a little less; everything
// else is Fusion as it is.
class SithStyle final : public QProxyStyle {
public:
    // The proxy takes ownership of the Fusion style created here.
    SithStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

    // Swaps in a copy of the option with an adjusted window colour for the listed primitives and
    // leaves the painting itself to Fusion. The cast yields null when the option is missing or of
    // another type; the case then breaks out to the unaltered call at the end, so the primitive is
    // still drawn.
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        switch (element) {
            case PE_IndicatorCheckBox:
            case PE_IndicatorRadioButton:
                if (const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option)) {
                    const auto copy = withVisibleOutline(*button);
                    QProxyStyle::drawPrimitive(element, &copy, painter, widget);
                    return;
                }
                break;
            case PE_Frame:
            case PE_FrameLineEdit:
            case PE_PanelLineEdit:
                if (const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option)) {
                    const auto copy = withVisibleOutline(*frame);
                    QProxyStyle::drawPrimitive(element, &copy, painter, widget);
                    return;
                }
                break;
            default:
                break;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Fusion's buttons hug their text; the theme's inner padding gives them room to be hit.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        // The base size comes first, so text and icon are already counted. With an inner padding
        // of 8, a push button grows by 16 px in width and 8 px in height.
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_PushButton) {
            const int padding = static_cast<int>(SithTheme().Size("innerPadding"));
            result += QSize(2 * padding, padding);
        }
        return result;
    }

    // Eleven tabs fit the 820 px window when each keeps the inner padding on either side of its
    // title instead of Fusion's wider space.
    int pixelMetric(PixelMetric metric, const QStyleOption* option,
                    const QWidget* widget) const override {
        // With an inner padding of 8 this is 16 px, the total for both sides of the title.
        if (metric == PM_TabBarTabHSpace) {
            return 2 * static_cast<int>(SithTheme().Size("innerPadding"));
        }
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    // Takes the concrete option type, not the QStyleOption base, so that the copy keeps the
    // subclass's fields, such as a frame's line width. The caller's option is const and stays
    // untouched.
    template <typename Option>
    static Option withVisibleOutline(const Option& option) {
        // lighter(140) multiplies the colour's brightness by 1.4 and darker(140) divides it by the
        // same, so the two cancel out but for rounding. The dark border's brightest channel goes
        // from 72 to about 100 and back; the light one's goes from 158 to about 221, still below
        // the 255 at which it would be clipped. The variant is read from the option's own palette,
        // so outlines follow a later palette switch.
        Option copy(option);
        // Fusion's outline is the window colour darker(140).
        copy.palette.setColor(QPalette::Window,
                              themeColor("inputBorder", variantOf(option.palette)).lighter(140));
        return copy;
    }
};

// Passes the length along because a string_view need not end in a zero byte.
QString toQString(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

// The variant parameter is unnamed because it plays no part: light colours come from themeColor,
// which calls this only for the dark variant.
QColor SithTheme::Color(std::string_view name, Variant) const {
    if (name == "primary") {
        return QColor::fromRgba(kPrimary);
    }
    if (name == "background") {
        return QColor::fromRgba(kBackground);
    }
    for (const auto& entry : kDarkPalette) {
        if (entry.name == name) {
            return QColor::fromRgba(entry.rgba);
        }
    }
    // Alpha 0 makes an unknown name paint nothing.
    return QColor(0, 0, 0, 0);
}

// Each path starts from a system font and sets the table's text size, 14, in pixels, so the result
// does not scale with the screen's point size. Monospace returns early: with bold also set, the
// font is still the plain fixed one. Bold or italic likewise shuts out the symbol families.
QFont SithTheme::Font(TextStyle style) const {
    const int pixels = static_cast<int>(Size("text"));
    if (style.monospace) {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(pixels);
        return font;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(pixels);
    if (style.bold || style.italic) {
        font.setBold(style.bold);
        font.setItalic(style.italic);
    } else if (style.symbol) {
        // Qt tries these families in order, so the later ones serve when an earlier one is not
        // installed.
        font.setFamilies({QStringLiteral("Noto Sans Symbols 2"),
                          QStringLiteral("Noto Sans Symbols"), QStringLiteral("DejaVu Sans")});
    }
    return font;
}

// The desktop's icon theme is asked first under the same name. The fallback is drawn by the
// application's current style, so the QApplication must exist by then. A name found in neither
// place gives a null icon.
QIcon SithTheme::Icon(std::string_view name) const {
    const QString themeName = toQString(name);
    if (QIcon::hasThemeIcon(themeName)) {
        return QIcon::fromTheme(themeName);
    }
    for (const auto& entry : kStandardIcons) {
        if (entry.name == name) {
            return QApplication::style()->standardIcon(entry.pixmap);
        }
    }
    return {};
}

float SithTheme::Size(std::string_view name) const {
    for (const auto& entry : kSizes) {
        if (entry.name == name) {
            return entry.size;
        }
    }
    return 0;
}

// The application takes ownership of the style, so nothing here deletes it. Font({}) has every
// flag off and so gives the regular system font at the theme's text size.
void applyTheme(QApplication& app) {
    app.setStyle(new SithStyle);
    applyVariant(app, Variant::Dark);
    app.setFont(SithTheme().Font({}));
}

}  // namespace telvix::theme
