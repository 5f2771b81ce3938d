// The settings window on the headless desktop: every pane drawn and kept as a screenshot in
// the build folder, and showing a folder through the file-manager
// interface of the session bus.
#include "settings/BackgroundPortal.h"
#include "settings/FolderReveal.h"
#include "settings/GeneralPaneModel.h"
#include "settings/RemindersPaneModel.h"
#include "settings/SettingsWindow.h"
#include "shortcuts/ShortcutRecorderField.h"
#include "storage/Sqlite.h"

#include "ModelHarness.h"

#include "platform/fake/FakeHotKeys.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVirtualObject>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <utility>

using namespace quenlot;
using namespace quenlot::testing;
using platform::testing::waitUntil;

namespace {

// Stands in for the desktop's file manager: records what it is asked to show.
class FileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// Stands in for the desktop's background portal: records what it is asked and answers with
// `response` (0 allowed, 2 refused) on the request object the caller named.
class FakeBackgroundPortal final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Background")
public:
    uint response = 0;
    std::vector<QVariantMap> asked;
public slots:
    QDBusObjectPath RequestBackground(const QString&, const QVariantMap& options) {
        asked.push_back(options);
        QString sender = message().service();
        sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString path = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                                 .arg(sender, options.value(QStringLiteral("handle_token")).toString());
        const bool autostart = options.value(QStringLiteral("autostart")).toBool();
        const uint answer = response;
        QMetaObject::invokeMethod(this, [path, autostart, answer] {
            auto signal = QDBusMessage::createSignal(path, QStringLiteral("org.freedesktop.portal.Request"),
                                                     QStringLiteral("Response"));
            signal << answer << QVariantMap{{QStringLiteral("background"), answer == 0},
                                            {QStringLiteral("autostart"), answer == 0 && autostart}};
            QDBusConnection::sessionBus().send(signal);
        }, Qt::QueuedConnection);
        return QDBusObjectPath(path);
    }
};

// Stands in for the shell's focus filter: its one switch, which stays as it is while it
// `refuses`, and what it tells of a switch not saved.
class FakeFocusFilter final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool switchValue READ switchValue WRITE setSwitchValue NOTIFY switchValueChanged)
    Q_PROPERTY(QString notSavedText READ notSavedText NOTIFY notSavedTextChanged)
public:
    bool refuses = false;
    bool switchValue() const { return value_; }
    void setSwitchValue(bool value) {
        if (value == value_ || refuses) return;
        value_ = value;
        emit switchValueChanged();
    }
    QString notSavedText() const { return notSaved_; }
    void setNotSavedText(const QString& text) {
        notSaved_ = text;
        emit notSavedTextChanged();
    }
signals:
    void switchValueChanged();
    void notSavedTextChanged();

private:
    bool value_ = false;
    QString notSaved_;
};

// Whether the window shows something beyond its background: enough pixels that differ from the
// corner's colour.
bool isDrawn(const QImage& image) {
    if (image.isNull()) return false;
    const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) differing += image.pixelColor(x, y) != background ? 1 : 0;
    }
    return differing > 200;
}

// The global shortcuts as the program has them: the model's handlers registered, the grabs
// made on scripted hot keys.
struct SettingsOnScreen : ModelHarness {
    platform::fake::FakeHotKeys keys;
    platform::MemoryUserDefaults shortcutDefaults;
    std::unique_ptr<ShortcutCenter> shortcuts;

    void makeShortcuts() {
        shortcuts = std::make_unique<ShortcutCenter>(&keys, shortcutDefaults, logger("Shortcuts"));
        for (const auto& name : Shortcuts::all) shortcuts->onKeyUp(name, [] {});
    }
    SettingsWindow::Services servicesWithShortcuts() {
        if (!shortcuts) makeShortcuts();
        SettingsWindow::Services services{desktop.workspace, desktop.trust};
        services.shortcuts = shortcuts.get();
        services.installedApplications = [] { return std::vector<InstalledApplication>{}; };
        return services;
    }
    // Shows the window on `pane` and waits until the pane is laid out.
    static void showPane(SettingsWindow& window, const QString& pane) {
        window.show();
        ASSERT_TRUE(waitUntil([&] { return window.window() && window.window()->isActive(); }));
        window.setSelectedPane(pane);
        QCoreApplication::processEvents();
    }
    // The detail column's scrolling area.
    static QQuickItem* scroller(const QQuickWindow& view) {
        for (auto* item : view.findChildren<QQuickItem*>()) {
            if (item->inherits("QQuickFlickable") && item->parentItem() &&
                item->parentItem()->objectName() == QLatin1String("scroller")) {
                return item;
            }
        }
        return nullptr;
    }
    static QRectF sceneRect(const QQuickItem* item) {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
};

// A control as a screen reader finds it: its accessible name, and its item.
struct NamedControl {
    QString name;
    QQuickItem* item;
};

// Walks the window's accessibility tree as an assistive technology does, keeping every shown
// control that has a name.
void collectControls(QAccessibleInterface* node, std::vector<NamedControl>& out, int depth = 0) {
    if (!node || depth > 64) return;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        const QString name = child->text(QAccessible::Name);
        auto* item = qobject_cast<QQuickItem*>(child->object());
        if (!name.isEmpty() && item && !child->state().invisible) out.push_back({name, item});
        collectControls(child, out, depth + 1);
    }
}


