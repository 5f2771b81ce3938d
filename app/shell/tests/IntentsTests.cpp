// The intents and the focus filter on a private session bus, over the model on the scripted
// desktop: the clamp of the focus length, parking (blank, long, typed wrong), opening windows,
// and the switch "Remind me when I drift" following the desktop's do-not-disturb.
#include "FakeNotificationServer.h"

#include "ModelHarness.h"

#include "model/AppDelegate.h"
#include "shell/CommandLine.h"
#include "shell/DBusCall.h"
#include "shell/Shell.h"

#include "platform/Scheduler.h"
#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QProcess>
#include <QWindow>

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <tuple>

#include <signal.h>

namespace quenlot {
namespace {

using platform::testing::waitUntil;

struct IntentsTests : testing::ModelHarness {
    platform::testing::PrivateBus bus;
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
    // Outlives the shell: stopping it, in TearDown, lets go of the delegate's handler.
    AppDelegate delegate;
    std::unique_ptr<Shell> shell;

    void SetUp() override {
        ASSERT_TRUE(server.isConnected()) << "dbus-daemon did not start";
        ASSERT_TRUE(claimServiceName(server));
    }
    void TearDown() override {
        if (shell) shell->stop();
        testing::ModelHarness::TearDown();
        shell.reset();
    }

    // The model launched with the shell's focus filter and window opener, then the shell started,
    // with nothing in front yet.
    std::optional<CommandAnswer> startShell(Shell::Options options = {}, const ShellCommand& command = {}) {
        shell = std::make_unique<Shell>(server, defaults, scheduler, std::move(options));
        onboard();
        launch([this](AppServices& s) {
            s.focusFilter = shell->takeFocusFilter();
            s.windowOpener = shell->takeWindowOpener();
        });
        return shell->start(*model, command);
    }
    // The same, and then a window in front to work on.
    std::optional<CommandAnswer> launchWithShell(Shell::Options options = {}, const ShellCommand& command = {}) {
        auto answer = startShell(std::move(options), command);
        front(100, "org.gnome.TextEditor", "Text Editor", "notes.txt");
        return answer;
    }

    // Calls the running copy as another program would, and waits for the answer.
    QDBusMessage call(const char* path, const char* interface, const char* method, const QVariantList& arguments) {
        auto message = QDBusMessage::createMethodCall(QString::fromLatin1(intents::serviceName), QString::fromLatin1(path),
                                                      QString::fromLatin1(interface), QString::fromLatin1(method));
        message.setArguments(arguments);
        QDBusPendingCall pending = client.asyncCall(message);
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }));
        scheduler.runUntilIdle();
        return pending.reply();
    }
    QDBusMessage intent(const char* method, const QVariantList& arguments = {}) {
        return call(intents::intentsPath, intents::intentsInterface, method, arguments);
    }
    QDBusMessage setSwitch(bool on) {
        return call(intents::focusFilterPath, "org.freedesktop.DBus.Properties", "Set",
                    {QString::fromLatin1(intents::focusFilterInterface), QStringLiteral("RemindsWhenDrifting"),
                     QVariant::fromValue(QDBusVariant(on))});
    }
    std::vector<ParkedThought> parked() const { return store->openParkedThoughts(Date::distantPast()); }
    // This process: it holds the name, as the running copy does.
    static std::int64_t self() { return QCoreApplication::applicationPid(); }
    // `quenlot ARGUMENTS...` as a second launch, which blocks on its call beside this copy's
    // event loop: its exit status, standard output and standard error.
    std::tuple<int, std::string, std::string> secondLaunch(const std::vector<std::string>& arguments) {
        std::ostringstream out, err;
        std::atomic<int> status = -1;
        std::thread second([&] {
            status = forwardCommand(client, std::get<ShellCommand>(parseCommandLine(arguments)), out, err, self());
        });
        EXPECT_TRUE(waitUntil([&] { return status != -1; }));
        second.join();
        return {status.load(), out.str(), err.str()};
    }
};

TEST_F(IntentsTests, StartFocusKeepsTheLengthWithinTenAndTwoHundredFortyMinutes) {
    launchWithShell();
    const std::pair<int, Duration> cases[] = {{5, 10}, {10, 10}, {45, 45}, {240, 240}, {300, 240}, {0, 50}, {-3, 50}};
    for (const auto& [asked, minutes] : cases) {
        SCOPED_TRACE(asked);
        const auto reply = intent("StartFocus", {asked});
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        ASSERT_TRUE(model->focusSession().has_value());
        EXPECT_EQ(model->focusSession()->end - model->focusSession()->start, minutes * 60);
        EXPECT_EQ(intent("StopFocus").type(), QDBusMessage::ReplyMessage);
        EXPECT_FALSE(model->focusSession().has_value());
    }
    // A wrong type is refused by the bus, and nothing starts.
    EXPECT_EQ(intent("StartFocus", {QStringLiteral("45")}).type(), QDBusMessage::ErrorMessage);
    EXPECT_FALSE(model->focusSession().has_value());
}

