/*
 * Offers the theme box and applies the matching palette when the shared choice changes. The box
 * writes the key of its item into the shared settings, whose signal makes the follower work out a
 * variant. Once the desktop has been followed, a change of its preference runs through the same
 * step.
 */
#include "ui/theme_switch.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDBusConnection>

#include "theme/variant.h"
#include "ui/desktop_scheme.h"
#include "ui/tabs/tab.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

struct ThemeTexts {
    Q_DECLARE_TR_FUNCTIONS(Theme)
};

const QString kFollowDesktop = QStringLiteral("desktop");

// Any key other than light and desktop gives Dark, unknown ones included. A null desktop counts as
// no preference, and both fall through to the desktop's palette.
theme::Variant variantFor(const QString& choice, const DesktopScheme* desktop) {
    if (choice == QStringLiteral("light")) {
        return theme::Variant::Light;
    }
    if (choice != kFollowDesktop) {
        return theme::Variant::Dark;
    }
    switch (desktop ? desktop->preference() : DesktopScheme::Preference::None) {
        case DesktopScheme::Preference::Dark:
            return theme::Variant::Dark;
        case DesktopScheme::Preference::Light:
            return theme::Variant::Light;
        case DesktopScheme::Preference::None:
            break;
    }
    return theme::desktopPaletteVariant();
}

QDBusConnection desktopBus(const QString& address) {
    if (address.isEmpty()) {
        return QDBusConnection::sessionBus();
    }
    return QDBusConnection::connectToBus(address, QStringLiteral("telvix-desktop-scheme"));
}

// Lives as long as the window, which owns it.
class ThemeFollower final : public QObject {
public:
    ThemeFollower(WindowContext& ctx, QApplication& app)
        : QObject(ctx.ui.window), m_ctx(ctx), m_app(app) {
        connect(&ctx.shared, &SharedSettings::themeChoiceChanged, this, &ThemeFollower::apply);
    }

private:
    void apply() {
        // Read afresh on each call: the desktop scheme, once made, keeps signalling after another
        // choice is made, and that choice must still win.
        const QString choice = m_ctx.shared.themeChoice();
        // Made on the first choice of Follow the desktop, so that a window that never follows
        // the desktop never talks to the bus.
        if (choice == kFollowDesktop && !m_desktop) {
            m_desktop = new DesktopScheme(desktopBus(m_ctx.desktopBusAddress), this);
            connect(m_desktop, &DesktopScheme::preferenceChanged, this, &ThemeFollower::apply);
        }
        const theme::Variant variant = variantFor(choice, m_desktop);
        // Applying a palette restyles the widgets, so it is skipped when the variant's palette is
        // already in place.
        if (QApplication::palette() != theme::variantPalette(variant)) {
            theme::applyVariant(m_app, variant);
        }
    }

    WindowContext& m_ctx;
    QApplication& m_app;
    DesktopScheme* m_desktop = nullptr;
};

}  // namespace

QComboBox* makeThemeCombo(SharedSettings& shared) {
    auto* combo = named(new QComboBox, "themeCombo");
    combo->addItem(ThemeTexts::tr("Dark"), QStringLiteral("dark"));
    combo->addItem(ThemeTexts::tr("Light"), QStringLiteral("light"));
    combo->addItem(ThemeTexts::tr("Follow the desktop"), kFollowDesktop);
    combo->setAccessibleName(ThemeTexts::tr("Theme"));
    // Connected after the items are added: the first item added becomes current and signals that,
    // which would overwrite the shared choice with "dark".
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo,
                     [&shared, combo] { shared.setThemeChoice(combo->currentData().toString()); });
    return combo;
}

void attachTheme(WindowContext& ctx, QApplication& app) {
    new ThemeFollower(ctx, app);
}

}  // namespace telvix::ui