// The controls of the pane on show, found by their names as a screen reader finds them: each
// of `names` is there, and every named control is drawn inside the pane, on the row of the
// label that names it.
void expectControlsBesideLabels(QQuickWindow& window, const QStringList& names) {
    auto* detail = window.findChild<QQuickItem*>("detail");
    ASSERT_NE(detail, nullptr);
    QAccessibleInterface* root = QAccessible::queryAccessibleInterface(&window);
    ASSERT_NE(root, nullptr);
    std::vector<NamedControl> controls;
    collectControls(root, controls);
    for (const QString& name : names) {
        const bool found = std::any_of(controls.begin(), controls.end(), [&](const auto& c) { return c.name == name; });
        EXPECT_TRUE(found) << "no control named " << name.toStdString();
    }
    const auto rectIn = [detail](const QQuickItem* item) {
        return item->mapRectToItem(detail, QRectF(0, 0, item->width(), item->height()));
    };
    const QRectF bounds = QRectF(0, 0, detail->width(), detail->height()).adjusted(-1, -1, 1, 1);
    const auto texts = detail->findChildren<QQuickItem*>();
    for (const auto& control : controls) {
        if (!detail->isAncestorOf(control.item)) continue;
        SCOPED_TRACE(control.name.toStdString());
        const QRectF place = rectIn(control.item);
        EXPECT_GT(place.width(), 0);
        EXPECT_GT(place.height(), 0);
        EXPECT_TRUE(bounds.contains(place)) << "outside its pane, at y " << place.y();
        // Its label: the text that carries its name, with the caption under it.
        for (auto* text : texts) {
            if (!text->inherits("QQuickText") || !text->isVisible() || text->property("text").toString() != control.name ||
                control.item->isAncestorOf(text)) {
                continue;
            }
            const QRectF row = rectIn(text->parentItem());
            EXPECT_LT(row.top(), place.bottom()) << "below its label";
            EXPECT_GT(row.bottom(), place.top()) << "above its label";
        }
    }
}

// The controls each pane must offer, by accessible name.
const std::map<QString, QStringList>& paneControls() {
    static const std::map<QString, QStringList> controls{
        {"general", {"Launch at login", "Alt+Super+J", "Alt+Super+K", "Show on", "Notch", "Floating",
                     "Stay quiet in full screen", "Show my tasks when I hover the notch"}},
        {"reminders", {"Remind me when I drift away", "Gentle", "Balanced", "Strict", "Remove", "Add a site", "Add",
                       "Remind me in Do Not Disturb", "Add App…", "Restore Defaults"}},
        {"resume", {"Ask where I was when I step away", "10 min", "45 min", "Suggest a note", "Offer to restore my windows"}},
        {"day", {"Save my place before meetings", "Show the time until my next meeting", "Bring me back after calls",
                 "Ask where I stop in the evening", "Hour", "Minute", "Show my recap in the morning",
                 "Ask what I’ll work on today", "Show my week on Friday afternoon"}},
        {"privacy", {"Show in Files", "Erase All Data…"}},
        {"about", {"What’s New", "Website", "Privacy Policy", "Support", "Presentation mode", "Open"}},
    };
    return controls;
}

} // namespace

