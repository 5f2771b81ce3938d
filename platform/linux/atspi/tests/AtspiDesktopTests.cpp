// The AT-SPI pieces against the headless desktop's real accessibility bus and a real GTK editor.
#include "platform/linux/Atspi.h"

#include "AccessibilityBus.h"
#include "Processes.h"
#include "Tree.h"

#include "platform/testing/PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QSignalSpy>

#include <unistd.h>

#include <gtest/gtest.h>

namespace platform::atspi {
namespace {

using platform::testing::waitUntil;

// The name of the accessible window of a process, once it has registered.
std::optional<std::string> accessibleWindowName(AccessibilityBus& bus, std::int32_t pid) {
    const Budget budget(bus.clock(), 2.0);
    for (const auto& application : bus.applicationsOf(pid, budget)) {
        for (const auto& frame : framesOf(bus, application, budget)) {
            if (!frame.name.empty()) return frame.name;
        }
    }
    return std::nullopt;
}

void setDocumentsExposed(bool on) {
    auto message =
        QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                       QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    message.setArguments(
        {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(on))});
    QDBusConnection::sessionBus().call(message, QDBus::Block, 5000);
}

struct AtspiDesktop : ::testing::Test {
    SystemClock clock;
    std::shared_ptr<AccessibilityBus> bus = sessionAccessibilityBus(clock);
};

TEST_F(AtspiDesktop, TrustedWhenTheDisplayAndTheBusAnswerAndTheDesktopSwitchIsWatched) {
    std::vector<std::vector<std::string>> started;
    DesktopAccessibilityTrust::Hooks hooks;
    hooks.find = [](const std::string& program) { return std::optional<std::string>("/usr/bin/" + program); };
    hooks.start = [&](const std::string& program, const std::vector<std::string>& arguments) {
        auto command = arguments;
        command.insert(command.begin(), program);
        started.push_back(command);
        return true;
    };
    DesktopAccessibilityTrust trust(bus, hooks);
    EXPECT_TRUE(trust.isTrusted());
    EXPECT_TRUE(trust.promptForTrust());
    EXPECT_TRUE(started.empty()) << "no guidance is opened when nothing is missing";

    const auto before = trust.documentsExposed();
    ASSERT_TRUE(before.has_value());
    QSignalSpy changed(&trust, &AccessibilityTrust::accessibilityChanged);
    setDocumentsExposed(!*before);
    EXPECT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_EQ(trust.documentsExposed(), !*before);
    setDocumentsExposed(*before);

    trust.openSettings();
    EXPECT_EQ(started, (std::vector<std::vector<std::string>>{{"/usr/bin/gnome-control-center", "universal-access"}}));
}

// The session bus came back as another daemon: the switch is read there, the launcher is
// watched there, and the lost connection's switch is no longer heard.
TEST_F(AtspiDesktop, TheSwitchAndTheLauncherAreFollowedOnTheSessionBusThatCameBack) {
    // A private bus starts no service on demand: the desktop's launcher would answer on it.
    platform::testing::PrivateBus privateBus;
    {
        DesktopAccessibilityTrust trust(bus);
        const auto before = trust.documentsExposed();
        ASSERT_TRUE(before.has_value());
        QSignalSpy changed(&trust, &AccessibilityTrust::accessibilityChanged);

        trust.followSessionBus(privateBus.connect());
        EXPECT_EQ(changed.count(), 1);
        EXPECT_EQ(trust.documentsExposed(), std::nullopt) << "no launcher on the new bus";

        // The old bus's switch flips: not heard once a later call on that bus is answered.
        setDocumentsExposed(!*before);
        QCoreApplication::processEvents();
        EXPECT_EQ(changed.count(), 1);
        setDocumentsExposed(*before);

        auto launcher = privateBus.connect();
        ASSERT_TRUE(launcher.registerService(QStringLiteral("org.a11y.Bus")));
        EXPECT_TRUE(waitUntil([&] { return changed.count() == 2; }));
    }
}

// Windows need no grant on X11: without the accessibility bus they are still read, and only
// what comes over the bus (documents, pages, tabs) is missing, quietly.
TEST_F(AtspiDesktop, WithoutTheAccessibilityBusWindowsAreStillTrustedAndPagesAreMissingQuietly) {
    const QByteArray saved = qgetenv("AT_SPI_BUS_ADDRESS");
    qputenv("AT_SPI_BUS_ADDRESS", "unix:path=/nonexistent/quenlot-no-bus");
    struct Restore {
        QByteArray value;
        ~Restore() {
            if (value.isEmpty()) qunsetenv("AT_SPI_BUS_ADDRESS");
            else qputenv("AT_SPI_BUS_ADDRESS", value);
        }
    } restore{saved};
    const auto unreachable = sessionAccessibilityBus(clock);
    DesktopAccessibilityTrust trust(unreachable);
    EXPECT_TRUE(trust.isTrusted());

    auto sink = std::make_shared<RecordingLogSink>();
    AtspiBrowserTabs tabs(unreachable, Logger("test", "Browsers", LogConfiguration{LogLevel::debug, false, sink}));
    EXPECT_EQ(tabs.frontTab("firefox-esr").status, TabReading::Status::failed);
    EXPECT_TRUE(tabs.frontWindowTabs("firefox-esr").urls.empty());
    EXPECT_EQ(makeDocumentSource(unreachable)(0, static_cast<std::int32_t>(::getpid()), std::string("Untitled")),
              std::nullopt);
}

// A page chooses its own title: a browser whose title is the path of an existing file does not
// show that file, while any other program titled so does.
TEST_F(AtspiDesktop, ABrowsersTitleIsNeverTakenForAFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = QDir(folder.path()).filePath(QStringLiteral("secret.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    const auto browser = QDir(folder.path()).filePath(QStringLiteral("firefox-esr"));
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), browser));
    testing::Programs programs;
    auto* page = programs.start(browser, {QStringLiteral("600")});
    auto* other = programs.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(page && other);

