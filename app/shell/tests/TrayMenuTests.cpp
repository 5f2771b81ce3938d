// The tray menu over the model: a tray shows its own copy of the menu and clicks items by their
// ids, so a change that keeps the menu's shape must keep its items, with their texts and their
// commands brought up to date.
#include "ModelHarness.h"

#include "shell/DBusMenuExporter.h"
#include "shell/ShellActions.h"
#include "shell/ShellWindows.h"
#include "shell/StatusNotifierItem.h"
#include "shell/TrayMenu.h"

#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QPixmap>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <optional>
#include <utility>

namespace quenlot {
namespace {

using platform::testing::waitUntil;

struct TrayMenuTests : testing::ModelHarness {
    ShellWindows windows;
    std::unique_ptr<ShellActions> actions;
    std::unique_ptr<TrayMenu> tray;

    void SetUp() override {
        onboard();
        launch();
        actions = std::make_unique<ShellActions>(*model, windows, ShellActions::Hooks{});
        tray = std::make_unique<TrayMenu>(*model, *actions, TrayMenu::Environment{});
    }
    void TearDown() override {
        tray.reset();
        actions.reset();
        testing::ModelHarness::TearDown();
    }

    QAction* find(const QMenu& menu, const QString& text) const {
        for (auto* action : menu.actions()) {
            if (action->text() == text) return action;
        }
        return nullptr;
    }
    ParkedThought park(const std::string& text) {
        ParkedThought thought(text, clock.now(), std::nullopt);
        EXPECT_TRUE(store->insert(thought));
        return thought;
    }
};

TEST_F(TrayMenuTests, ATextChangeKeepsTheItemsAndAClickRunsTheNewCommand) {
    const auto first = park("call the bank");
    tray->rebuild();
    const auto before = tray->menu().actions();
    QAction* parked = find(tray->menu(), QStringLiteral("Parked Thoughts (1)"));
    ASSERT_NE(parked, nullptr);
    ASSERT_NE(parked->menu(), nullptr);
    QAction* item = find(*parked->menu(), QStringLiteral("call the bank — Click to mark as done"));
    ASSERT_NE(item, nullptr) << parked->menu()->actions().first()->text().toStdString();

    // Another thought takes the place of the first: same shape, new text, new command.
    store->setThoughtDone(first.uuid, true, clock.now());
    const auto second = park("buy stamps");
    // Opening the menu brings it up to date too.
    emit tray->menu().aboutToShow();
    QCoreApplication::processEvents();
    EXPECT_EQ(tray->menu().actions(), before);
    EXPECT_EQ(item->text(), QStringLiteral("buy stamps — Click to mark as done"));

    item->trigger();
    EXPECT_TRUE(waitUntil([&] { return store->openParkedThoughts(Date::distantPast()).empty(); }));
}

// The menu reads the eight oldest open thoughts and a count of all, not every thought.
TEST_F(TrayMenuTests, ParkedThoughtsShowTheEightOldestUnderTheCountOfAll) {
    std::vector<ParkedThought> thoughts;
    for (int i = 0; i < 10; ++i) thoughts.push_back(park("thought " + std::to_string(i)));
    store->setThoughtDone(thoughts[1].uuid, true, clock.now());
    tray->rebuild();
    QAction* parked = find(tray->menu(), QStringLiteral("Parked Thoughts (9)"));
    ASSERT_NE(parked, nullptr);
    QStringList rows;
    for (auto* action : parked->menu()->actions()) rows << action->text();
    const QString done = QStringLiteral(" — Click to mark as done");
    EXPECT_EQ(rows.mid(0, 8), (QStringList{"thought 0" + done, "thought 2" + done, "thought 3" + done, "thought 4" + done,
                                           "thought 5" + done, "thought 6" + done, "thought 7" + done, "thought 8" + done}));
    EXPECT_EQ(rows.size(), 10);
}

TEST_F(TrayMenuTests, PausingReplacesThePauseItemWithResumeNowAndTheMenuOpensAtAPoint) {
    QAction* pause = find(tray->menu(), QStringLiteral("Pause for 1 Hour"));
    ASSERT_NE(pause, nullptr);
    pause->trigger();
    QAction* resume = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (resume = find(tray->menu(), QStringLiteral("Resume Now"))) != nullptr; }));
    ASSERT_TRUE(model->pausedUntil().has_value());
    EXPECT_EQ(*model->pausedUntil(), clock.now() + 3600);
    EXPECT_EQ(find(tray->menu(), QStringLiteral("Pause for 1 Hour")), nullptr);
    // As the notch's island opens it without a tray; its picture is kept for a look.
    tray->popup(QPoint(20, 20));
    ASSERT_TRUE(waitUntil([&] { return tray->menu().isVisible(); }));
    EXPECT_TRUE(tray->menu().grab().save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/tray-menu-paused.png")));
    tray->menu().hide();
    resume->trigger();
    EXPECT_TRUE(waitUntil([&] { return find(tray->menu(), QStringLiteral("Pause for 1 Hour")) != nullptr; }));
    EXPECT_FALSE(model->pausedUntil().has_value());
}