// Every pane drawn, and every control of it reachable by its name beside its label.
TEST_F(SettingsOnScreen, EveryPaneIsDrawn) {
    auto& model = make();
    auto& settings = *model.settings();
    settings.setDistractionHosts({"news.example.org"});
    settings.setNotTaskKeys({"org.gnome.TextEditor|file:///home/ana/my%20notes.txt", "project:acme-site"});
    desktop.workspace.install("org.gnome.TextEditor", "Text Editor");
    desktop.calendar.status = platform::CalendarAuthorization::notDetermined;

    auto services = servicesWithShortcuts();
    services.websiteURL = [](const QString& page) -> std::optional<QString> {
        return "https://quenlot.example/en/" + page;
    };
    services.supportAddress = "help@quenlot.example";
    FakeFocusFilter filter;
    services.focusFilter = &filter;
    SettingsWindow window(model, services);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.window() && window.window()->isExposed(); }));

    for (const auto& pane : window.panes()) {
        const QString raw = pane.toMap()["raw"].toString();
        window.setSelectedPane(raw);
        QImage image;
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            image = window.window()->grabWindow();
            return isDrawn(image);
        })) << raw.toStdString();
        const QString path = QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-%1.png").arg(raw);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_EQ(image.size() / window.window()->devicePixelRatio(), QSize(800, 620));
        // The six sidebar tiles, the header's and the pane's own each draw their white symbol.
        const auto tiles = platform::testing::findShownItems(window.window()->contentItem(), "tileSymbol");
        EXPECT_GE(tiles.size(), 7u);
        for (QQuickItem* symbol : tiles) {
            if (!QRectF(0, 0, 800, 620).contains(sceneRect(symbol->parentItem()))) continue;  // scrolled away
            EXPECT_GT(platform::testing::shareOfItem(image, symbol->parentItem(), window.window()->devicePixelRatio(),
                                                     platform::testing::isNearWhite),
                      0.02);
        }
        // A pane taller than the window is kept page by page as it scrolls, down to its end.
        auto* flickable = scroller(*window.window());
        ASSERT_NE(flickable, nullptr);
        const double end = flickable->property("contentHeight").toDouble() - flickable->height();
        if (raw == "reminders") { EXPECT_GT(end, 0); }  // it always needs scrolling
        QImage previous = image;
        for (int page = 2; end > 0 && (page - 2) * flickable->height() < end; ++page) {
            flickable->setProperty("contentY", std::min(end, (page - 1) * flickable->height()));
            QImage scrolled;
            ASSERT_TRUE(waitUntil([&] {
                QCoreApplication::processEvents();
                scrolled = window.window()->grabWindow();
                return scrolled != previous && isDrawn(scrolled);
            })) << raw.toStdString() << " page " << page;
            EXPECT_TRUE(scrolled.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-%1-%2.png").arg(raw).arg(page)));
            previous = scrolled;
        }
        flickable->setProperty("contentY", 0);
        expectControlsBesideLabels(*window.window(), paneControls().at(raw));
        if (raw == "about") {
            // The header block sits on the form's centre line.
            const auto* title = window.window()->findChild<QQuickItem*>("versionTitle");
            const auto* detail = window.window()->findChild<QQuickItem*>("detail");
            ASSERT_TRUE(title && detail);
            EXPECT_NEAR(sceneRect(title).center().x(), sceneRect(detail).center().x(), 1.0);
        }
    }

    // Showing it again raises the same window.
    auto* first = window.window();
    window.show();
    EXPECT_EQ(window.window(), first);
}

// The Do Not Disturb row's switch is the focus filter's: a click turns the filter on, and a
// change made elsewhere (the command line, the bus) shows at once. A click the filter did not
// take leaves the switch showing what the filter is, and what the filter tells of a switch not
// saved shows under the pane as the settings' own notice does.
TEST_F(SettingsOnScreen, TheDoNotDisturbRowSwitchesTheFocusFilter) {
    auto& model = make();
    FakeFocusFilter filter;
    auto services = servicesWithShortcuts();
    services.focusFilter = &filter;
    SettingsWindow window(model, services);
    ASSERT_NO_FATAL_FAILURE(showPane(window, "reminders"));
    auto* view = window.window();
    QQuickItem* row = nullptr;
    QQuickItem* toggle = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        row = view->findChild<QQuickItem*>("focusFilter");
        toggle = row ? row->findChild<QQuickItem*>("switch") : nullptr;
        return toggle && toggle->isVisible() && toggle->width() > 0;
    }));
    // Scrolled into view, then clicked as a user does.
    auto* flickable = scroller(*view);
    ASSERT_NE(flickable, nullptr);
    const QRectF inContent = toggle->mapRectToItem(flickable->property("contentItem").value<QQuickItem*>(),
                                                   QRectF(0, 0, toggle->width(), toggle->height()));
    flickable->setProperty("contentY", std::max(0.0, inContent.center().y() - flickable->height() / 2));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        const QRectF place = sceneRect(toggle);
        return place.top() > 60 && place.bottom() < view->height();
    }));
    EXPECT_FALSE(toggle->property("checked").toBool());
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, sceneRect(toggle).center().toPoint());
    EXPECT_TRUE(waitUntil([&] { return filter.switchValue(); }));
    EXPECT_TRUE(toggle->property("checked").toBool());
    filter.setSwitchValue(false);
    EXPECT_TRUE(waitUntil([&] { return !toggle->property("checked").toBool(); }));
    filter.refuses = true;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, sceneRect(toggle).center().toPoint());
    EXPECT_FALSE(toggle->property("checked").toBool());
    filter.refuses = false;
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, sceneRect(toggle).center().toPoint());
    EXPECT_TRUE(waitUntil([&] { return filter.switchValue(); }));
    EXPECT_TRUE(toggle->property("checked").toBool());
    auto* notice = view->findChild<QQuickItem*>("notSaved");
    ASSERT_NE(notice, nullptr);
    EXPECT_FALSE(notice->isVisible());
    const QString notSaved = settingNotSavedText("Read-only file system");
    filter.setNotSavedText(notSaved);
    EXPECT_TRUE(notice->isVisible());
    ASSERT_EQ(notice->childItems().size(), 1);
    EXPECT_EQ(notice->childItems().front()->property("text").toString(), notSaved);
    filter.setNotSavedText({});
    EXPECT_FALSE(notice->isVisible());
    // Without a filter the row is not offered.
    services.focusFilter = nullptr;
    SettingsWindow bare(model, services);
    ASSERT_NO_FATAL_FAILURE(showPane(bare, "reminders"));
    QQuickItem* bareRow = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (bareRow = bare.window()->findChild<QQuickItem*>("focusFilter")) != nullptr; }));
    EXPECT_FALSE(bareRow->isVisible());
}

