#include "settings/AboutPaneModel.h"
#include "settings/CalendarAccessModel.h"
#include "settings/DayPaneModel.h"
#include "settings/NotesPaneModel.h"
#include "settings/PrivacyPaneModel.h"
#include "settings/RemindersPaneModel.h"
#include "settings/SettingsWindow.h"

#include "ModelHarness.h"

#include "ContextCore/Json.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

using namespace quenlot;
using namespace quenlot::testing;

namespace {

struct PaneModels : ModelHarness {
    // A saved working set where the task "project:acme" has two linked members and the site
    // task one.
    void saveLinks() {
        WorkingSet links;
        links.link(context("org.gnome.Terminal", "Terminal", "build"), "project:acme");
        links.link(context("org.gnome.Calculator", "Calculator", "sum"), "project:acme");
        links.link(context("org.gnome.Calculator", "Calculator", "sum"), "site:docs.example.org");
        const std::string text = Json(links).dump();
        defaults.values.set(AppModel::Keys::workingSet, platform::DefaultsValue::Data(text.begin(), text.end()));
    }
    std::vector<std::string> tasks(const AppModel& model) const {
        std::vector<std::string> result;
        for (const auto& link : model.learnedLinks()) result.push_back(link.task);
        return result;
    }
};

} // namespace

TEST_F(PaneModels, UnlinkingAndForgettingGoThroughTheModelAndAreSaved) {
    saveLinks();
    auto& model = make();
    RemindersPaneModel pane(model, desktop.workspace, {});
    ASSERT_EQ(tasks(model), (std::vector<std::string>{"project:acme", "site:docs.example.org"}));
    QSignalSpy changed(&pane, &RemindersPaneModel::learnedLinksChanged);

    // The only member of a task takes the group with it.
    pane.unlink("org.gnome.Calculator", "site:docs.example.org");
    EXPECT_EQ(tasks(model), std::vector<std::string>{"project:acme"});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(defaults.writesOf(AppModel::Keys::workingSet), 1);
    const auto groups = pane.learnedLinks();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0].toMap()["related"].toList().size(), 2);

    // An unlinked member is not linked again by later sightings.
    auto saved = model.savedWorkingSet();
    saved.observe(context("org.gnome.Calculator", "Calculator", "sum"), "site:docs.example.org");
    saved.observe(context("org.gnome.Calculator", "Calculator", "sum"), "site:docs.example.org");
    EXPECT_FALSE(saved.isLinked(context("org.gnome.Calculator", "Calculator", "sum"), "site:docs.example.org"));

    pane.forgetAllLinks();
    EXPECT_TRUE(model.learnedLinks().empty());
    EXPECT_EQ(model.savedWorkingSet(), WorkingSet{});
    EXPECT_EQ(defaults.writesOf(AppModel::Keys::workingSet), 2);
}

TEST_F(PaneModels, SitesAndKeyListsEditTheSettings) {
    auto& model = make();
    auto& settings = *model.settings();
    desktop.workspace.install("org.gnome.Maps", "Maps", "org.gnome.Maps");
    desktop.workspace.install("org.gnome.Weather", "Weather");
    RemindersPaneModel pane(model, desktop.workspace, [] {
        return std::vector<InstalledApplication>{{"org.gnome.Maps", "Maps", std::string("org.gnome.Maps")},
                                                 {"com.apple.dock", "Dock", std::nullopt}};
    });

    EXPECT_TRUE(pane.addSite("HTTPS://www.Example.com/feed"));
    EXPECT_TRUE(pane.addSite("example.com"));  // a duplicate clears the field too
    EXPECT_FALSE(pane.addSite("intranet"));
    EXPECT_EQ(settings.distractionHosts(), QStringList{"example.com"});
    pane.removeSite("example.com");
    EXPECT_TRUE(settings.distractionHosts().isEmpty());

    settings.setNotTaskKeys({"site:a.org", "org.gnome.Maps", "site:a.org"});
    pane.removeNotTaskKey("site:a.org");
    EXPECT_EQ(settings.notTaskKeys(), QStringList{"org.gnome.Maps"});

    // Ignored apps: the picker leaves out what is ignored already; adding twice adds once.
    EXPECT_TRUE(pane.ignoredAreDefaults());
    const auto offered = pane.applicationsToIgnore();
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].toMap()["id"], "org.gnome.Maps");
    QSignalSpy ignored(&pane, &RemindersPaneModel::ignoredChanged);
    pane.ignoreApps({"org.gnome.Maps", "org.gnome.Maps", "com.apple.dock", ""});
    EXPECT_EQ(settings.ignoredBundleIDs().count(QStringLiteral("org.gnome.Maps")), 1);
    EXPECT_EQ(settings.ignoredBundleIDs().size(), AppSettings::defaultIgnoredBundleIDs().size() + 1);
    EXPECT_FALSE(pane.ignoredAreDefaults());
    for (const auto& id : settings.ignoredBundleIDs()) pane.removeIgnoredApp(id);
    EXPECT_TRUE(settings.ignoredBundleIDs().isEmpty());
    pane.restoreDefaultIgnoredApps();
    EXPECT_TRUE(pane.ignoredAreDefaults());
    EXPECT_GE(ignored.count(), 3);

    EXPECT_EQ(pane.appName("org.gnome.Weather"), "Weather");
    EXPECT_EQ(pane.appIcon("org.gnome.Maps"), "org.gnome.Maps");
    EXPECT_EQ(pane.keyLabel("project:acme")["kind"], "project");
}

