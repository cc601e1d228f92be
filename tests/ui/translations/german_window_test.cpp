/*
 * Runs the window under a German locale and checks that translation reaches what is shown but not
 * what is stored. Texts and tab titles must be German, while settings refer to a tab by its page
 * and exports have the same bytes as those of an English window. Translators are installed on the
 * one application the tests share, and a window is built after the language it should speak is in
 * place. For the comparison, InEnglish takes the translators away for a while and puts them back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTranslator>
#include <memory>

#include "../snapshot_test_support.h"
#include "app/window_settings.h"
#include "ui/snapshot_store.h"
#include "ui/translations.h"

// Run with LANG=de_DE.UTF-8, with or without LANGUAGE, as the ctest entries set it.
namespace telvix::ui {
namespace {

using namespace testing;

// The static variable installs the translations on the first call only; later calls just return
// the language found then. Each test calls it before building a window, so any of them can run
// alone or first.
QString translatedOnce() {
    static const QString language = installTranslations(testApp());
    return language;
}

// Until the scope ends, the window speaks the English of its sources.
struct InEnglish {
    // Finds the translators as children of the application. The list is separate from the
    // application's own, so deleting them in the loop doesn't disturb it.
    InEnglish() {
        for (QTranslator* translator : testApp().findChildren<QTranslator*>()) {
            QCoreApplication::removeTranslator(translator);
            delete translator;
        }
    }
    // Installs directly and not through translatedOnce, whose static value is already set and
    // would not install anything again.
    ~InEnglish() { installTranslations(testApp()); }
};

// Some pages sit in a scroll area the window adds around them.
int tabHolding(const QTabWidget& tabs, const QWidget* page) {
    // Compares by widget and not by title, so it works in every language. It gives -1 if no tab
    // holds the page; the tab text for that index is empty, so a comparison with a real title
    // fails.
    for (int i = 0; i < tabs.count(); ++i) {
        if (tabs.widget(i) == page || tabs.widget(i)->isAncestorOf(page)) {
            return i;
        }
    }
    return -1;
}

TEST(GermanWindow, TheLocaleChoosesTheGermanTexts) {
    ASSERT_EQ(translatedOnce(), QStringLiteral("de"));
    BuiltWindow w;
    const struct {
        const char* button;
        const char* german;
    } buttons[] = {{"startBtn", "Starten"}, {"pauseBtn", "Pausieren"}, {"quitBtn", "Beenden"}};
    for (const auto& b : buttons) {
        EXPECT_EQ(w.find<QPushButton>(b.button)->text(), QString::fromUtf8(b.german)) << b.button;
    }
    EXPECT_EQ(w.find<QLabel>("statusLabel")->text(), QStringLiteral("BEREIT"));
    auto* tabs = w.find<QTabWidget>("tabs");
    const struct {
        const char* page;
        const char* title;
    } titles[] = {{"loggingTab", "Protokoll"},       {"overviewTab", "Übersicht"},
                  {"procTab", "Prozesse"},           {"memoryTab", "Arbeitsspeicher"},
                  {"networkTab", "Netzwerk"},        {"diskTab", "Datenträger"},
                  {"historyTab", "Verlauf"},         {"settingsTab", "Einstellungen"},
                  {"snapshotsTab", "Schnappschüsse"}};
    for (const auto& t : titles) {
        EXPECT_EQ(tabs->tabText(tabHolding(*tabs, w.find<QWidget>(t.page))),
                  QString::fromUtf8(t.title))
            << t.page;
    }
    EXPECT_EQ(w.find<QPushButton>("exportJSONBtn")->text(), QStringLiteral("JSON exportieren"));
    EXPECT_EQ(w.find<QPushButton>("schedStartBtn")->text(), QStringLiteral("Protokoll starten"));
    EXPECT_EQ(w.find<QLabel>("snapCount")->text(), QString::fromUtf8("Schnappschüsse: 0"));
}

TEST(GermanWindow, TheTabShownIsKeptByItsPageWhateverItsTitle) {
    ASSERT_EQ(translatedOnce(), QStringLiteral("de"));
    BuiltWindow w;
    auto* tabs = w.find<QTabWidget>("tabs");
    // The first column is what the settings hold, the second what capturing them again must give.
    // A page name comes back unchanged, while an old title such as "Logging" comes back as
    // "loggingTab".
    const struct {
        const char* kept;
        const char* page;
    } cases[] = {
        {"procTab", "procTab"},
        {"overviewTab", "overviewTab"},
        // As an earlier, English-only version kept it.
        {"Logging", "loggingTab"},
        {"Memory", "memoryTab"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        // Starts from the first tab each time, so leaving it shows that the settings had an
        // effect. A page on the first tab could not serve as a case here.
        tabs->setCurrentIndex(0);
        app::Settings settings;
        settings.tab = QString::fromLatin1(c.kept);
        app::applySettings(*w.widget, settings);
        EXPECT_NE(tabs->currentIndex(), 0);
        EXPECT_EQ(app::captureSettings(*w.widget, settings).tab, QString::fromLatin1(c.page));
    }
}

struct Exports {
    QByteArray json, csv, html;
};

// The three exports of the Snapshots tab from the same three samples.
Exports exportsOf(BuiltWindow& w, const QTemporaryDir& dir, const char* prefix) {
    // The samples are stored out of time order, and in the same order for each window, so both
    // runs export the same data.
    for (const auto after : {60s, 0s, 120s}) {
        setSample(w.ctx, sampleAt(after, 12.5));
        EXPECT_TRUE(buildAndStoreSnapshot(w.ctx));
    }
    // The profile text is left as the window starts with it, which the System tab shows
    // translated: the data keep it in English.
    selectSnapshotRow(w, 1);
    Exports result;
    const struct {
        const char* button;
        const char* extension;
        // A pointer to member, so that one loop can fill the three fields of the result.
        QByteArray Exports::*bytes;
    } formats[] = {{"exportJSONBtn", "json", &Exports::json},
                   {"exportCSVBtn", "csv", &Exports::csv},
                   {"exportHTMLBtn", "html", &Exports::html}};
    for (const auto& format : formats) {
        auto* button = w.find<QPushButton>(format.button);
        // Enabled by hand because click() does nothing on a disabled button.
        button->setEnabled(true);
        button->click();
        auto* dialog = waitForVisible<QFileDialog>(w.widget.get());
        // A fatal assertion can't be used in a function that returns a value, so a missing dialog
        // is recorded as a failure and what has been exported so far is returned.
        EXPECT_TRUE(dialog);
        if (!dialog) {
            return result;
        }
        const QString path = dir.filePath(QString::fromLatin1(prefix) + QLatin1Char('.') +
                                          QString::fromLatin1(format.extension));
        acceptSave(dialog, path);
        result.*format.bytes = fileBytes(path);
    }
    return result;
}

// The report says when it was written, which differs between the two runs.
QByteArray withoutWritingTime(QByteArray html) {
    // Replaces only the time after "Generated: " and keeps the words, so a report with a
    // translated label would still differ.
    static const QRegularExpression written(
        QStringLiteral("Generated: \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    return QString::fromUtf8(html).replace(written, QStringLiteral("Generated: -")).toUtf8();
}

TEST(GermanWindow, ExportsAreTheBytesTheEnglishWindowWrites) {
    ASSERT_EQ(translatedOnce(), QStringLiteral("de"));
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Declared outside the block, so the German bytes outlive the German window, which is gone
    // before the translators are removed.
    Exports german;
    {
        BuiltWindow w;
        ASSERT_EQ(w.find<QPushButton>("quitBtn")->text(), QStringLiteral("Beenden"));
        german = exportsOf(w, dir, "german");
    }
    // Declared before the English window, so that window is destroyed first and the German texts
    // come back only afterwards.
    const InEnglish english;
    BuiltWindow w;
    ASSERT_EQ(w.find<QPushButton>("quitBtn")->text(), QStringLiteral("Quit"));
    const Exports written = exportsOf(w, dir, "english");

    // Two empty exports would be equal as well, so make sure that something was written before
    // comparing.
    ASSERT_FALSE(written.json.isEmpty());
    EXPECT_EQ(german.json, written.json);
    EXPECT_EQ(german.csv, written.csv);
    EXPECT_EQ(withoutWritingTime(german.html), withoutWritingTime(written.html));
    // Numbers keep their full stop under the German locale.
    for (const QByteArray* document : {&written.json, &written.csv, &written.html}) {
        // Looking at the English bytes is enough, as the German ones were just compared with them.
        EXPECT_TRUE(document->contains("56.78")) << document->toStdString();
        EXPECT_FALSE(document->contains("56,78")) << document->toStdString();
    }
}

}  // namespace
}  // namespace telvix::ui