// A build without a website, a support address or update checks shows no links box at all,
// and the Privacy pane says it never goes online.
TEST_F(SettingsOnScreen, ACopyWithoutLinksOrUpdatesShowsNoLinksAndSaysItStaysOffline) {
    auto& model = make();
    SettingsWindow window(model, servicesWithShortcuts());
    ASSERT_NO_FATAL_FAILURE(showPane(window, "about"));
    QQuickItem* links = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (links = window.window()->findChild<QQuickItem*>("links")) != nullptr; }));
    EXPECT_FALSE(links->isVisible());

    // Every shown item, through the visual tree (a loaded pane is no QObject child of the window).
    const auto shownItems = [&] {
        std::vector<QQuickItem*> items;
        const std::function<void(QQuickItem*)> walk = [&](QQuickItem* at) {
            if (!at->isVisible()) return;
            items.push_back(at);
            for (QQuickItem* child : at->childItems()) walk(child);
        };
        walk(window.window()->contentItem());
        return items;
    };
    window.setSelectedPane("privacy");
    const auto footerShown = [&](const QString& text) {
        const auto texts = shownItems();
        return std::any_of(texts.begin(), texts.end(), [&](QQuickItem* item) {
            return item->inherits("QQuickText") && item->isVisible() && item->property("text").toString() == text;
        });
    };
    EXPECT_TRUE(waitUntil([&] { return footerShown("Quenlot never goes online: it has no update checks in this copy."); }));
    EXPECT_FALSE(footerShown("Quenlot goes online only to check for updates, at launch and every 6 hours, with an "
                             "anonymous identifier renewed every day."));

    // The "Show on" choice is shown whole.
    window.setSelectedPane("general");
    QQuickItem* showOn = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        for (QQuickItem* item : shownItems()) {
            if (item->inherits("QQuickComboBox")) showOn = item;
        }
        return showOn != nullptr && showOn->width() > 0;
    }));
    auto* content = showOn->property("contentItem").value<QQuickItem*>();
    ASSERT_TRUE(content);
    EXPECT_EQ(showOn->property("displayText").toString(), "Screen with the active window");
    EXPECT_LE(content->implicitWidth(), content->width() + 0.5);
}