// The ignored apps as listed here: the other platform's defaults stay stored but are not shown
// (unless installed here), this desktop's surfaces show their names, installed applications
// their own name and icon.
TEST_F(PaneModels, IgnoredAppsListThisDesktopsApplicationsByName) {
    desktop.workspace.install("org.kde.krunner", "KRunner Launcher", "krunner");
    desktop.workspace.install("com.apple.dock", "Dock Lookalike");
    auto& model = make();
    RemindersPaneModel pane(model, desktop.workspace, [] { return std::vector<InstalledApplication>{}; });
    std::map<QString, QVariantMap> rows;
    QStringList order;
    for (const auto& row : pane.ignoredApps()) {
        rows[row.toMap()["id"].toString()] = row.toMap();
        order << row.toMap()["id"].toString();
    }
    EXPECT_FALSE(rows.count("com.apple.Spotlight"));
    EXPECT_EQ(rows["com.apple.dock"]["name"], "Dock Lookalike");  // installed here: listed
    EXPECT_EQ(rows["org.gnome.Shell"]["name"], "GNOME Shell");
    EXPECT_EQ(rows["org.gnome.Shell"]["icon"], "");
    // Its program's name is the same surface: one row for both.
    EXPECT_FALSE(rows.count("gnome-shell"));
    EXPECT_EQ(rows["org.gnome.Shell"]["ids"].toStringList(), (QStringList{"org.gnome.Shell", "gnome-shell"}));
    EXPECT_EQ(rows["org.kde.krunner"]["name"], "KRunner Launcher");
    EXPECT_EQ(rows["org.kde.krunner"]["icon"], "krunner");
    EXPECT_EQ(order.size(), AppSettings::defaultIgnoredBundleIDs().size() - 11 - 2);
    EXPECT_TRUE(pane.ignoredAreDefaults());
    // An identifier the user added is listed as it is when nothing here has it.
    model.settings()->setIgnoredBundleIDs({"org.example.Gone", "com.apple.Spotlight"});
    ASSERT_EQ(pane.ignoredApps().size(), 1);
    EXPECT_EQ(pane.ignoredApps()[0].toMap()["name"], "org.example.Gone");
    // Its entry read since (installed, or read after the window opened): the rows ask again.
    QSignalSpy ignored(&pane, &RemindersPaneModel::ignoredChanged);
    QSignalSpy links(&pane, &RemindersPaneModel::learnedLinksChanged);
    desktop.workspace.install("org.example.Gone", "Back Again", "back");
    Q_EMIT desktop.workspace.applicationsChanged();
    EXPECT_EQ(ignored.count(), 1);
    EXPECT_EQ(links.count(), 1);
    EXPECT_EQ(pane.ignoredApps()[0].toMap()["name"], "Back Again");
}