TEST_F(IntentsTests, ParkingABlankThoughtParksNothingAndSaysSo) {
    launchWithShell();
    const auto blank = intent("ParkThought", {QStringLiteral("  \n\t ")});
    ASSERT_EQ(blank.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(blank.arguments().value(0).toString(), "Nothing to park.");
    EXPECT_TRUE(parked().empty());

    const auto parkedReply = intent("ParkThought", {QStringLiteral("  Call the <b>bank</b>\nabout the card  ")});
    EXPECT_EQ(parkedReply.arguments().value(0).toString(), "Parked for later.");
    ASSERT_EQ(parked().size(), 1u);
    // Plain text, as written, on one line.
    EXPECT_EQ(parked()[0].text, "Call the <b>bank</b> about the card");

    EXPECT_EQ(intent("ParkThought", {42}).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(parked().size(), 1u);
}

TEST_F(IntentsTests, AThoughtFromOutsideIsCutAtOneHundredFortyCharacters) {
    launchWithShell();
    QString flags;
    for (int i = 0; i < 200; ++i) flags += QStringLiteral("🇫🇷");
    intent("ParkThought", {flags});
    ASSERT_EQ(parked().size(), 1u);
    EXPECT_EQ(QString::fromStdString(parked()[0].text), flags.left(140 * 4));
}

// Any process may call the commands: arguments of another type or number are refused as
// invalid, and nothing runs (a switch set to "yes" stays off).
TEST_F(IntentsTests, ACommandOfTheWrongShapeIsRefusedAndRunsNothing) {
    launchWithShell();
    const char* properties = "org.freedesktop.DBus.Properties";
    const auto filter = QString::fromLatin1(intents::focusFilterInterface);
    const auto remind = QStringLiteral("RemindsWhenDrifting");
    struct Case {
        const char* path;
        const char* interface;
        const char* method;
        QVariantList arguments;
        std::string error = "org.freedesktop.DBus.Error.InvalidArgs";
    };
    const Case cases[] = {
        {intents::intentsPath, intents::intentsInterface, "StartFocus", {45u}},
        {intents::intentsPath, intents::intentsInterface, "StartFocus", {45, 45}},
        {intents::intentsPath, intents::intentsInterface, "StartFocus", {}},
        {intents::intentsPath, intents::intentsInterface, "StopFocus", {1}},
        {intents::intentsPath, intents::intentsInterface, "ParkThought", {QStringList{QStringLiteral("call the bank")}}},
        {intents::intentsPath, intents::intentsInterface, "ParkThought", {}},
        {intents::intentsPath, intents::intentsInterface, "WhereWasI", {QStringLiteral("now")}},
        {intents::intentsPath, intents::intentsInterface, "PlanMyDay", {1}},
        {intents::intentsPath, intents::intentsInterface, "OpenParkPrompt", {true}},
        {intents::applicationPath, intents::applicationInterface, "Activate", {QStringLiteral("settings")}},
        {intents::applicationPath, intents::applicationInterface, "OpenWindow", {1}},
        {intents::applicationPath, intents::applicationInterface, "OpenWindow", {QVariant::fromValue(QDBusVariant(QStringLiteral("history")))}},
        {intents::applicationPath, intents::applicationInterface, "OpenURL", {}},
        {intents::applicationPath, intents::applicationInterface, "OpenURL", {QStringLiteral("quenlot://nowhere")}},
        {intents::focusFilterPath, properties, "Set", {filter, remind, QVariant::fromValue(QDBusVariant(QStringLiteral("yes")))}},
        {intents::focusFilterPath, properties, "Set", {filter, remind, true}},
        {intents::focusFilterPath, properties, "Set",
         {filter, QStringLiteral("DisplayRepresentation"), QVariant::fromValue(QDBusVariant(QStringLiteral("x")))},
         "org.freedesktop.DBus.Error.PropertyReadOnly"},
        {intents::focusFilterPath, properties, "Get", {1, 2}},
    };
    for (const auto& [path, interface, method, arguments, error] : cases) {
        const auto reply = call(path, interface, method, arguments);
        EXPECT_EQ(reply.errorName().toStdString(), error) << method << ": " << reply.errorMessage().toStdString();
    }
    EXPECT_FALSE(model->focusSession().has_value());
    EXPECT_TRUE(parked().empty());
    EXPECT_EQ(shell->windows().window("settings"), nullptr);
    EXPECT_EQ(shell->windows().window("history"), nullptr);
    EXPECT_FALSE(defaults.boolValue("remindsWhenDrifting"));
}

// Any process may send strings of any length: one far longer than a window's name or an
// address is refused without being looked at, no error quotes back more than a short start of
// it, and a thought is cut to what parks instead.
TEST_F(IntentsTests, LongStringsAreRefusedAndNeverQuotedBackWhole) {
    launchWithShell();
    const QString huge = QStringLiteral("quenlot://history/") + QString(4'000'000, QLatin1Char('x'));
    const QString longest(DBusCall::textLimit, QLatin1Char('x'));
    const QString properties = QStringLiteral("org.freedesktop.DBus.Properties");
    const auto filter = QString::fromLatin1(intents::focusFilterInterface);
    struct Case {
        const char* path;
        QString interface;
        const char* method;
        QVariantList arguments;
        QString error = QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs");
    };
    const Case cases[] = {
        {intents::applicationPath, intents::applicationInterface, "OpenURL", {huge}},
        {intents::applicationPath, intents::applicationInterface, "OpenURL", {huge.left(DBusCall::textLimit + 1)}},
        {intents::applicationPath, intents::applicationInterface, "OpenWindow", {huge}},
        {intents::applicationPath, intents::applicationInterface, "OpenWindow", {longest}},
        {intents::focusFilterPath, properties, "Get", {filter, longest}, "org.freedesktop.DBus.Error.UnknownProperty"},
        {intents::focusFilterPath, properties, "Get", {filter, huge}},
        {intents::focusFilterPath, properties, "Set", {filter, longest, QVariant::fromValue(QDBusVariant(true))},
         "org.freedesktop.DBus.Error.UnknownProperty"},
        {intents::focusFilterPath, properties, "Set", {huge, QStringLiteral("RemindsWhenDrifting"), QVariant::fromValue(QDBusVariant(true))}},
        // The objects without properties answer them too, rather than leave Qt to quote the
        // interface name back whole.
        {intents::intentsPath, properties, "Get", {huge, QStringLiteral("x")}},
        {intents::intentsPath, properties, "GetAll", {longest}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {intents::intentsPath, properties, "Set", {longest, QStringLiteral("x"), QVariant::fromValue(QDBusVariant(true))},
         "org.freedesktop.DBus.Error.UnknownInterface"},
        {intents::applicationPath, properties, "GetAll", {huge}},
        {intents::applicationPath, properties, "Get", {longest, QStringLiteral("x")}, "org.freedesktop.DBus.Error.UnknownInterface"},
        {intents::applicationPath, properties, "Get", {QString::fromLatin1(intents::applicationInterface), longest},
         "org.freedesktop.DBus.Error.UnknownProperty"},
    };
    for (const auto& [path, interface, method, arguments, error] : cases) {
        const auto reply = call(path, interface.toLatin1().constData(), method, arguments);
        EXPECT_EQ(reply.errorName(), error) << method << ": " << reply.errorMessage().left(200).toStdString();
        EXPECT_LE(reply.errorMessage().size(), 200) << method;
    }
    EXPECT_EQ(shell->windows().window("history"), nullptr);
    EXPECT_FALSE(defaults.boolValue("remindsWhenDrifting"));

    const auto parkedReply = intent("ParkThought", {QString(100'000, QLatin1Char('p'))});
    EXPECT_EQ(parkedReply.arguments().value(0).toString(), "Parked for later.");
    ASSERT_EQ(parked().size(), 1u);
    EXPECT_EQ(parked()[0].text, std::string(140, 'p'));
}

// What an error quotes of a caller's text: all of it up to 64 characters, else its first 64
// and an ellipsis, never half of a character written as a surrogate pair.
TEST(DBusCallTests, AnErrorQuotesAtMostSixtyFourCharactersOfTheCallersText) {
    const QString a62(62, QLatin1Char('a'));
    const QString a63 = a62 + QLatin1Char('a');
    const QString pair = QStringLiteral("\U0001F600");
    const QString ellipsis(QChar(0x2026));
    const std::pair<QString, QString> cases[] = {
        {a63 + QLatin1Char('b'), a63 + QLatin1Char('b')},
        {a63 + QStringLiteral("bc"), a63 + QLatin1Char('b') + ellipsis},
        {a63 + pair, a63 + ellipsis},  // the cut would fall inside the pair
        {a62 + pair, a62 + pair},
        {a62 + pair + QLatin1Char('c'), a62 + pair + ellipsis},
    };
    for (const auto& [text, quoted] : cases) {
        EXPECT_EQ(DBusCall::quoted(text).toStdString(), quoted.toStdString()) << text.size();
    }
}

TEST_F(IntentsTests, OpenWindowOpensKnownWindowsAndRefusesOthers) {
    launchWithShell();
    EXPECT_EQ(call(intents::applicationPath, intents::applicationInterface, "OpenWindow", {QStringLiteral("history")}).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_NE(shell->windows().window("history"), nullptr);
    const auto refused = call(intents::applicationPath, intents::applicationInterface, "OpenWindow", {QStringLiteral("../x")});
    EXPECT_EQ(refused.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
}

// An address reaches the application delegate: one that came before the shell waits there and
// opens its window once the shell starts; one from a second launch or the bus opens at once;
// an address of another scheme, or one naming no window, opens nothing.
TEST_F(IntentsTests, AddressesGoThroughTheApplicationDelegateToTheirWindow) {
    delegate.deliver({"quenlot://history"});
    ASSERT_EQ(delegate.pending, std::vector<std::string>{"quenlot://history"});
    Shell::Options options;
    options.appDelegate = &delegate;
    launchWithShell(std::move(options));
    EXPECT_TRUE(delegate.pending.empty());
    EXPECT_NE(shell->windows().window("history"), nullptr);

    std::ostringstream out, err;
    std::atomic<int> status = -1;
    std::thread second([&] {
        status = forwardCommand(client, std::get<ShellCommand>(parseCommandLine({"quenlot:settings"})), out, err, self());
    });
    EXPECT_TRUE(waitUntil([&] { return status != -1; }));
    second.join();
    EXPECT_EQ(status.load(), 0) << err.str();
    EXPECT_TRUE(waitUntil([&] { return shell->windows().window("settings") != nullptr; }));

    const auto refused = call(intents::applicationPath, intents::applicationInterface, "OpenURL",
                              {QStringLiteral("https://example.org/update")});
    EXPECT_EQ(refused.errorName(), "org.freedesktop.DBus.Error.InvalidArgs");
    call(intents::applicationPath, intents::applicationInterface, "OpenURL", {QStringLiteral("quenlot://nowhere")});
    EXPECT_EQ(shell->windows().window("update"), nullptr);
    EXPECT_TRUE(delegate.pending.empty());
}

TEST_F(IntentsTests, TheModelsWindowRequestsOpenTheirWindowOnce) {
    launchWithShell();
    model->requestWindow("update");
    QObject* window = shell->windows().window("update");
    ASSERT_NE(window, nullptr);
    model->requestWindow("update");
    EXPECT_EQ(shell->windows().window("update"), window);
}

TEST_F(IntentsTests, TheDriftSwitchDeclaresTheTaskOnlyWhileDoNotDisturbIsOn) {
    quenlot::testing::FakeNotificationServer notifications(bus.connect());
    launchWithShell();
    EXPECT_FALSE(model->engine().focusModeDeclares);

    ASSERT_EQ(setSwitch(true).type(), QDBusMessage::ReplyMessage);
    EXPECT_TRUE(defaults.boolValue("remindsWhenDrifting"));
    EXPECT_FALSE(model->engine().focusModeDeclares) << "do-not-disturb is off";
    const auto shown = call(intents::focusFilterPath, "org.freedesktop.DBus.Properties", "Get",
                            {QString::fromLatin1(intents::focusFilterInterface), QStringLiteral("DisplayRepresentation")});
    EXPECT_EQ(shown.arguments().value(0).value<QDBusVariant>().variant().toString(), "Reminders when I drift");

    notifications.setInhibited(true);
    EXPECT_TRUE(waitUntil([&] { return model->engine().focusModeDeclares; }));
    setSwitch(false);
    EXPECT_FALSE(model->engine().focusModeDeclares);
    setSwitch(true);
    EXPECT_TRUE(model->engine().focusModeDeclares);
    notifications.setInhibited(false);
    EXPECT_TRUE(waitUntil([&] { return !model->engine().focusModeDeclares; }));
}

TEST_F(IntentsTests, TheSwitchKeptFromLastTimeCountsAtStartUpWhenDoNotDisturbIsOn) {
    quenlot::testing::FakeNotificationServer notifications(bus.connect());
    notifications.setInhibited(true);
    defaults.values.set("remindsWhenDrifting", true);
    shell = std::make_unique<Shell>(server, defaults, scheduler, Shell::Options{});
    launch([this](AppServices& s) { s.focusFilter = shell->takeFocusFilter(); });
    shell->start(*model);
    EXPECT_TRUE(waitUntil([&] { return model->engine().focusModeDeclares; }));
}

// The session bus came back as another daemon: do-not-disturb is read from the server there,
// and the server on the lost connection is no longer heard.
TEST(DoNotDisturb, FollowsTheNotificationServerOnTheBusThatCameBack) {
    platform::testing::PrivateBus lost, back;
    auto oldConnection = lost.connect();
    quenlot::testing::FakeNotificationServer oldServer(lost.connect());
    oldServer.setInhibited(true);
    platform::SystemClock clock;
    platform::QtScheduler scheduler(clock);
    DoNotDisturb doNotDisturb(oldConnection, scheduler);
    ASSERT_TRUE(waitUntil([&] { return doNotDisturb.isActive(); }));

    // No server on the new bus yet: nothing inhibits; one that starts there is read.
    doNotDisturb.moveToBus(back.connect());
    EXPECT_TRUE(waitUntil([&] { return !doNotDisturb.isActive(); }));
    quenlot::testing::FakeNotificationServer server(back.connect());
    server.setInhibited(true);
    EXPECT_TRUE(waitUntil([&] { return doNotDisturb.isActive(); }));

    // The old server lets go; once a call on that connection is answered, its signal would
    // have come.
    oldServer.setInhibited(false);
    ASSERT_TRUE(oldConnection.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications")));
    QCoreApplication::processEvents();
    EXPECT_TRUE(doNotDisturb.isActive());
    server.setInhibited(false);
    EXPECT_TRUE(waitUntil([&] { return !doNotDisturb.isActive(); }));
}

TEST_F(IntentsTests, CommandsFromASecondLaunchReachTheRunningCopy) {
    launchWithShell();
    // The second launch blocks on its call, so it runs beside this copy's event loop.
    std::ostringstream out, err;
    std::atomic<int> status = -1;
    const auto forward = [&](std::int64_t runningCopy) {
        out.str({});
        err.str({});
        status = -1;
        std::thread second([&] {
            const auto command = std::get<ShellCommand>(parseCommandLine({"park", "buy", "milk"}));
            status = forwardCommand(client, command, out, err, runningCopy);
        });
        EXPECT_TRUE(waitUntil([&] { return status != -1; }));
        second.join();
    };
    // Sent only to the copy that holds the lock: here, this process holds the name.
    const std::int64_t self = QCoreApplication::applicationPid();
    forward(self + 1);
    EXPECT_EQ(status.load(), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str().rfind("quenlot: The thought was not parked: another program (process " + std::to_string(self) +
                                  ") holds",
                              0),
              0u)
        << err.str();
    EXPECT_TRUE(parked().empty());
    forward(self);
    EXPECT_EQ(status.load(), 0) << err.str();
    EXPECT_EQ(out.str(), "Parked for later.\n");
    ASSERT_EQ(parked().size(), 1u);
    EXPECT_EQ(parked()[0].text, "buy milk");

    // A thought that does not reach the disk is not reported as parked.
    sqlite3_commit_hook(StoreTestAccess::handle(*store), [](void*) { return 1; }, nullptr);
    std::ostringstream notSavedOut, notSavedErr;
    status = -1;
    std::thread third([&] {
        const auto command = std::get<ShellCommand>(parseCommandLine({"park", "call", "mum"}));
        status = forwardCommand(client, command, notSavedOut, notSavedErr, self);
    });
    EXPECT_TRUE(waitUntil([&] { return status != -1; }));
    third.join();
    EXPECT_EQ(status.load(), 1);
    EXPECT_EQ(notSavedOut.str(), "");
    EXPECT_EQ(notSavedErr.str(), "quenlot: Not saved: Quenlot can\u2019t write to its data folder.\n");
    sqlite3_commit_hook(StoreTestAccess::handle(*store), nullptr, nullptr);
}

// A second launch made while the running copy starts (it holds the lock, not its name yet)
// waits for the name, rather than failing at once, and its command then reaches that copy.
TEST(CommandLineTests, ASecondLaunchWaitsForTheRunningCopyToTakeItsName) {
    platform::testing::PrivateBus bus;
    auto client = bus.connect();
    auto copy = bus.connect();
    ASSERT_TRUE(copy.isConnected()) << "dbus-daemon did not start";
    // Tells when the second launch has asked who holds the name: only then is it taken.
    platform::testing::BusMonitor monitor(bus.address(), QStringLiteral("type='method_call',member='GetNameOwner'"));
    ASSERT_TRUE(monitor.sees("member=NameLost")) << "dbus-monitor did not start: " << monitor.seen().toStdString();

    std::ostringstream out, err;
    std::atomic<int> status = -1;
    std::thread second([&] {
        const auto command = std::get<ShellCommand>(parseCommandLine({"park", "buy", "milk"}));
        status = forwardCommand(client, command, out, err, QCoreApplication::applicationPid());
    });
    EXPECT_TRUE(monitor.sees("member=GetNameOwner"));
    platform::testing::AnsweringStandIn standIn(QStringLiteral("Parked for later."));
    ASSERT_TRUE(copy.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &standIn));
    ASSERT_TRUE(claimServiceName(copy));
    EXPECT_TRUE(waitUntil([&] { return status != -1; }));
    second.join();
    EXPECT_EQ(status.load(), 0) << err.str();
    EXPECT_EQ(out.str(), "Parked for later.\n");
    EXPECT_EQ(standIn.heard, QStringList{QStringLiteral("ParkThought buy milk")});
    copy.unregisterObject(QString::fromLatin1(intents::intentsPath));
}

// A copy that quits gives up its name before its lock: a launch from then on finds no copy to
// call and waits for it to end, rather than finding the name held and the lock free.
TEST_F(IntentsTests, AStoppedShellGivesUpTheName) {
    launchWithShell();
    ASSERT_TRUE(client.interface()->isServiceRegistered(QString::fromLatin1(intents::serviceName)).value());
    shell->stop();
    EXPECT_FALSE(client.interface()->isServiceRegistered(QString::fromLatin1(intents::serviceName)).value());
}

// The copy read from the lock ends before it takes the command (it quits, and may be followed
// by another copy that holds the name): the launch is told so, sends nothing, and says nothing,
// to look at the lock again.
TEST(CommandLineTests, ACommandForACopyThatHasEndedComesBackToTheLaunch) {
    platform::testing::PrivateBus bus;
    auto client = bus.connect();
    auto other = bus.connect();
    ASSERT_TRUE(client.isConnected()) << "dbus-daemon did not start";
    platform::testing::AnsweringStandIn standIn(QStringLiteral("Parked for later."));
    const std::int64_t self = QCoreApplication::applicationPid();
    for (const bool nameHeld : {false, true}) {
        SCOPED_TRACE(nameHeld ? "the name held by another process" : "no one holds the name");
        if (nameHeld) {
            ASSERT_TRUE(other.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &standIn));
            ASSERT_TRUE(claimServiceName(other));
        }
        std::ostringstream out, err;
        int asked = 0;
        const auto command = std::get<ShellCommand>(parseCommandLine({"park", "buy", "milk"}));
        // Without the name, the launch waits and looks again: the copy ends at its second look.
        // With the name held by another process, it looks once before refusing.
        const int looks = nameHeld ? 1 : 2;
        const int status = forwardCommand(client, command, out, err, self + 1, LaunchDeadline(std::chrono::seconds(20)),
                                          [&] { return ++asked == looks; });
        EXPECT_EQ(status, runningCopyEnded);
        EXPECT_EQ(asked, looks);
        EXPECT_EQ(out.str() + err.str(), "");
    }
    EXPECT_EQ(standIn.heard, QStringList());
    other.unregisterObject(QString::fromLatin1(intents::intentsPath));
}

// A running copy that hears a call and never answers it.
struct SilentCopy final : QDBusVirtualObject {
    QStringList heard;
    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        heard << message.member();
        return true;
    }
};

// The running copy takes the command and ends (killed) before it answers: the launch cannot say
// it was not done. A thought may have been parked, so parking it again is the user's choice.
TEST(CommandLineTests, ACommandWhoseAnswerWasLostMayHaveBeenCarriedOut) {
    platform::testing::PrivateBus bus;
    auto client = bus.connect();
    ASSERT_TRUE(client.isConnected()) << "dbus-daemon did not start";
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"park", "buy", "milk"},
         "quenlot: The thought may have been parked: the running Quenlot took the command but its answer was lost "
         "(Message recipient disconnected from message bus without replying). Look at your parked thoughts before "
         "parking it again.\n"},
        {{"where-was-i"},
         "quenlot: A note may have been asked for: the running Quenlot took the command but its answer was lost "
         "(Message recipient disconnected from message bus without replying).\n"},
    };
    for (const auto& [arguments, said] : cases) {
        SCOPED_TRACE(arguments.front());
        const QString copyName = QStringLiteral("lost-answer-copy");
        SilentCopy copy;
        {
            auto connection = QDBusConnection::connectToBus(bus.address(), copyName);
            ASSERT_TRUE(connection.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &copy));
            ASSERT_TRUE(claimServiceName(connection));
        }
        std::ostringstream out, err;
        std::atomic<int> status = -1;
        const auto command = std::get<ShellCommand>(parseCommandLine(arguments));
        std::thread second([&] {
            status = forwardCommand(client, command, out, err, QCoreApplication::applicationPid());
        });
        EXPECT_TRUE(waitUntil([&] { return !copy.heard.isEmpty(); }));
        QDBusConnection::disconnectFromBus(copyName);
        EXPECT_TRUE(waitUntil([&] { return status != -1; }));
        second.join();
        EXPECT_EQ(status.load(), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), said);
    }
}

// A running copy that refuses the call (another version, which takes other arguments): the launch
// says what was not done and the copy's reason, rather than that the copy did not answer.
TEST(CommandLineTests, ACommandTheRunningCopyRefusesWasNotCarriedOut) {
    struct RefusingCopy final : QDBusVirtualObject {
        QString introspect(const QString&) const override { return {}; }
        bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"),
                                                     QStringLiteral("StopFocus takes (s), not ()")));
            return true;
        }
    };
    platform::testing::PrivateBus bus;
    auto client = bus.connect();
    auto connection = bus.connect();
    ASSERT_TRUE(client.isConnected()) << "dbus-daemon did not start";
    RefusingCopy copy;
    ASSERT_TRUE(connection.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &copy));
    ASSERT_TRUE(claimServiceName(connection));
    std::ostringstream out, err;
    std::atomic<int> status = -1;
    std::thread launch([&] {
        status = forwardCommand(client, std::get<ShellCommand>(parseCommandLine({"stop-focus"})), out, err,
                                QCoreApplication::applicationPid());
    });
    EXPECT_TRUE(waitUntil([&] { return status != -1; }));
    launch.join();
    EXPECT_EQ(status.load(), 1);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(),
              "quenlot: No focus session was stopped: the running Quenlot refused it: StopFocus takes (s), not ()\n");
    connection.unregisterObject(QString::fromLatin1(intents::intentsPath));
}