// In a sandbox the login item is the desktop's to allow: the switch asks the background portal
// (on, then off), a refusal is shown, and "Open Login Items" starts the desktop's startup
// settings where one is known, and is not offered where none is.
TEST_F(SettingsOnScreen, InASandboxLaunchAtLoginAsksTheBackgroundPortal) {
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    if (bus.interface()->isServiceRegistered("org.freedesktop.portal.Desktop")) GTEST_SKIP() << "a portal runs on this bus";
    FakeBackgroundPortal portal;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/portal/desktop", &portal, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.portal.Desktop"));

    auto& model = make();
    QTemporaryDir home;
    auto services = servicesWithShortcuts();
    services.loginItem.autostartFolder = std::filesystem::path(home.path().toStdString()) / "autostart";
    services.loginItem.executable = "/app/bin/quenlot";
    services.loginItem.sandboxed = true;
    services.findProgram = [](const QString& name) {
        return name == "xfce4-session-settings" ? QStringLiteral("/usr/bin/xfce4-session-settings") : QString();
    };
    std::vector<std::vector<QString>> launched;
    services.launchProgram = [&](const std::vector<QString>& command) { launched.push_back(command); };
    SettingsWindow window(model, services);
    ASSERT_NO_FATAL_FAILURE(showPane(window, "general"));
    GeneralPaneModel& general = window.general();
    EXPECT_TRUE(general.needsApproval());
    EXPECT_FALSE(general.launchAtLogin());

    // "Open Login Items", as a user clicks it.
    QQuickItem* open = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        open = platform::testing::findItem(window.window()->contentItem(), "openLoginItems",
                                           platform::testing::Visibility::shownOnly);
        return open && open->width() > 0;
    }));
    QTest::mouseClick(window.window(), Qt::LeftButton, Qt::NoModifier, sceneRect(open).center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return !launched.empty(); }));
    EXPECT_EQ(launched.front(), std::vector<QString>{"/usr/bin/xfce4-session-settings"});

    general.setLaunchAtLogin(true);
    ASSERT_TRUE(waitUntil([&] { return general.launchAtLogin(); }));
    ASSERT_EQ(portal.asked.size(), 1u);
    EXPECT_TRUE(portal.asked[0]["autostart"].toBool());
    EXPECT_FALSE(portal.asked[0]["reason"].toString().isEmpty());
    EXPECT_FALSE(general.needsApproval());
    EXPECT_TRUE(general.loginError().isEmpty());
    EXPECT_FALSE(QFile::exists(home.filePath("autostart/com.quenlot.app.desktop"))) << "nothing written in a sandbox";

    general.setLaunchAtLogin(false);
    ASSERT_TRUE(waitUntil([&] { return portal.asked.size() == 2 && !general.launchAtLogin(); }));
    EXPECT_FALSE(portal.asked[1]["autostart"].toBool());

    portal.response = 2;
    general.setLaunchAtLogin(true);
    ASSERT_TRUE(waitUntil([&] { return !general.loginError().isEmpty(); }));
    EXPECT_FALSE(general.launchAtLogin());
    bus.unregisterService("org.freedesktop.portal.Desktop");
    bus.unregisterObject("/org/freedesktop/portal/desktop");

    // No desktop's startup settings known: the button is not offered.
    services.findProgram = [](const QString&) { return QString(); };
    SettingsWindow bare(model, services);
    EXPECT_FALSE(bare.general().canOpenLoginItems());
}

// While what the user saves does not reach the disk, the Privacy pane says so in red, and the
// line goes once a save works again.
TEST_F(SettingsOnScreen, ThePrivacyPaneSaysWhenStorageIsFailing) {
    auto& model = make();
    SettingsWindow window(model, servicesWithShortcuts());
    ASSERT_NO_FATAL_FAILURE(showPane(window, "privacy"));
    QQuickItem* line = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (line = window.window()->findChild<QQuickItem*>("storageFailing")) != nullptr; }));
    EXPECT_FALSE(line->isVisible());

    // A save the disk refuses, as a full or read-only disk would.
    sqlite3_commit_hook(StoreTestAccess::handle(*store), [](void*) { return 1; }, nullptr);
    ParkedThought thought("call the bank", clock.now(), std::nullopt);
    ASSERT_TRUE(store->insert(thought));
    EXPECT_FALSE(store->save());
    ASSERT_TRUE(waitUntil([&] { return line->isVisible() && line->height() > 0; }));
    QImage image;
    QRect place;
    int red = 0;
    const bool drawn = waitUntil([&] {
        QCoreApplication::processEvents();
        image = window.window()->grabWindow();
        place = line->mapRectToScene(QRectF(0, 0, line->width(), line->height())).toAlignedRect();
        const double scale = window.window()->devicePixelRatio();
        red = 0;
        for (int y = int(place.top() * scale); y < int(place.bottom() * scale); ++y) {
            for (int x = int(place.left() * scale); x < int(place.right() * scale); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 180 && c.green() < 120 && c.blue() < 120 ? 1 : 0;
            }
        }
        return red > 50;
    });
    EXPECT_TRUE(image.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-privacy-storage-failing.png")));
    EXPECT_TRUE(drawn) << red << " red pixels in " << place.x() << "," << place.y() << " " << place.width() << "x"
                       << place.height();

    sqlite3_commit_hook(StoreTestAccess::handle(*store), nullptr, nullptr);
    EXPECT_TRUE(store->save());
    EXPECT_TRUE(waitUntil([&] { return !line->isVisible(); }));
}

