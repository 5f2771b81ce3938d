// The quenlot program on the headless desktop: one copy per session, a later launch handing
// its command to it, a clean end on Ctrl+C with the store in place, the tray menu driven as a
// tray host drives it, and a one-line refusal without a display.
#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>

namespace {

using platform::testing::waitUntil;


// Whether the running copy owns the bundle identifier's name on the session bus.
bool ownsBusName() {
    const auto reply = QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("com.quenlot.app"));
    return reply.isValid() && reply.value();
}

TEST(ProgramDesktopTests, ASecondLaunchHandsItsCommandToTheFirstAndCtrlCEndsTheFirstCleanly) {
    QProcess first;
    // Qt's platform plugins are unloaded before the leak check runs, so what they keep until exit
    // cannot be told from our own; this test checks the clean exit, the unit tests the leaks.
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    first.setProcessEnvironment(environment);
    first.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(20000));
    ASSERT_TRUE(waitUntil([&] { return ownsBusName(); })) << first.readAllStandardError().toStdString();

    // The second copy parks through the first, prints its answer and ends.
    QProcess second;
    second.start(QStringLiteral(QUENLOT_PROGRAM), {QStringLiteral("park"), QStringLiteral("call the bank")});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();
    EXPECT_EQ(second.readAllStandardOutput(), "Parked for later.\n");
    QProcess plain;
    plain.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(plain.waitForFinished(30000));
    EXPECT_EQ(plain.exitCode(), 0) << plain.readAllStandardError().toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();
    // This desktop has no tray: the menu is on the notch's island, and the log says so.
    const auto log = first.readAllStandardError();
    EXPECT_TRUE(log.contains("Pas de zone de notification")) << log.toStdString();
    EXPECT_FALSE(log.contains("Vue de l'encoche introuvable")) << log.toStdString();
    EXPECT_FALSE(log.contains("Session Wayland")) << "an X11 session is what it is made for";

    // The store stayed on disk, with the thought in it, and the name is free again.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    const auto store = std::filesystem::path(data) / "com.quenlot.app" / "Quenlot.store";
    EXPECT_TRUE(std::filesystem::exists(store));
    EXPECT_TRUE(waitUntil([&] { return !ownsBusName(); }));
}

// In a Wayland session only XWayland's windows can be seen: the log says so once, at start.
TEST(ProgramDesktopTests, InAWaylandSessionTheLogSaysOnlyXWaylandWindowsAreSeen) {
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    QByteArray log;
    const bool said = waitUntil([&] {
        program.waitForReadyRead(50);
        log += program.readAllStandardError();
        return log.contains("Session Wayland");
    });
    ::kill(static_cast<pid_t>(program.processId()), SIGINT);
    ASSERT_TRUE(program.waitForFinished(20000));
    log += program.readAllStandardError();
    EXPECT_TRUE(said) << log.toStdString();
    EXPECT_EQ(log.count("Session Wayland : seules les fenêtres XWayland sont suivies"), 1) << log.toStdString();
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return !ownsBusName(); }));
}

// busctl's JSON answer to a call on the session bus; none when the call failed, an undefined
// value for a call that answers nothing.
std::optional<QJsonValue> busctlCall(const QStringList& arguments) {
    QProcess call;
    call.start(QStringLiteral("busctl"), QStringList{QStringLiteral("--user"), QStringLiteral("--json=short")} + arguments);
    if (!call.waitForFinished(20000) || call.exitStatus() != QProcess::NormalExit || call.exitCode() != 0) {
        return std::nullopt;
    }
    return QJsonDocument::fromJson(call.readAllStandardOutput()).object().value(QStringLiteral("data"));
}

QJsonValue busctl(const QStringList& arguments) { return busctlCall(arguments).value_or(QJsonValue()); }

// The menu items of a DBusMenu layout, depth first: label to item id.
void collectItems(const QJsonValue& node, std::map<QString, int>& items) {
    if (!node.isArray()) {
        if (node.isObject()) collectItems(node.toObject().value(QStringLiteral("data")), items);
        return;
    }
    const auto array = node.toArray();
    // An item is (id, properties, children).
    if (array.size() == 3 && array[0].isDouble() && array[1].isObject() && array[2].isArray()) {
        const auto label = array[1].toObject().value(QStringLiteral("label")).toObject().value(QStringLiteral("data"));
        if (label.isString()) items[label.toString()] = array[0].toInt();
        for (const auto& child : array[2].toArray()) collectItems(child, items);
        return;
    }
    for (const auto& element : array) collectItems(element, items);
}