// A panel's watcher: the items that register with it. It answers on a thread of its own, as a
// panel in another process would, while the tray asks it with blocking calls.
class ItemWatcher final : public QDBusVirtualObject {
public:
    QStringList items() const {
        QMutexLocker lock(&mutex_);
        return items_;
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.member() != QLatin1String("RegisterStatusNotifierItem")) return false;
        {
            QMutexLocker lock(&mutex_);
            items_ << message.arguments().value(0).toString();
        }
        QDBusConnection(connection).send(message.createReply());
        return true;
    }

private:
    mutable QMutex mutex_;
    QStringList items_;
};

struct PanelThread final : QThread {
    PanelThread() { start(); }
    ~PanelThread() override {
        quit();
        wait();
    }
};

// The session bus came back: the item and its menu leave the old connection and are served on
// the new one, where the panel's watcher takes the item.
TEST_F(TrayMenuTests, OnANewBusTheItemAndItsMenuAreServedThereAndLeaveTheOldOne) {
    ItemWatcher oldWatcher;
    ItemWatcher watcher;
    PanelThread panelThread;
    oldWatcher.moveToThread(&panelThread);
    watcher.moveToThread(&panelThread);
    platform::testing::PrivateBus gone;
    platform::testing::PrivateBus back;
    QDBusConnection oldConnection = gone.connect();
    QDBusConnection oldPanel = gone.connect();
    QDBusConnection fresh = back.connect();
    QDBusConnection panel = back.connect();
    ASSERT_TRUE(oldConnection.isConnected() && fresh.isConnected()) << "dbus-daemon did not start";
    const auto watch = [](QDBusConnection& connection, ItemWatcher& watcher) {
        return connection.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher) &&
               connection.registerService(QString::fromLatin1(StatusNotifierItem::watcherService));
    };
    ASSERT_TRUE(watch(oldPanel, oldWatcher));
    ASSERT_TRUE(watch(panel, watcher));

    tray->show(oldConnection);
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runUntilIdle();
        return tray->statusNotifierItem() != nullptr;
    }));
    const QString name = tray->statusNotifierItem()->serviceName();
    ASSERT_TRUE(waitUntil([&] { return oldWatcher.items() == QStringList{name}; }));

    tray->moveToBus(fresh);
    // The watcher there is asked once the pace allows.
    ASSERT_TRUE(waitUntil([&] {
        scheduler.advance(0.1);
        return tray->statusNotifierItem() != nullptr;
    }));
    EXPECT_TRUE(waitUntil([&] {
        scheduler.advance(0.1);
        return watcher.items() == QStringList{name};
    }));
    EXPECT_TRUE(panel.interface()->isServiceRegistered(name).value());
    EXPECT_FALSE(oldPanel.interface()->isServiceRegistered(name).value());
    // The menu answers on the new bus, with the model's items.
    QDBusPendingCall layout = panel.asyncCall(
        QDBusMessage::createMethodCall(name, QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                                       QStringLiteral("GetLayout"))
        << 0 << -1 << QStringList());
    ASSERT_TRUE(waitUntil([&] { return layout.isFinished(); }));
    ASSERT_EQ(layout.reply().type(), QDBusMessage::ReplyMessage) << layout.reply().errorMessage().toStdString();
    const auto root = qdbus_cast<DBusMenuLayoutItem>(layout.reply().arguments().value(1));
    QStringList labels;
    for (const auto& child : root.children) labels << child.properties.value(QStringLiteral("label")).toString();
    EXPECT_TRUE(labels.contains(QStringLiteral("Pause for 1 Hour"))) << labels.join(u'|').toStdString();

    tray.reset();
}