// A store that could only start in memory: the line is there from the start, and goes once the
// store moves into its file.
TEST_F(SettingsOnScreen, ThePrivacyPaneLineGoesOnceAStoreThatStartedInMemoryOpensItsFile) {
    QTemporaryDir home;
    const std::filesystem::path folder = home.path().toStdString() + "/com.quenlot.app";
    std::ofstream(folder) << "in the way";
    store = std::make_unique<Store>(Store::Location::file(folder / "Quenlot.store"), logger("Persistence"));
    ASSERT_TRUE(store->isInMemory());
    store->retryWith(scheduler);
    auto& model = make();
    SettingsWindow window(model, servicesWithShortcuts());
    ASSERT_NO_FATAL_FAILURE(showPane(window, "privacy"));
    QQuickItem* line = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (line = window.window()->findChild<QQuickItem*>("storageFailing")) != nullptr; }));
    EXPECT_TRUE(waitUntil([&] { return line->isVisible() && line->height() > 0; }));
    EXPECT_TRUE(window.window()->grabWindow().save(
        QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-privacy-started-in-memory.png")));

    std::filesystem::remove(folder);
    scheduler.advance(5);
    ASSERT_FALSE(store->isInMemory());
    EXPECT_TRUE(waitUntil([&] { return !line->isVisible(); }));
    EXPECT_TRUE(window.window()->grabWindow().save(
        QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-privacy-moved-into-its-file.png")));
}

// The line names the store's true cause: a folder is blamed only when it is the folder.
TEST_F(SettingsOnScreen, ThePrivacyPaneNamesWhyStorageIsFailing) {
    QTemporaryDir home;
    const std::filesystem::path path = home.path().toStdString() + "/Quenlot.store";
    const auto lineText = [&](SettingsWindow& window) {
        QQuickItem* line = nullptr;
        waitUntil([&] { return (line = window.window()->findChild<QQuickItem*>("storageFailing")) != nullptr; });
        return line != nullptr && line->isVisible() ? line->property("text").toString() : QString();
    };
    {
        // Another program holds the store's write lock.
        store = std::make_unique<Store>(Store::Location::file(path), logger("Persistence"));
        ASSERT_FALSE(store->isInMemory());
        auto& model = make();
        SettingsWindow window(model, servicesWithShortcuts());
        ASSERT_NO_FATAL_FAILURE(showPane(window, "privacy"));
        quenlot::sqlite::Status status;
        auto other = quenlot::sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(other.execute("BEGIN EXCLUSIVE").ok());
        ParkedThought thought("call the bank", clock.now(), std::nullopt);
        ASSERT_TRUE(store->insert(thought));
        EXPECT_FALSE(store->save());
        EXPECT_TRUE(waitUntil([&] {
            return lineText(window) ==
                   QStringLiteral("Another program is writing to Quenlot\u2019s store. New notes and thoughts "
                                  "aren\u2019t being saved.");
        })) << lineText(window).toStdString();
        ASSERT_TRUE(other.execute("ROLLBACK").ok());
        EXPECT_TRUE(store->saveNow());
        EXPECT_TRUE(waitUntil([&] { return lineText(window).isEmpty(); }));
    }
    {
        // A store of a newer version: left alone, and said so.
        quenlot::sqlite::Status status;
        auto newer = quenlot::sqlite::Connection::openFile(path.string(), status);
        ASSERT_TRUE(newer.execute("PRAGMA user_version = 99").ok());
    }
    model.reset();
    store = std::make_unique<Store>(Store::Location::file(path), logger("Persistence"));
    ASSERT_TRUE(store->isInMemory());
    auto& model = make();
    SettingsWindow window(model, servicesWithShortcuts());
    ASSERT_NO_FATAL_FAILURE(showPane(window, "privacy"));
    EXPECT_EQ(lineText(window), QStringLiteral("Quenlot\u2019s data file is from a newer version of Quenlot. New notes "
                                              "and thoughts aren\u2019t being saved."));
}

// "Add App…" offers the workspace's applications, as read off the GUI thread, and nothing of a
// reading of its own: GIO's reading of every entry, which it took before, waits for good on a
// named pipe among the user's entries.
TEST_F(SettingsOnScreen, TheAppPickerIsNotHeldByANamedPipeAmongTheEntries) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(dataHome, nullptr) << "run under scripts/headless-desktop";
    const auto applications = std::filesystem::path(dataHome) / "applications";
    std::filesystem::create_directories(applications);
    ASSERT_EQ(::mkfifo((applications / "fifo.desktop").c_str(), 0600), 0);
    desktop.workspace.install("org.gnome.Weather", "Weather", "weather");
    auto& model = make();
    auto services = servicesWithShortcuts();
    services.installedApplications = {};  // the program's own
    SettingsWindow window(model, std::move(services));
    const auto offered = window.reminders().applicationsToIgnore();
    std::filesystem::remove(applications / "fifo.desktop");
    ASSERT_EQ(offered.size(), 1);
    EXPECT_EQ(offered[0].toMap()["name"], "Weather");
}

// An ignored application's icon named by a file path is read by the program: a picture is drawn,
// and a named pipe in its place (which Qt's own reading, on its loader thread, waited on for good,
// holding the window's end) is no icon at once.
TEST_F(SettingsOnScreen, AnIconFileIsDrawnAndANamedPipeForOneHoldsNothing) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString red = folder.path() + QStringLiteral("/red.png");
    const QString pipe = folder.path() + QStringLiteral("/pipe.png");
    QImage picture(64, 64, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(red));
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    desktop.workspace.install("org.example.Red", "Red", red.toStdString());
    desktop.workspace.install("org.example.Piped", "Piped", pipe.toStdString());
    auto& model = make();
    model.settings()->setIgnoredBundleIDs({"org.example.Red", "org.example.Piped"});
    {
        SettingsWindow window(model, servicesWithShortcuts());
        ASSERT_NO_FATAL_FAILURE(showPane(window, "reminders"));
        // The image of the row that shows it, however deep its delegate lies.
        const std::function<QQuickItem*(QQuickItem*, const QString&)> imageIn = [&](QQuickItem* item, const QString& path) {
            if (item->inherits("QQuickImage") && item->property("source").toUrl().path().endsWith(path)) return item;
            for (auto* child : item->childItems()) {
                if (auto* found = imageIn(child, path)) return found;
            }
            return static_cast<QQuickItem*>(nullptr);
        };
        const auto imageOf = [&](const QString& path) { return imageIn(window.window()->contentItem(), path); };
        QQuickItem* drawn = nullptr;
        QQuickItem* piped = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (drawn = imageOf(red)) && (piped = imageOf(pipe)); }));
        constexpr int ready = 1;
        constexpr int error = 3;
        EXPECT_TRUE(waitUntil([&] { return drawn->property("status").toInt() == ready; }));
        EXPECT_TRUE(waitUntil([&] { return piped->property("status").toInt() == error; }));
        EXPECT_EQ(drawn->property("sourceSize").toSize(), QSize(44, 44));
    }
    ::unlink(QFile::encodeName(pipe).constData());
}