TEST(ProgramDesktopTests, TheTrayMenuPausesTheModelAndQuitsOverDBusMenu) {
    // A tray watcher with a host that draws nothing: enough for the item to register.
    QProcess watcher;
    watcher.start(QStringLiteral("status-notifier-watcher"), {});
    ASSERT_TRUE(watcher.waitForStarted(20000));
    auto bus = QDBusConnection::sessionBus();
    const QString host = QStringLiteral("org.kde.StatusNotifierHost-quenlot-test");
    ASSERT_TRUE(bus.registerService(host));
    const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
    ASSERT_TRUE(waitUntil([&] { return bus.interface()->isServiceRegistered(watcherName).value(); }));
    // The watcher takes its name a moment before its object answers: ask until it does.
    QDBusMessage registered;
    ASSERT_TRUE(waitUntil([&] {
        registered = bus.call(QDBusMessage::createMethodCall(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                                             watcherName, QStringLiteral("RegisterStatusNotifierHost"))
                              << host);
        return registered.type() == QDBusMessage::ReplyMessage;
    })) << registered.errorMessage().toStdString();

    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(program.waitForStarted(20000));
    QString item;
    ASSERT_TRUE(waitUntil([&] {
        const auto items = busctl({QStringLiteral("get-property"), watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                   watcherName, QStringLiteral("RegisteredStatusNotifierItems")});
        if (!items.isArray() || items.toArray().isEmpty()) return false;
        item = items.toArray().first().toString();
        return true;
    })) << program.readAllStandardError().toStdString();
    // The item is named by its bus name, or by its bus name and object path.
    const QString service = item.section(QLatin1Char('/'), 0, 0);

    const auto menuCall = [&](const QStringList& arguments) {
        return busctlCall(QStringList{QStringLiteral("call"), service, QStringLiteral("/MenuBar"),
                                  QStringLiteral("com.canonical.dbusmenu")} +
                      arguments);
    };
    const auto layout = [&] {
        std::map<QString, int> items;
        collectItems(menuCall({QStringLiteral("GetLayout"), QStringLiteral("iias"), QStringLiteral("--"),
                               QStringLiteral("0"), QStringLiteral("-1"), QStringLiteral("0")})
                         .value_or(QJsonValue()),
                     items);
        return items;
    };
    // As a tray host does: it keeps the layout it read, says when the user opens the menu, and
    // then sends the click on the item it showed.
    const auto openMenu = [&] {
        return menuCall({QStringLiteral("AboutToShow"), QStringLiteral("i"), QStringLiteral("0")}).has_value();
    };
    const auto click = [&](int id) {
        return menuCall({QStringLiteral("Event"), QStringLiteral("isvu"), QString::number(id), QStringLiteral("clicked"),
                         QStringLiteral("s"), QString(), QStringLiteral("0")})
            .has_value();
    };
    std::map<QString, int> items;
    ASSERT_TRUE(waitUntil([&] { return (items = layout()).contains(QStringLiteral("Pause for 1 Hour")); }))
        << program.readAllStandardError().toStdString();
    EXPECT_TRUE(items.contains(QStringLiteral("Quit Quenlot")));
    EXPECT_TRUE(items.contains(QStringLiteral("Version " QUENLOT_VERSION)));
    EXPECT_TRUE(items.contains(QStringLiteral("Where Was I?")));
    EXPECT_FALSE(items.contains(QStringLiteral("Resume Now")));

    // Paused, the menu offers to resume, with the time the pause ends.
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(click(items.at(QStringLiteral("Pause for 1 Hour"))));
    EXPECT_TRUE(waitUntil([&] { return (items = layout()).contains(QStringLiteral("Resume Now")); }))
        << program.readAllStandardError().toStdString();
    EXPECT_FALSE(items.contains(QStringLiteral("Pause for 1 Hour")));
    EXPECT_TRUE(std::any_of(items.begin(), items.end(),
                            [](const auto& entry) { return entry.first.startsWith(QStringLiteral("Paused until ")); }));

    ASSERT_TRUE(items.contains(QStringLiteral("Quit Quenlot")));
    ASSERT_TRUE(openMenu());
    ASSERT_TRUE(click(items.at(QStringLiteral("Quit Quenlot"))));
    ASSERT_TRUE(program.waitForFinished(20000)) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0) << program.readAllStandardError().toStdString();

    watcher.terminate();
    watcher.waitForFinished(20000);
}

TEST(ProgramDesktopTests, WithoutADisplayItSaysSoInOneLine) {
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
    const auto message = program.readAllStandardError();
    EXPECT_EQ(message, "quenlot: no X display: DISPLAY is not set\n");
}

} // namespace
