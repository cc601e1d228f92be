/*
 * Walks the locale's languages in order and installs the translators of one of them. English ends
 * the walk with nothing installed, and a language without a Telvix catalogue is passed over, even
 * if Qt has one.
 */
#include "ui/translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>
#include <memory>

namespace telvix::ui {
namespace {

// Owned by the application, so the texts stay translated for its whole life.
void install(QCoreApplication& app, std::unique_ptr<QTranslator> translator) {
    translator->setParent(&app);
    QCoreApplication::installTranslator(translator.release());
}

std::unique_ptr<QTranslator> loaded(const QLocale& language, const QString& name,
                                    const QString& folder) {
    auto translator = std::make_unique<QTranslator>();
    if (!translator->load(language, name, QStringLiteral("_"), folder)) {
        return nullptr;
    }
    return translator;
}

}  // namespace

QString installTranslations(QCoreApplication& app, const QLocale& locale) {
    for (const QString& name : locale.uiLanguages()) {
        const QLocale language(name);
        if (language.language() == QLocale::English) {
            return {};
        }
        auto own = loaded(language, QStringLiteral("telvix"), QStringLiteral(":/i18n"));
        if (!own) {
            continue;
        }
        // Qt's texts go in first because the translator installed last is searched first, so
        // Telvix's own wins where both know a text. If Qt's do not load, the language still counts
        // as chosen.
        if (auto qt = loaded(language, QStringLiteral("qtbase"),
                             QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
            install(app, std::move(qt));
        }
        install(app, std::move(own));
        return QLocale::languageToCode(language.language());
    }
    return {};
}

}  // namespace telvix::ui