TEST_F(SettingsOnScreen, TheShortcutRowsRecordTheCombinationsTheGlobalGrabsUse) {
    keys.heldElsewhere = {"Alt+Super+K"};
    auto& model = make();
    auto services = servicesWithShortcuts();
    services.anyScreenHasNotch = [] { return true; };
    SettingsWindow window(model, services);
    ASSERT_NO_FATAL_FAILURE(showPane(window, "general"));
    auto* view = window.window();
    ShortcutRecorderField* ask = nullptr;
    ShortcutRecorderField* park = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        ask = view->findChild<ShortcutRecorderField*>("shortcut-askResumeNote");
        park = view->findChild<ShortcutRecorderField*>("shortcut-parkThought");
        return ask && park && ask->width() > 0 && park->isVisible();
    }));

    // The shortcut facility's own words, 200 wide, each beside its own row, one above the other.
    EXPECT_EQ(ask->displayText(), "Alt+Super+J");
    EXPECT_EQ(park->displayText(), "Alt+Super+K");
    EXPECT_EQ(ask->problem(), "");
    EXPECT_EQ(park->problem(), "Used by another application");
    EXPECT_EQ(ask->width(), 200);
    EXPECT_EQ(park->width(), 200);
    const QRectF askRect = sceneRect(ask);
    const QRectF parkRect = sceneRect(park);
    EXPECT_FALSE(askRect.intersects(parkRect));
    EXPECT_LT(askRect.bottom(), parkRect.top());
    EXPECT_GT(askRect.left(), view->width() / 2);

    // Kept with the refusal under the park row, and the notch tile's outline.
    ASSERT_TRUE(waitUntil([&] { return isDrawn(view->grabWindow()); }));
    EXPECT_TRUE(view->grabWindow().save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-general-held.png")));

    // A click records: the grabs are let go meanwhile, and the typed combination is taken.
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, parkRect.center().toPoint());
    ASSERT_TRUE(waitUntil([&] { return park->recording(); }));
    EXPECT_TRUE(keys.grabbed().empty());
    QTest::keyClick(view, Qt::Key_P, Qt::ControlModifier | Qt::AltModifier);
    ASSERT_TRUE(waitUntil([&] { return !park->recording(); }));
    EXPECT_EQ(*shortcutDefaults.value("shortcut.parkThought")->string(), "Ctrl+Alt+P");
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Ctrl+Alt+P"}));
    EXPECT_EQ(park->displayText(), "Ctrl+Alt+P");
    EXPECT_EQ(park->problem(), "");

    // The focus session's shortcut has no default: its recorder on Your Day offers to record.
    window.setSelectedPane("day");
    ShortcutRecorderField* focus = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        focus = view->findChild<ShortcutRecorderField*>("shortcut-toggleFocus");
        return focus && focus->isVisible();
    }));
    EXPECT_EQ(focus->displayText(), "");
    EXPECT_EQ(focus->width(), 200);
}