// A panel's watcher that answers whether a host is registered only when the test lets it, as a
// panel that hangs does not at all. It answers on a thread of its own, as a panel in another
// process would, and takes the items that register.
class SlowTrayWatcher final : public QDBusVirtualObject {
public:
    int asked() const {
        QMutexLocker lock(&mutex_);
        return asked_;
    }
    // Answers what it holds, and from now on answers `hostRegistered` at once.
    void answer(bool hostRegistered) {
        QMutexLocker lock(&mutex_);
        answer_ = hostRegistered;
        for (const auto& message : std::exchange(held_, {})) reply(message);
    }
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QMutexLocker lock(&mutex_);
        connection_ = connection;
        if (message.member() == QLatin1String("RegisterStatusNotifierItem")) {
            connection_.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("Get")) return false;
        ++asked_;
        if (answer_) {
            reply(message);
        } else {
            held_ << message;
        }
        return true;
    }

private:
    void reply(const QDBusMessage& message) {
        connection_.send(message.createReply(QVariant::fromValue(QDBusVariant(*answer_))));
    }
    mutable QMutex mutex_;
    QDBusConnection connection_{QString()};
    std::optional<bool> answer_;
    QList<QDBusMessage> held_;
    int asked_ = 0;
};

// Counts the watcher's "a host registered" signals as the tray's connection hears them.
class HostAnnouncements final : public QObject {
    Q_OBJECT
public:
    int heard = 0;
public slots:
    void take() { ++heard; }
};

// The tray beside a panel's watcher on a private bus, the watcher's signals sent as the panel
// sends them.
struct SlowTrayWatcherTests : TrayMenuTests {
    SlowTrayWatcher watcher;
    PanelThread panelThread;
    platform::testing::PrivateBus bus;
    QDBusConnection ours = bus.connect();
    QDBusConnection panel = bus.connect();
    HostAnnouncements announcements;

    void SetUp() override {
        TrayMenuTests::SetUp();
        ASSERT_TRUE(ours.isConnected() && panel.isConnected()) << "dbus-daemon did not start";
        watcher.moveToThread(&panelThread);
        ASSERT_TRUE(panel.registerVirtualObject(QStringLiteral("/StatusNotifierWatcher"), &watcher));
        ASSERT_TRUE(panel.registerService(QString::fromLatin1(StatusNotifierItem::watcherService)));
        ASSERT_TRUE(ours.connect(QString::fromLatin1(StatusNotifierItem::watcherService), QStringLiteral("/StatusNotifierWatcher"),
                                 QString::fromLatin1(StatusNotifierItem::watcherService),
                                 QStringLiteral("StatusNotifierHostRegistered"), &announcements, SLOT(take())));
        // A deadline no test reaches: the watcher answers when the test says.
        tray = std::make_unique<TrayMenu>(*model, *actions, TrayMenu::Environment{}, TrayMenu::Pace{1.0, 600000});
    }
    void TearDown() override {
        tray.reset();
        panel.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
        TrayMenuTests::TearDown();
    }
    // The watcher says a host registered, `times` times, and the tray has heard it.
    void hostRegistered(int times) {
        const int before = announcements.heard;
        for (int i = 0; i < times; ++i) {
            panel.send(QDBusMessage::createSignal(QStringLiteral("/StatusNotifierWatcher"),
                                                  QString::fromLatin1(StatusNotifierItem::watcherService),
                                                  QStringLiteral("StatusNotifierHostRegistered")));
        }
        ASSERT_TRUE(waitUntil([&] { return announcements.heard == before + times; }));
    }
};

