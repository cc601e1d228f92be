/*
 * Joins the fleet page, its two settings fields and the visibility of its tab through the shared
 * settings. Typing in either field stores address and job together; the change signal then passes
 * both to the page and shows or hides the tab. attachFleet searches the finished tab bar for the
 * page, so it has to run after the page was added there.
 */
#include "ui/tabs/fleet_tab.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

#include "ui/fleet/fleet_page.h"
#include "ui/window_context.h"

namespace telvix::ui {
namespace {

// The tab's index in the tab bar; its page sits inside the scroll area the tab bar holds.
int tabIndexOf(QTabWidget* tabs, QWidget* page) {
    for (int i = 0; i < tabs->count(); ++i) {
        // isAncestorOf is false for the widget itself, so a page that sits directly in the tab bar
        // needs the first test.
        if (tabs->widget(i) == page || tabs->widget(i)->isAncestorOf(page)) {
            return i;
        }
    }
    return -1;
}

}  // namespace

Tab fleetTab(WindowContext& ctx) {
    auto* page = new FleetPage;
    QObject::connect(&ctx.shared, &SharedSettings::fleetServerChanged, page,
                     [page](const QString& url, const QString& job) { page->setServer(url, job); });
    return {page, QCoreApplication::translate("FleetTab", "Fleet")};
}

QWidget* fleetSettings(WindowContext& ctx) {
    auto* url = named(new QLineEdit, "fleetUrlEntry");
    url->setPlaceholderText(
        QCoreApplication::translate("FleetTab", "http://prometheus.example.net:9090"));
    url->setAccessibleName(QCoreApplication::translate("FleetTab", "Prometheus server address"));
    auto* job = named(new QLineEdit, "fleetJobEntry");
    job->setPlaceholderText(
        QCoreApplication::translate("FleetTab", "every host that exports telvix_build_info"));
    job->setAccessibleName(QCoreApplication::translate("FleetTab", "Job whose hosts are listed"));
    // The setting is stored as a pair, so an edit to one field sends the current text of the other
    // too. This runs on every change of the text, not when editing ends.
    const auto apply = [&ctx, url, job] { ctx.shared.setFleetServer(url->text(), job->text()); };
    QObject::connect(url, &QLineEdit::textChanged, url, apply);
    QObject::connect(job, &QLineEdit::textChanged, job, apply);

    auto* part = new QWidget;
    auto* form = new QFormLayout(part);
    form->setContentsMargins(0, 0, 0, 0);
    form->addRow(new QLabel(
        QCoreApplication::translate("FleetTab", "Fleet (the hosts a Prometheus server scrapes)")));
    form->addRow(QCoreApplication::translate("FleetTab", "Prometheus &server:"), url);
    form->addRow(QCoreApplication::translate("FleetTab", "&Job:"), job);
    return part;
}

void attachFleet(WindowContext& ctx) {
    // findChild gives null when the page is not in the tabs yet, and the code below uses the
    // result unchecked.
    auto* page = ctx.ui.tabs->findChild<FleetPage*>();
    const auto follow = [&ctx, page](const QString& url) {
        // The index is looked up on each change, so it stays right if tabs move. An address of
        // spaces alone counts as none.
        ctx.ui.tabs->setTabVisible(tabIndexOf(ctx.ui.tabs, page), !url.trimmed().isEmpty());
    };
    // The signal reports later changes only, so the address already stored is applied once by
    // hand.
    follow(ctx.shared.fleetUrl());
    QObject::connect(&ctx.shared, &SharedSettings::fleetServerChanged, page,
                     [follow](const QString& url, const QString&) { follow(url); });
}

}  // namespace telvix::ui