// A background portal that takes requests and never answers them; a held one does not even
// reply to the call until the test makes it fail.
struct SilentPortal : QDBusVirtualObject {
    int asked = 0;
    bool holding = false;
    QList<QDBusMessage> held;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        ++asked;
        if (holding) {
            held.append(message);
        } else {
            connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath("/org/freedesktop/portal/desktop/request/x"))));
        }
        return true;
    }
    void fail(const QDBusConnection& connection) {
        for (const auto& message : std::exchange(held, {}))
            connection.send(message.createErrorReply(QDBusError::Failed, QStringLiteral("late failure")));
    }
};

// The session bus came back: a request that waited on the lost bus ends with an error instead
// of for ever, the next ones go to the portal on the new bus, and the lost portal's late reply
// to the old request does not end the new one.
TEST(BackgroundPortal, ARequestLeftOnTheLostBusEndsAndTheNextGoToTheNewBus) {
    platform::testing::PrivateBus lost, back;
    auto lostService = lost.connect(), service = back.connect();
    ASSERT_TRUE(lostService.isConnected() && service.isConnected()) << "dbus-daemon did not start";
    SilentPortal lostPortal, portal;
    lostPortal.holding = true;
    ASSERT_TRUE(lostService.registerVirtualObject("/org/freedesktop/portal/desktop", &lostPortal));
    ASSERT_TRUE(lostService.registerService("org.freedesktop.portal.Desktop"));

    auto lostClient = lost.connect();
    BackgroundPortal background(lostClient);
    std::vector<BackgroundPortal::Answer> answers;
    background.requestAutostart(true, "why", [&](BackgroundPortal::Answer answer) { answers.push_back(answer); });
    ASSERT_TRUE(waitUntil([&] { return lostPortal.asked == 1; }));

    background.moveToBus(back.connect());
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].autostart, std::nullopt);
    EXPECT_EQ(answers[0].error, "The session bus went away before your desktop answered.");
    EXPECT_FALSE(background.isAvailable()) << "no portal on the new bus yet";
    ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
    ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));
    background.requestAutostart(true, "why", [&](BackgroundPortal::Answer answer) { answers.push_back(answer); });
    EXPECT_TRUE(waitUntil([&] { return portal.asked == 1; }));
    EXPECT_EQ(lostPortal.asked, 1);

    // Once a call from the lost portal's connection and then one from ours are answered, its
    // reply has come.
    lostPortal.fail(lostService);
    ASSERT_TRUE(lostService.interface()->isServiceRegistered("org.freedesktop.portal.Desktop"));
    ASSERT_TRUE(lostClient.interface()->isServiceRegistered("org.freedesktop.portal.Desktop"));
    QCoreApplication::processEvents();
    EXPECT_EQ(answers.size(), 1u) << "the old request's reply ended the new one";
}

TEST(FolderReveal, TheFileManagerShowsTheFolderElseItIsOpened) {
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    platform::fake::FakeWorkspace workspace;
    const std::filesystem::path folder = "/tmp/quenlot reveal/com.quenlot.app";

    if (bus.interface()->isServiceRegistered("org.freedesktop.FileManager1")) {
        GTEST_SKIP() << "a file manager runs on this bus";
    }
    {
        std::optional<bool> answered;
        revealInFileManager(folder, workspace, bus, [&](bool shown) { answered = shown; });
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_FALSE(*answered);
        ASSERT_EQ(workspace.calls().size(), 1u);
        EXPECT_EQ(workspace.calls()[0].what, "openURL");
        EXPECT_EQ(workspace.calls()[0].urls, std::vector<std::string>{"file:///tmp/quenlot%20reveal/com.quenlot.app"});
        workspace.clearCalls();

        FileManager manager;
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
        answered.reset();
        revealInFileManager(folder, workspace, bus, [&](bool shown) { answered = shown; });
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_TRUE(*answered);
        EXPECT_EQ(manager.shown, QStringList{"file:///tmp/quenlot%20reveal/com.quenlot.app"});
        EXPECT_TRUE(workspace.calls().empty());
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "SettingsDesktopTests.moc"