// The watcher is asked without waiting for it: a panel that hangs holds nothing up, and its
// answer, however late, still counts. What it says meanwhile is one more look at most.
TEST_F(SlowTrayWatcherTests, AWatcherThatHangsHoldsNothingUpAndItsSignalsMeanwhileAskNothing) {
    QSignalSpy appeared(tray.get(), &TrayMenu::trayAppeared);
    QSignalSpy none(tray.get(), &TrayMenu::noTrayFound);
    EXPECT_FALSE(tray->show(ours));
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runUntilIdle();
        return watcher.asked() == 1;
    }));
    hostRegistered(20);
    stay(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.asked(), 1);
    EXPECT_TRUE(appeared.isEmpty() && none.isEmpty());

    watcher.answer(true);
    ASSERT_TRUE(waitUntil([&] { return appeared.count() == 1; }));
    EXPECT_NE(tray->statusNotifierItem(), nullptr);
    // In the tray now: what the watcher says from here on asks nothing.
    hostRegistered(20);
    stay(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.asked(), 1);
    EXPECT_TRUE(none.isEmpty());
}

// A watcher that says a host came, a thousand times, while none is there: a look a second.
TEST_F(SlowTrayWatcherTests, AWatcherThatRepeatsItselfIsAskedOnceASecond) {
    QSignalSpy none(tray.get(), &TrayMenu::noTrayFound);
    watcher.answer(false);
    tray->show(ours);
    ASSERT_TRUE(waitUntil([&] {
        scheduler.runUntilIdle();
        return none.count() == 1;
    }));
    for (int second = 1; second <= 5; ++second) {
        hostRegistered(200);
        if (HasFatalFailure()) return;
        stay(1);
        EXPECT_TRUE(waitUntil([&] { return watcher.asked() == 1 + second; })) << watcher.asked();
    }
    stay(5);
    QCoreApplication::processEvents();
    EXPECT_EQ(watcher.asked(), 6);
    EXPECT_EQ(none.count(), 1) << "the start's answer only is told";
}

// What a panel sees of the same menu: the ids it clicks by survive the rebuilds that keep the
// menu's shape, and the text beside the icon follows the focus session.
TEST_F(TrayMenuTests, APanelsIdsSurviveRebuildsAndTheMinutesFollowTheSession) {
    park("call the bank");
    tray->rebuild();
    DBusMenuExporter exporter(tray->menu());
    const auto ids = [&] {
        std::vector<int> found;
        std::function<void(const DBusMenuLayoutItem&)> walk = [&](const DBusMenuLayoutItem& item) {
            found.push_back(item.id);
            for (const auto& child : item.children) walk(child);
        };
        walk(exporter.layout(0, -1).value());
        return found;
    };
    const auto before = ids();
    const uint revision = exporter.revision();
    tray->rebuild();
    emit tray->menu().aboutToShow();
    EXPECT_EQ(ids(), before);
    EXPECT_EQ(exporter.revision(), revision);

    EXPECT_EQ(tray->minutesLabel(), QString());
    front(100, "org.gnome.TextEditor", "Text Editor", "notes.txt");
    model->startFocusSession(25);
    ASSERT_TRUE(waitUntil([&] { return tray->minutesLabel() == QStringLiteral("25 min"); }));
    EXPECT_EQ(tray->label(), QStringLiteral("Quenlot · 25 min"));
    model->stopFocusSession();
    EXPECT_TRUE(waitUntil([&] { return tray->minutesLabel().isEmpty(); }));
}

} // namespace
} // namespace quenlot

#include "TrayMenuTests.moc"