// "Add App…" offers what the workspace lists, by name: the desktop entries as last read off the
// GUI thread, never a reading of the folders of its own.
TEST_F(PaneModels, TheApplicationsToIgnoreAreTheWorkspacesByName) {
    desktop.workspace.install("org.gnome.Weather", "Weather", "weather");
    desktop.workspace.install("org.gnome.Maps", "Maps");
    desktop.workspace.install("org.example.Maps", "Maps");
    EXPECT_EQ(installedApplications(desktop.workspace),
              (std::vector<InstalledApplication>{{"org.example.Maps", "Maps", std::nullopt},
                                                 {"org.gnome.Maps", "Maps", std::nullopt},
                                                 {"org.gnome.Weather", "Weather", std::string("weather")}}));
}

TEST_F(PaneModels, StatisticsReadThisWeekAndSinceTheStart) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto& model = make();
    RemindersPaneModel pane(model, desktop.workspace, {});
    EXPECT_EQ(pane.returnShare(), "Not yet");
    EXPECT_EQ(pane.remindersThisWeek(), "0");

    auto stats = model.reminderStats();
    stats.recordShown(clock.now(), paris());
    stats.recordShown(clock.now(), paris());
    stats.record(ReminderStats::Answer::wentBack, clock.now(), paris());
    stats.record(ReminderStats::Answer::notNow, clock.now(), paris());
    stats.record(ReminderStats::Answer::notNow, clock.now(), paris());
    QSignalSpy changed(&pane, &RemindersPaneModel::statsChanged);
    model.setReminderStats(stats);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(pane.remindersThisWeek(), "2");
    EXPECT_EQ(pane.returnShare(), "33%");

    // Next week, before any reminder: this week is empty, the total stays.
    clock.setWallTime(paris().date(2026, 3, 17, 9, 0));
    EXPECT_EQ(pane.remindersThisWeek(), "0");
    EXPECT_EQ(pane.returnShare(), "Not yet");
    EXPECT_EQ(pane.remindersSinceStart(), "2");
}

TEST_F(PaneModels, TheEveningTimeIsStoredAsPicked) {
    auto& model = make();
    DayPaneModel pane(*model.settings());
    EXPECT_EQ(pane.eveningHour(), 18);
    EXPECT_EQ(pane.eveningMinute(), 30);
    pane.setEveningTime(21, 5);
    EXPECT_EQ(model.settings()->eveningMinutes(), 1265);
    EXPECT_EQ(*defaults.values.value("eveningMinutes")->integer(), 1265);

    // On the day the clocks go forward, 02:30 does not exist; the picked time is kept anyway.
    clock.setWallTime(paris().date(2026, 3, 29, 12, 0));
    pane.setEveningTime(2, 30);
    EXPECT_EQ(model.settings()->eveningMinutes(), 150);
    EXPECT_EQ(pane.eveningHour(), 2);
}

TEST_F(PaneModels, TheCalendarRowFollowsTheMonitor) {
    desktop.calendar.status = platform::CalendarAuthorization::notDetermined;
    desktop.calendar.statusAfterRequest = platform::CalendarAuthorization::fullAccess;
    auto& model = make();
    CalendarAccessModel row(model.calendarMonitor(), desktop.workspace, std::nullopt, {scheduler, model.workerMode()});
    QSignalSpy choose(&row, &CalendarAccessModel::chooseCalendars);
    EXPECT_EQ(row.content(), "allowAccess");

    row.allowAccess();
    scheduler.runUntilIdle();
    EXPECT_EQ(row.content(), "granted");
    EXPECT_EQ(choose.count(), 1);

    // Withdrawn elsewhere: seen when the pane comes on screen again.
    desktop.calendar.status = platform::CalendarAuthorization::denied;
    EXPECT_EQ(row.content(), "granted");
    row.refresh();
    EXPECT_EQ(row.content(), "showFolder");
}