    const auto source = makeDocumentSource(bus);
    const auto title = path.toStdString() + " - Mozilla Firefox";
    EXPECT_EQ(source(0, static_cast<std::int32_t>(page->processId()), title), std::nullopt);
    EXPECT_EQ(source(0, static_cast<std::int32_t>(other->processId()), title),
              "file://" + path.toStdString());
}

TEST_F(AtspiDesktop, WithoutADisplayNothingIsTrustedAndGuidanceIsOffered) {
    std::vector<std::string> started;
    DesktopAccessibilityTrust::Hooks hooks;
    hooks.displayAnswers = [] { return false; };
    hooks.find = [](const std::string& program) -> std::optional<std::string> {
        if (program == "gnome-control-center") return std::nullopt;
        return "/usr/bin/" + program;
    };
    hooks.start = [&](const std::string& program, const std::vector<std::string>&) {
        started.push_back(program);
        return true;
    };
    DesktopAccessibilityTrust trust(bus, hooks);
    EXPECT_FALSE(trust.isTrusted());
    EXPECT_FALSE(trust.promptForTrust());
    EXPECT_EQ(started, (std::vector<std::string>{"/usr/bin/systemsettings"}));
}

TEST_F(AtspiDesktop, AnEditorWithTheFullPathInItsTitleGivesThatFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = QDir(folder.path()).filePath(QStringLiteral("draft notes.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("hello\n");
    }
    testing::Programs programs;
    auto* editor = programs.start(QStringLiteral("mousepad"), {path});
    if (!editor) GTEST_SKIP() << "mousepad is not installed";
    const auto pid = static_cast<std::int32_t>(editor->processId());

    std::optional<std::string> title;
    ASSERT_TRUE(waitUntil(
        [&] {
            title = accessibleWindowName(*bus, pid);
            return title && title->find("draft notes.txt") != std::string::npos;
        },
        60000))
        << "mousepad never showed its window on the accessibility bus";

    const auto source = makeDocumentSource(bus);
    const auto expected = "file://" + QString(path).replace(' ', "%20").toStdString();
    EXPECT_EQ(source(0, pid, title), expected);
    EXPECT_EQ(source(0, pid, std::string("Untitled 1 - Mousepad")), std::nullopt);
}

// The applications are kept between questions: an editor that joins after the list was kept, and
// after its process was looked for in vain, is still found; once it quits it leaves the list.
TEST_F(AtspiDesktop, AnApplicationThatJoinsAfterTheListWasKeptIsFoundAndLeavesWhenItQuits) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = QDir(folder.path()).filePath(QStringLiteral("late.txt"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(bus->reachable(Budget(clock, 2.0)));
    bus->applications(Budget(clock, 2.0));

    testing::Programs programs;
    auto* editor = programs.start(QStringLiteral("mousepad"), {path});
    if (!editor) GTEST_SKIP() << "mousepad is not installed";
    const auto pid = static_cast<std::int32_t>(editor->processId());
    // Most likely before it has joined: a miss that must not outlast its joining.
    bus->applicationsOf(pid, Budget(clock, 2.0));

    std::optional<std::string> title;
    ASSERT_TRUE(waitUntil(
        [&] {
            title = accessibleWindowName(*bus, pid);
            return title && title->find("late.txt") != std::string::npos;
        },
        60000))
        << "the editor that joined later was never found";
    const auto expected = "file://" + path.toStdString();
    EXPECT_EQ(makeDocumentSource(bus)(0, pid, title), expected);

    const auto joined = bus->applicationsOf(pid, Budget(clock, 2.0));
    ASSERT_EQ(joined.size(), 1U);
    const auto listed = [&] {
        const auto apps = bus->applications(Budget(clock, 2.0));
        return std::find(apps.begin(), apps.end(), joined.front()) != apps.end();
    };
    EXPECT_TRUE(listed());
    editor->terminate();
    ASSERT_TRUE(editor->waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return !listed(); }, 20000)) << "the editor stayed listed after it quit";
    EXPECT_TRUE(bus->applicationsOf(pid, Budget(clock, 2.0)).empty());
}

} // namespace
} // namespace platform::atspi