// The launch's deadline holds whatever does not answer: a bus daemon stopped (or swapped out on a
// loaded machine) before the command is sent, or a copy that takes the call and never answers.
// Each call waits only for what is left of the deadline, not D-Bus's 25 seconds, and the launch
// says why it gave up and whether the command may have been carried out.
TEST(CommandLineTests, ALaunchEndsWithinItsDeadlineWhenNothingAnswers) {
    platform::testing::PrivateBus bus;
    auto client = bus.connect();
    ASSERT_TRUE(client.isConnected()) << "dbus-daemon did not start";
    SilentCopy copy;
    auto connection = bus.connect();
    ASSERT_TRUE(connection.registerVirtualObject(QString::fromLatin1(intents::intentsPath), &copy));
    ASSERT_TRUE(claimServiceName(connection));
    const auto self = QCoreApplication::applicationPid();
    const std::string pid = std::to_string(self);
    struct Case {
        bool busStopped;
        std::vector<std::string> arguments;
        std::string said;
    };
    const Case cases[] = {
        {false, {"park", "buy", "milk"},
         "quenlot: The thought may have been parked: it was sent to the running Quenlot (process " + pid +
             "), and no answer came within 2 seconds. Look at your parked thoughts before parking it again.\n"},
        {false, {"stop-focus"},
         "quenlot: The focus session may have been stopped: the command was sent to the running Quenlot (process " +
             pid + "), and no answer came within 2 seconds.\n"},
        {true, {"park", "buy", "milk"},
         "quenlot: The thought was not parked: the session bus did not answer within 2 seconds\n"},
        {true, {"where-was-i"}, "quenlot: No note was asked for: the session bus did not answer within 2 seconds\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front() + (c.busStopped ? ", the bus stopped" : ", the copy silent"));
        if (c.busStopped) {
            ASSERT_EQ(::kill(bus.pid(), SIGSTOP), 0);
        }
        std::ostringstream out, err;
        std::atomic<int> status = -1;
        const auto command = std::get<ShellCommand>(parseCommandLine(c.arguments));
        std::thread launch([&] {
            status = forwardCommand(client, command, out, err, self, LaunchDeadline(std::chrono::seconds(2)));
        });
        // Well short of D-Bus's own 25 seconds, with room for a loaded machine.
        const bool ended = waitUntil([&] { return status != -1; }, 15000);
        if (c.busStopped) ::kill(bus.pid(), SIGCONT);
        launch.join();
        EXPECT_TRUE(ended);
        EXPECT_EQ(status.load(), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(err.str(), c.said);
    }
    // The copy heard each command sent to it, and none while the bus stood still.
    EXPECT_EQ(copy.heard.join(QLatin1Char(' ')).toStdString(), "ParkThought StopFocus");
    connection.unregisterObject(QString::fromLatin1(intents::intentsPath));
}

// A command the running copy does not carry out is answered with what was not done and why, to a
// second launch as to the first (whose command runs as it starts, before anything is in front),
// and the launch ends with status 1: a focus session with nothing in front, with one running
// already or with a meeting too close, none to stop, no note asked for with nothing in front.
TEST_F(IntentsTests, ACommandNotCarriedOutSaysWhy) {
    const auto notDone = [](const std::string& said) {
        return std::tuple(1, std::string(), "quenlot: " + said + "\n");
    };
    const auto done = std::tuple(0, std::string(), std::string());
    const std::string noNote = "No note was asked for: no window Quenlot follows is in front";
    std::ostringstream out, err;
    const auto asked = std::get<ShellCommand>(parseCommandLine({"where-was-i"}));
    const int first = printCommandAnswer(startShell({}, asked), out, err);
    EXPECT_EQ(std::tuple(first, out.str(), err.str()), notDone(noNote));

    EXPECT_EQ(secondLaunch({"start-focus", "25"}),
              notDone("No focus session was started: open what you want to work on first"));
    EXPECT_EQ(secondLaunch({"stop-focus"}), notDone("No focus session was stopped: none is running"));
    EXPECT_EQ(secondLaunch({"where-was-i"}), notDone(noNote));
    EXPECT_FALSE(model->focusSession().has_value());

    front(100, "org.gnome.TextEditor", "Text Editor", "notes.txt");
    EXPECT_EQ(secondLaunch({"start-focus", "25"}), done);
    ASSERT_TRUE(model->focusSession().has_value());
    const auto session = model->focusSession()->start;
    EXPECT_EQ(secondLaunch({"start-focus"}), notDone("No focus session was started: one is running already"));
    EXPECT_EQ(model->focusSession()->start, session);
    EXPECT_EQ(secondLaunch({"where-was-i"}), done);
    EXPECT_EQ(secondLaunch({"stop-focus"}), done);
    EXPECT_FALSE(model->focusSession().has_value());

    platform::CalendarEvent meeting;
    meeting.identifier = "standup";
    meeting.title = "Standup";
    meeting.start = clock.now() + 11 * 60;
    meeting.end = meeting.start + 900;
    meeting.attendees = {platform::CalendarAttendee{}};
    desktop.calendar.allEvents.push_back(meeting);
    EXPECT_EQ(secondLaunch({"start-focus", "50"}),
              notDone("No focus session was started: your next meeting is too close"));
    EXPECT_FALSE(model->focusSession().has_value());
}

// A launch's deadline counts from its process's start: the program's loading, seconds on a loaded
// machine, is part of the user's wait, and one look at the bus is left at the end of it. A process
// older than the whole wait (a script that became the launch with `exec`) waits from now.
TEST(CommandLineTests, ALaunchsDeadlineCountsFromItsProcesssStart) {
    using namespace std::chrono_literals;
    const std::pair<std::chrono::nanoseconds, std::chrono::milliseconds> cases[] = {
        {0ns, 20s}, {4500ms, 15500ms}, {14s, 6s}, {19800ms, 500ms}, {20s, 20s}, {300s, 20s}, {-3s, 20s},
    };
    for (const auto& [age, left] : cases) {
        SCOPED_TRACE(std::chrono::duration_cast<std::chrono::milliseconds>(age).count());
        const auto deadline = LaunchDeadline::since(age);
        EXPECT_EQ(deadline.length, launchWait);
        const auto remaining = deadline.timer.remainingTimeAsDuration();
        EXPECT_LE(remaining, left);
        // Room for a loaded machine between the two lines.
        EXPECT_GT(remaining, left - 2s);
    }
}

// "quenlot park TEXT" with no copy running: the copy it starts parks the thought and prints
// what a second launch would have printed, a thought not saved included.
TEST_F(IntentsTests, AParkAtTheFirstLaunchIsToldAsASecondLaunchIsTold) {
    const auto command = [](std::vector<std::string> arguments) {
        return std::get<ShellCommand>(parseCommandLine(arguments));
    };
    const auto print = [](const std::optional<CommandAnswer>& answer) {
        std::ostringstream out, err;
        const int status = printCommandAnswer(answer, out, err);
        return std::tuple{status, out.str(), err.str()};
    };
    // The first command runs as the shell starts.
    EXPECT_EQ(print(launchWithShell({}, command({"park", "buy", "milk"}))),
              std::tuple(0, std::string("Parked for later.\n"), std::string()));
    ASSERT_EQ(parked().size(), 1u);
    EXPECT_EQ(parked()[0].text, "buy milk");
    EXPECT_EQ(print(performCommand(*shell->actions(), command({"park", " \t"}))),
              std::tuple(0, std::string("Nothing to park.\n"), std::string()));
    // Commands that answer nothing print nothing.
    EXPECT_EQ(print(performCommand(*shell->actions(), command({"park"}))), std::tuple(0, std::string(), std::string()));

    sqlite3_commit_hook(StoreTestAccess::handle(*store), [](void*) { return 1; }, nullptr);
    EXPECT_EQ(print(performCommand(*shell->actions(), command({"park", "call", "mum"}))),
              std::tuple(1, std::string(), std::string("quenlot: Not saved: Quenlot can\u2019t write to its data folder.\n")));
    sqlite3_commit_hook(StoreTestAccess::handle(*store), nullptr, nullptr);
    EXPECT_EQ(parked().size(), 1u);
}

// "quenlot focus-filter on|off" from a second launch writes the switch the focus filter reads,
// and the settings' row follows it; in the first copy the command switches it directly.
TEST_F(IntentsTests, TheFocusFilterVerbSwitchesTheFilterOfTheRunningCopy) {
    quenlot::testing::FakeNotificationServer notifications(bus.connect());
    notifications.setInhibited(true);
    launchWithShell();
    DriftFocusFilter* filter = shell->focusFilter();
    ASSERT_NE(filter, nullptr);
    int notified = 0;
    QObject counting;  // ends the connection before `notified` goes: the shell outlives the test's body
    QObject::connect(filter, &DriftFocusFilter::switchValueChanged, &counting, [&] { ++notified; });
    const auto forward = [&](const char* value) {
        EXPECT_EQ(secondLaunch({"focus-filter", value}), std::tuple(0, std::string(), std::string()));
    };
    forward("on");
    EXPECT_TRUE(filter->switchValue());
    EXPECT_TRUE(defaults.boolValue("remindsWhenDrifting"));
    EXPECT_TRUE(waitUntil([&] { return model->engine().focusModeDeclares; }));
    EXPECT_EQ(notified, 1);
    forward("off");
    EXPECT_FALSE(defaults.boolValue("remindsWhenDrifting"));
    EXPECT_TRUE(waitUntil([&] { return !model->engine().focusModeDeclares; }));
    EXPECT_EQ(notified, 2);

    ShellActions* actions = shell->actions();
    ASSERT_NE(actions, nullptr);
    performCommand(*actions, std::get<ShellCommand>(parseCommandLine({"focus-filter", "on"})), filter);
    EXPECT_TRUE(defaults.boolValue("remindsWhenDrifting"));
    EXPECT_TRUE(model->engine().focusModeDeclares);
}

// A switch that did not reach the settings file is not told as done: the bus answers that it
// was not saved and why, a second launch prints it and fails, and so does the first launch.
// The switch stays as it was (its readers hear of no change), and asked again it is written
// again.
TEST_F(IntentsTests, ASwitchThatWasNotSavedIsToldSo) {
    launchWithShell();
    DriftFocusFilter* filter = shell->focusFilter();
    int notified = 0;
    QObject counting;  // ends the connection before `notified` goes
    QObject::connect(filter, &DriftFocusFilter::switchValueChanged, &counting, [&] { ++notified; });
    defaults.failure = "Read-only file system";
    const std::string notSaved = "Not saved: Quenlot can\u2019t write its settings file (Read-only file system).";

    const auto reply = setSwitch(true);
    ASSERT_EQ(reply.type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(reply.errorName(), intents::notSavedError);
    EXPECT_EQ(reply.errorMessage().toStdString(), notSaved);
    EXPECT_EQ(secondLaunch({"focus-filter", "on"}), std::tuple(1, std::string(), "quenlot: " + notSaved + "\n"));
    const auto firstLaunch = performCommand(*shell->actions(), std::get<ShellCommand>(parseCommandLine({"focus-filter", "on"})), filter);
    EXPECT_EQ(firstLaunch, (CommandAnswer{notSaved, true}));
    EXPECT_FALSE(filter->switchValue());
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(defaults.writesOf("remindsWhenDrifting"), 3);

    // Written at last, and then not again.
    defaults.failure.reset();
    EXPECT_EQ(secondLaunch({"focus-filter", "on"}), std::tuple(0, std::string(), std::string()));
    EXPECT_EQ(setSwitch(true).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(defaults.writesOf("remindsWhenDrifting"), 4);
    EXPECT_TRUE(filter->switchValue());
    EXPECT_EQ(notified, 1);
}

// The settings window's switch (its property, as the view writes it) is gone by for the session
// where the file does not take it, as the window's other settings are: the model hears of it,
// and the filter says why it was not saved until the file has it. Put back as the file holds
// it, nothing is lost. The commands still answer for the file: what it already holds is done,
// what it does not take leaves the switch as it was. A setting of the window that reaches the
// file takes the held switch with it.
TEST_F(IntentsTests, TheWindowsSwitchTheFileDoesNotTakeHoldsForTheSession) {
    quenlot::testing::FakeNotificationServer notifications(bus.connect());
    notifications.setInhibited(true);
    defaults.values.set("remindsWhenDrifting", false);
    launchWithShell();
    DriftFocusFilter* filter = shell->focusFilter();
    int notified = 0;
    QObject counting;  // ends the connection before `notified` goes
    QObject::connect(filter, &DriftFocusFilter::switchValueChanged, &counting, [&] { ++notified; });
    const auto notice = [&] { return filter->property("notSavedText").toString().toStdString(); };
    const auto stored = [&] { return defaults.values.value("remindsWhenDrifting"); };
    defaults.failure = "Read-only file system";
    const std::string notSaved = "Not saved: Quenlot can\u2019t write its settings file (Read-only file system).";

    ASSERT_TRUE(filter->setProperty("switchValue", true));
    EXPECT_TRUE(filter->switchValue());
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(notice(), notSaved);
    EXPECT_TRUE(waitUntil([&] { return model->engine().focusModeDeclares; }));
    EXPECT_EQ(stored(), platform::DefaultsValue(false));

    EXPECT_EQ(secondLaunch({"focus-filter", "on"}), std::tuple(1, std::string(), "quenlot: " + notSaved + "\n"));
    EXPECT_TRUE(filter->switchValue());
    EXPECT_EQ(notice(), notSaved);
    // "off" is what the file holds: done, written or not, and the session goes by it again.
    const int writes = defaults.writesOf("remindsWhenDrifting");
    EXPECT_EQ(secondLaunch({"focus-filter", "off"}), std::tuple(0, std::string(), std::string()));
    EXPECT_EQ(defaults.writesOf("remindsWhenDrifting"), writes);
    EXPECT_FALSE(filter->switchValue());
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(notice(), "");
    EXPECT_FALSE(model->engine().focusModeDeclares);

    // Put back by the window as the file holds it.
    filter->setProperty("switchValue", true);
    EXPECT_EQ(notice(), notSaved);
    filter->setProperty("switchValue", false);
    EXPECT_FALSE(filter->switchValue());
    EXPECT_EQ(notice(), "");
    EXPECT_EQ(notified, 4);

    // Saved with the next setting the file takes, and not before.
    filter->setProperty("switchValue", true);
    model->settings()->setHapticFeedback(false);
    EXPECT_EQ(notice(), notSaved);
    EXPECT_EQ(stored(), platform::DefaultsValue(false));
    defaults.failure.reset();
    model->settings()->setHapticFeedback(false);
    EXPECT_EQ(stored(), platform::DefaultsValue(true));
    EXPECT_EQ(notice(), "");
    EXPECT_TRUE(filter->switchValue());
    EXPECT_EQ(notified, 5);
    EXPECT_TRUE(model->engine().focusModeDeclares);
}

TEST(CommandLineTests, ArgumentsBecomeCommandsOrAReason) {
    using K = ShellCommand::Kind;
    struct Case {
        std::vector<std::string> arguments;
        std::optional<ShellCommand> command;
    };
    const Case cases[] = {
        {{}, ShellCommand{}},
        {{"start-focus"}, ShellCommand{K::startFocus, std::nullopt, std::nullopt, ""}},
        {{"start-focus", "45"}, ShellCommand{K::startFocus, 45, std::nullopt, ""}},
        {{"start-focus", "45min"}, std::nullopt},
        {{"start-focus", "4", "5"}, std::nullopt},
        {{"stop-focus"}, ShellCommand{K::stopFocus, std::nullopt, std::nullopt, ""}},
        {{"stop-focus", "now"}, std::nullopt},
        {{"park"}, ShellCommand{K::park, std::nullopt, std::nullopt, ""}},
        {{"park", "call", "mum"}, ShellCommand{K::park, std::nullopt, QStringLiteral("call mum"), ""}},
        {{"where-was-i"}, ShellCommand{K::whereWasI, std::nullopt, std::nullopt, ""}},
        {{"plan-my-day"}, ShellCommand{K::planMyDay, std::nullopt, std::nullopt, ""}},
        {{"open", "whatsNew"}, ShellCommand{K::openWindow, std::nullopt, std::nullopt, "whatsNew"}},
        {{"open", "Settings"}, std::nullopt},
        {{"--version"}, ShellCommand{K::version, std::nullopt, std::nullopt, ""}},
        {{"focus-filter", "on"}, ShellCommand{K::focusFilter, std::nullopt, std::nullopt, "", true}},
        {{"focus-filter", "off"}, ShellCommand{K::focusFilter, std::nullopt, std::nullopt, "", false}},
        {{"focus-filter"}, std::nullopt},
        {{"focus-filter", "yes"}, std::nullopt},
        {{"focus-filter", "on", "now"}, std::nullopt},
        {{"quenlot://history"}, ShellCommand{K::openURL, std::nullopt, std::nullopt, "", std::nullopt, "quenlot://history"}},
        {{"QUENLOT:settings"}, ShellCommand{K::openURL, std::nullopt, std::nullopt, "", std::nullopt, "QUENLOT:settings"}},
        {{"quenlot://history", "now"}, std::nullopt},
        {{"quenlot://nowhere"}, std::nullopt},
        {{"quenlot:"}, std::nullopt},
        {{"https://example.org"}, std::nullopt},
        {{"frobnicate"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.empty() ? std::string("(none)") : c.arguments.front());
        const auto parsed = parseCommandLine(c.arguments);
        if (c.command) {
            ASSERT_TRUE(std::holds_alternative<ShellCommand>(parsed)) << std::get<std::string>(parsed);
            EXPECT_EQ(std::get<ShellCommand>(parsed), *c.command);
        } else {
            EXPECT_TRUE(std::holds_alternative<std::string>(parsed));
        }
    }
}

} // namespace
} // namespace quenlot