// Each way to a chooser asks the view for it only where the choosers load; elsewhere none is
// asked for, and the row says why and where calendars can go instead. Access is granted all
// the same.
TEST_F(PaneModels, TheCalendarRowAsksForAChooserOnlyWhereTheyLoad) {
    desktop.calendar.status = platform::CalendarAuthorization::notDetermined;
    desktop.calendar.statusAfterRequest = platform::CalendarAuthorization::fullAccess;
    auto& model = make();
    const struct {
        const char* name;
        void (CalendarAccessModel::*action)();
        bool wantsFolder;
    } ways[] = {
        {"allowAccess", &CalendarAccessModel::allowAccess, false},
        {"askForCalendars", &CalendarAccessModel::askForCalendars, false},
        {"askForFolder", &CalendarAccessModel::askForFolder, true},
    };
    for (const bool load : {true, false}) {
        for (const auto& way : ways) {
            SCOPED_TRACE(std::string(way.name) + (load ? ", choosers load" : ", choosers do not load"));
            int asked = 0;
            CalendarAccessModel row(model.calendarMonitor(), desktop.workspace, std::filesystem::path("/cal"),
                                    {scheduler, model.workerMode()}, [&] {
                                        ++asked;
                                        return load;
                                    });
            QSignalSpy files(&row, &CalendarAccessModel::chooseCalendars);
            QSignalSpy folders(&row, &CalendarAccessModel::chooseFolder);
            (row.*way.action)();
            scheduler.runUntilIdle();
            EXPECT_EQ(asked, 1);
            EXPECT_TRUE(row.isGranted());
            EXPECT_EQ(files.count(), load && !way.wantsFolder ? 1 : 0);
            EXPECT_EQ(folders.count(), load && way.wantsFolder ? 1 : 0);
            if (load) {
                EXPECT_EQ(row.message(), "");
            } else {
                EXPECT_TRUE(row.message().contains("can’t be shown")) << row.message().toStdString();
                EXPECT_TRUE(row.message().contains("/cal")) << row.message().toStdString();
            }
        }
    }
}

// A choice is linked off the caller's turn: the row says it is at work, then what the choice did,
// and in red what it could not do. The calendars are read afresh only when some were added, and
// the log counts what each choice did.
TEST_F(PaneModels, TheCalendarRowSaysWhatAChoiceDid) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    auto& model = make();
    QTemporaryDir temp;
    const std::filesystem::path root = temp.path().toStdString();
    std::filesystem::create_directories(root / "calendars");
    std::filesystem::create_directories(root / "mine");
    for (const auto* name : {"work.ics", "home.ics"}) std::ofstream(root / "mine" / name) << "BEGIN:VCALENDAR\n";
    const auto mine = QUrl::fromLocalFile(QString::fromStdString((root / "mine").string()));
    CalendarAccessModel row(model.calendarMonitor(), desktop.workspace, root / "calendars",
                            {scheduler, model.workerMode(), 60, logger("Activity")});
    QSignalSpy reports(&row, &CalendarAccessModel::reportChanged);

    row.addCalendars({mine});
    EXPECT_EQ(row.report(), "Adding calendars…");
    scheduler.runUntilIdle();
    EXPECT_EQ(row.report(), "Added 2 calendars.");
    EXPECT_EQ(row.message(), "");
    EXPECT_EQ(reports.count(), 2);
    EXPECT_EQ(desktop.calendar.resets, 1);

    row.addCalendars({mine, QUrl::fromLocalFile(temp.filePath("missing"))});
    scheduler.runUntilIdle();
    EXPECT_EQ(row.report(), "No new calendars: every calendar in this folder is already added.");
    EXPECT_EQ(row.message(), "missing is not a calendar file (.ics).");
    EXPECT_EQ(desktop.calendar.resets, 1);

    std::vector<std::string> logged;
    for (const auto& entry : sink->entries()) {
        if (entry.message.starts_with("Calendriers")) logged.push_back(entry.message);
    }
    const std::string limit = " laissé(s) de côté (au plus 500 par dossier)";
    EXPECT_EQ(logged, (std::vector<std::string>{"Calendriers choisis : 2 ajouté(s), 0 déjà là, 0" + limit,
                                                "Calendriers choisis : 0 ajouté(s), 2 déjà là, 0" + limit}));
}

TEST_F(PaneModels, ErasingReportsAStoreThatFails) {
    auto& model = make();
    ParkedThought thought("call back", clock.now(), std::nullopt);
    ASSERT_TRUE(store->insert(thought));
    int erases = 0;
    PrivacyPaneModel pane({model.permissions(), desktop.trust, desktop.workspace, std::nullopt, [&] {
                               ++erases;
                               return store->eraseAll();
                           }});

    pane.askToErase();
    EXPECT_TRUE(pane.isConfirmingErase());
    pane.cancelErase();
    EXPECT_FALSE(pane.isConfirmingErase());
    EXPECT_EQ(erases, 0);
    EXPECT_EQ(count("ParkedThought"), 1);

    // The store refuses to delete thoughts: the user is told.
    refuseThoughtDeletes(true);
    pane.askToErase();
    pane.confirmErase();
    EXPECT_EQ(erases, 1);
    EXPECT_FALSE(pane.isConfirmingErase());
    EXPECT_FALSE(pane.eraseError().isEmpty());

    refuseThoughtDeletes(false);
    pane.askToErase();
    EXPECT_TRUE(pane.eraseError().isEmpty());
    pane.confirmErase();
    EXPECT_TRUE(pane.eraseError().isEmpty());
    EXPECT_EQ(count("ParkedThought"), 0);
}

// Another program holding the store's lock is told as such: no folder is blamed, and no quit is
// asked for, since the lock is the other program's.
TEST_F(PaneModels, AnEraseUnderAnotherProgramsLockSaysSo) {
    auto& model = make();
    QTemporaryDir temp;
    const std::filesystem::path path = temp.filePath("Quenlot.store").toStdString();
    Store fileStore(Store::Location::file(path));
    ParkedThought thought("call back", clock.now(), std::nullopt);
    ASSERT_TRUE(fileStore.insert(thought) && fileStore.save());
    sqlite3* browser = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &browser), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(browser, "BEGIN EXCLUSIVE; UPDATE ParkedThought SET \"text\" = \"text\"", nullptr, nullptr,
                           nullptr),
              SQLITE_OK);
    PrivacyPaneModel pane({model.permissions(), desktop.trust, desktop.workspace, std::nullopt,
                           [&] { return fileStore.eraseAll(); }, &fileStore});
    pane.askToErase();
    pane.confirmErase();
    EXPECT_EQ(pane.eraseError(), "Some data couldn’t be erased. Another program is writing to Quenlot’s store. "
                                 "Try again once it has finished.");
    sqlite3_exec(browser, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(browser);
    pane.askToErase();
    pane.confirmErase();
    EXPECT_TRUE(pane.eraseError().isEmpty());
}

TEST_F(PaneModels, TheAccessibilityRowFollowsTheWatcher) {
    desktop.trust.setTrusted(false);
    auto& model = launch();
    PrivacyPaneModel pane({model.permissions(), desktop.trust, desktop.workspace, std::nullopt, {}});
    EXPECT_FALSE(pane.isAccessibilityTrusted());
    pane.openAccessibilitySettings();
    EXPECT_EQ(desktop.trust.settingsOpened, 1);
    desktop.trust.setTrusted(true);
    stay(3);
    EXPECT_TRUE(pane.isAccessibilityTrusted());
}

TEST(NotesPane, EveryModelStateHasItsRow) {
    EXPECT_EQ(aiStatusRow(ResumeSuggester::Status::available).color, "green");
    EXPECT_EQ(aiStatusRow(ResumeSuggester::Status::appleIntelligenceOff).color, "orange");
    EXPECT_EQ(aiStatusRow(ResumeSuggester::Status::preparing).color, "yellow");
    EXPECT_EQ(aiStatusRow(ResumeSuggester::Status::unsupported),
              (AIStatusRow{"gray", "Not available on this computer"}));
}

TEST(AboutPane, UpdateStatusShowsTheFirstLineThatHolds) {
    const Date now = Date::fromUnix(1'800'000'000);
    using Kind = UpdateStatus::Kind;
    struct Case {
        QString phase;
        QString pending;
        std::optional<Date> last;
        UpdateStatus expected;
    };
    const std::vector<Case> cases{
        {"failed", "2.0", now, {Kind::text, "Couldn’t check for updates. Try again later."}},
        {"checking", "2.0", now, {Kind::checking, "Checking for updates…"}},
        {"upToDate", "", now, {Kind::upToDate, "Quenlot is up to date"}},
        {"idle", "2.0", now, {Kind::text, "Version 2.0 is available"}},
        {"downloading", "", Date(now.seconds - 300), {Kind::text, "Checked 5 minutes ago"}},
        {"idle", "", Date(now.seconds - 90000), {Kind::text, "Checked yesterday"}},
        {"idle", "", std::nullopt, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(updateStatus(c.phase, c.pending, c.last, now), c.expected) << c.phase.toStdString();
}

TEST(AboutPane, LinksShowOnlyWhenTheyResolve) {
    AboutPaneModel none(AboutPaneModel::Services{});
    EXPECT_TRUE(none.websiteURL().isEmpty());
    EXPECT_TRUE(none.privacyURL().isEmpty());
    EXPECT_TRUE(none.supportURL().isEmpty());
    EXPECT_FALSE(none.updaterRunning());
    EXPECT_EQ(none.updateStatusKind(), "none");

    AboutPaneModel::Services services;
    services.websiteURL = [](const QString& page) -> std::optional<QString> {
        return "https://quenlot.example/en/" + page;
    };
    services.supportAddress = "help@quenlot.example";
    std::vector<std::pair<QString, bool>> opened;
    services.openWindow = [&](const QString& id, bool activate) { opened.emplace_back(id, activate); };
    AboutPaneModel about(services);
    EXPECT_EQ(about.privacyURL(), "https://quenlot.example/en/privacy");
    EXPECT_EQ(about.supportURL(), "mailto:help@quenlot.example");
    about.openWhatsNew();
    about.replayTour();
    EXPECT_EQ(opened, (std::vector<std::pair<QString, bool>>{{"whatsNew", false}, {"onboarding", true}}));

    // An address that would add recipients or a message body is no support link.
    for (const QString address : {"a@b.c?body=x", "a@b.c,evil@d.e", "no-at-sign", "a@b.c cc"}) {
        services.supportAddress = address;
        EXPECT_TRUE(AboutPaneModel(services).supportURL().isEmpty()) << address.toStdString();
    }
}

// The website's pages: the base address, the language ("fr" only when French comes first) and
// the page; nothing without an http(s) base.
TEST(AboutPane, WebsitePagesFollowTheBaseAndTheFirstLanguage) {
    struct Case {
        QString page, base;
        QStringList languages;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"", "https://quenlot.example", {"en-GB"}, "https://quenlot.example/en/"},
        {"privacy", "https://quenlot.example/", {"fr-FR", "en-US"}, "https://quenlot.example/fr/privacy"},
        {"privacy", "https://quenlot.example/site", {"de-DE", "fr-FR"}, "https://quenlot.example/site/en/privacy"},
        {"privacy", "https://quenlot.example/?ref=x#top", {"fr"}, "https://quenlot.example/fr/privacy"},
        {"", "https://quenlot.example", {}, "https://quenlot.example/en/"},
        {"", "", {"fr"}, std::nullopt},
        {"", "   ", {"en"}, std::nullopt},
        {"", "not a url", {"en"}, std::nullopt},
        {"", "javascript:alert(1)", {"en"}, std::nullopt},
        {"", "file:///etc/passwd", {"en"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(websiteURL(c.page, c.base, c.languages), c.expected) << c.base.toStdString() << " " << c.page.toStdString();
    }
}

TEST_F(PaneModels, TheSidebarSelectsThroughTheModel) {
    auto& model = make();
    SettingsWindow window(model, {desktop.workspace, desktop.trust, QStringLiteral("Quenlot Beta")});
    QStringList raw;
    QStringList headings;
    for (const auto& pane : window.panes()) {
        raw << pane.toMap()["raw"].toString();
        headings << pane.toMap()["heading"].toString();
    }
    EXPECT_EQ(raw, (QStringList{"general", "reminders", "resume", "day", "privacy", "about"}));
    EXPECT_EQ(headings, (QStringList{"", "Features", "", "", "Quenlot Beta", ""}));
    EXPECT_EQ(window.panes()[2].toMap()["title"], "Notes");

    EXPECT_EQ(window.selectedPane(), "general");
    QSignalSpy selected(&window, &SettingsWindow::selectedPaneChanged);
    window.setSelectedPane("resume");
    EXPECT_EQ(model.settingsPane(), SettingsPane::resume);
    window.setSelectedPane("resume");  // the selected row again
    window.setSelectedPane("notes");   // no such pane
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(window.selectedPane(), "resume");
}
