// Against a real X server and window manager (the headless desktop): two windows of our test
// program are captured at known frames, moved away, restored, and their frames read back; the
// program is started from its desktop entry, and brought forward when it runs.
#include "sensing/WorkspaceRestorer.h"

#include "DesktopWindows.h"
#include "TaskAnswers.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include "platform/fake/FakeDesktop.h"
#include "platform/linux/X11Desktop.h"
#include "platform/testing/Wait.h"

#include <QDir>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

namespace quenlot {
namespace {

namespace fs = std::filesystem;
using platform::testing::waitUntil;

constexpr auto testWindowId = "org.quenlot.TestWindow";
// A second program, that opens the files it is handed.
constexpr auto openerId = "org.quenlot.TestOpener";
// A script that starts another program (an xterm) as its child, as launcher scripts do.
constexpr auto scriptId = "org.quenlot.TestScript";

using testing::into;

// A program started and ended by the test: by default a window of our test program.
class TestWindow {
public:
    explicit TestWindow(const QString& title)
        : TestWindow(QStringLiteral(QUENLOT_TEST_WINDOW),
                     {QStringLiteral("--title"), title, QStringLiteral("--gtk-app-id"),
                      QString::fromLatin1(testWindowId)}) {}
    TestWindow(const QString& program, const QStringList& arguments) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        process_.waitForStarted(20000);
    }
    ~TestWindow() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;
    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }

private:
    QProcess process_;
};

class WorkspaceRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(dataHome, nullptr) << "run under scripts/headless-desktop";
        const fs::path folder = fs::path(dataHome) / "applications";
        fs::create_directories(folder);
        std::ofstream(folder / (std::string(testWindowId) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Quenlot Test Window\nExec=" QUENLOT_TEST_WINDOW
               " --title Launched --gtk-app-id "
            << testWindowId << "\n";
        std::ofstream(folder / (std::string(openerId) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Quenlot Test Opener\nMimeType=text/plain;\nExec=" QUENLOT_TEST_WINDOW
               " --gtk-app-id "
            << openerId << " --title %f\n";
        // A launcher script that starts its program as a child and waits for it; the child's pid
        // is written beside the script.
        const fs::path script = fs::path(dataHome) / "start-child.sh";
        std::ofstream(script) << "#!/bin/sh\nxterm -T 'Started by a script' -e sleep 600 &\necho $! > '" << script.string()
                              << ".pid'\nwait\n";
        fs::permissions(script, fs::perms::owner_all);
        std::ofstream(folder / (std::string(scriptId) + ".desktop"))
            << "[Desktop Entry]\nType=Application\nName=Quenlot Test Script\nExec=" << script.string() << "\n";
    }

    void SetUp() override {
        connection_ = platform::x11::openDisplay(logger_);
        ASSERT_TRUE(connection_) << "no X display";
        windowSystem_ = platform::x11::makeWindowSystem(connection_);
        workspace_ = platform::x11::makeWorkspace(connection_,
                                                  std::make_unique<platform::DesktopLauncher>(scheduler_, logger_));
        // Its applications are named once the desktop's entries are read.
        QObject::connect(workspace_.get(), &platform::Workspace::applicationsChanged, workspace_.get(),
                         [this] { entriesRead_ = true; });
        ASSERT_TRUE(waitUntil([&] { return entriesRead_; }));
        screens_ = platform::x11::makeScreens(connection_);
        ax_ = std::make_unique<AccessibilityClient>(*windowSystem_, scheduler_, platform::SerialWorker::Mode::thread,
                                                    logger_);
        browsers_ =
            std::make_unique<BrowserTabsReader>(tabs_, scheduler_, platform::SerialWorker::Mode::thread, logger_);
    }

    WorkspaceRestorer::Services services() { return {*workspace_, *screens_, scheduler_, logger_}; }

    // The window's frame as the window system reads it, once it has one.
    std::optional<platform::Rect> frameOf(platform::WindowHandle window) const {
        const auto position = windowSystem_->position(window);
        const auto size = windowSystem_->size(window);
        if (!position || !size) return std::nullopt;
        return platform::Rect{position->x, position->y, size->width, size->height};
    }
    platform::WindowHandle windowOf(const TestWindow& program) const {
        EXPECT_TRUE(waitUntil([&] { return !windowSystem_->windows(program.pid()).empty(); }));
        const auto list = windowSystem_->windows(program.pid());
        return list.empty() ? 0 : list.front();
    }
    // Asks for the frame and waits until the manager has applied it; the frame it settled on.
    std::optional<platform::Rect> moveTo(platform::WindowHandle window, platform::Rect frame) const {
        windowSystem_->setSize(window, frame.size());
        windowSystem_->setPosition(window, frame.origin());
        waitUntil([&] { return frameOf(window) == frame; }, 5000);
        return frameOf(window);
    }

    // The processes of a program, in the desktop's order.
    std::vector<std::int32_t> processesOf(const std::string& bundleID) const {
        std::vector<std::int32_t> pids;
        for (const auto& app : workspace_->runningApplications()) {
            if (app.bundleID == bundleID) pids.push_back(app.pid);
        }
        return pids;
    }
    static platform::WindowHandle activeWindow() { return testing::activeWindow(); }
    static bool settleManager(platform::WindowHandle window) { return testing::settleManager(window); }
    std::int32_t frontmostPid() const {
        const auto app = workspace_->frontmostApplication();
        return app ? app->pid : 0;
    }

    platform::Logger logger_{"com.quenlot.app", "Restore",
                             platform::LogConfiguration{platform::LogLevel::error, false,
                                                        platform::standardErrorLogSink()}};
    platform::SystemClock clock_;
    platform::QtScheduler scheduler_{clock_};
    platform::fake::FakeBrowserTabs tabs_;  // no browser runs here
    std::shared_ptr<platform::x11::Connection> connection_;
    std::unique_ptr<platform::x11::X11WindowSystem> windowSystem_;
    std::unique_ptr<platform::Workspace> workspace_;
    bool entriesRead_ = false;
    std::unique_ptr<platform::Screens> screens_;
    std::unique_ptr<AccessibilityClient> ax_;
    std::unique_ptr<BrowserTabsReader> browsers_;
};

TEST_F(WorkspaceRoundTrip, CapturedWindowsGoBackToTheirFrames) {
    TestWindow one(QStringLiteral("Round trip one"));
    TestWindow two(QStringLiteral("Round trip two"));
    const auto first = windowOf(one);
    const auto second = windowOf(two);
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    // A third window asks to stay off the taskbar: not one the user would have back.
    TestWindow aside(QStringLiteral("Round trip aside"));
    const auto asideWindow = windowOf(aside);
    QProcess::execute(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"),
                                                 QString::number(asideWindow), QStringLiteral("-b"),
                                                 QStringLiteral("add,skip_taskbar")});
    ASSERT_TRUE(waitUntil([&] { return windowSystem_->windows(aside.pid()).empty(); }));

    const auto firstFrame = moveTo(first, {120, 140, 420, 260});
    const auto secondFrame = moveTo(second, {640, 180, 360, 300});
    ASSERT_TRUE(firstFrame && secondFrame);

    std::optional<WorkspaceSnapshot> captured;
    platform::detach(into(WorkspaceRestorer::capture(services(), clock_.now(), *ax_, *browsers_, true, {}), captured));
    ASSERT_TRUE(waitUntil([&] { return captured.has_value(); }));
    WorkspaceSnapshot ours{captured->takenAt, {}, {}};
    for (const auto& window : captured->windows) {
        if (window.bundleID == testWindowId) ours.windows.push_back(window);
    }
    ASSERT_EQ(ours.windows.size(), 2u);
    for (const auto& window : ours.windows) {
        const auto& expected = window.title == "Round trip one" ? *firstFrame : *secondFrame;
        EXPECT_EQ((platform::Rect{window.frame.x, window.frame.y, window.frame.width, window.frame.height}), expected)
            << window.title.value_or("?");
        EXPECT_TRUE(window.screenName.has_value());
    }

    ASSERT_TRUE(moveTo(first, {20, 30, 200, 150}));
    ASSERT_TRUE(moveTo(second, {260, 300, 220, 170}));
    ASSERT_NE(frameOf(first), firstFrame);

    std::optional<RestoreReport> report;
    platform::detach(into(WorkspaceRestorer::restore(services(), ours, clock_.now(), *ax_, *browsers_, true), report));
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_EQ(report->placed, 2);
    EXPECT_EQ(report->failures, std::vector<std::string>{});
    EXPECT_TRUE(waitUntil([&] { return frameOf(first) == firstFrame && frameOf(second) == secondFrame; }))
        << "first at " << frameOf(first)->x << "," << frameOf(first)->y << " " << frameOf(first)->width << "x"
        << frameOf(first)->height;
}

// The user's window is in front before the quiet launch: a window new since then would count as
// the launch's own for a while and be sent back.
TEST_F(WorkspaceRoundTrip, AStoppedProgramStartsFromItsEntryAndARunningOneComesForwardInstead) {
    ASSERT_TRUE(processesOf(testWindowId).empty());
    TestWindow other(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("In front"), QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return frontmostPid() == other.pid(); }));

    std::optional<bool> started;
    platform::detach(into(WorkspaceRestorer::launch(services(), testWindowId, false), started));
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    ASSERT_TRUE(waitUntil([&] { return processesOf(testWindowId).size() == 1; }));
    const auto launched = processesOf(testWindowId).front();
    // Started by the desktop entry, not by the test: ended here.
    struct End {
        std::int32_t pid;
        ~End() { ::kill(pid, SIGTERM); }
    } end{launched};
    EXPECT_TRUE(waitUntil([&] { return frontmostPid() == other.pid(); })) << "the quiet launch kept the front";

    std::optional<bool> forward;
    platform::detach(into(WorkspaceRestorer::launch(services(), testWindowId, true), forward));
    ASSERT_TRUE(waitUntil([&] { return forward.has_value(); }));
    EXPECT_TRUE(*forward);
    EXPECT_TRUE(waitUntil([&] { return frontmostPid() == launched; }));
    EXPECT_EQ(processesOf(testWindowId), std::vector<std::int32_t>{launched});
}

// While a quiet launch is watched, the launched program's window is sent back once, but a window
// the user opens meanwhile is the user's own: it stays in front.
TEST_F(WorkspaceRoundTrip, AWindowTheUserOpensWhileAQuietLaunchIsWatchedStaysInFront) {
    // An earlier test's launched program may still be ending.
    ASSERT_TRUE(waitUntil([&] { return processesOf(testWindowId).empty(); }));
    TestWindow front(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("In front"), QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return frontmostPid() == front.pid(); }));
    const auto frontWindow = activeWindow();

    std::optional<bool> started;
    platform::detach(into(WorkspaceRestorer::launch(services(), testWindowId, false), started));
    ASSERT_TRUE(waitUntil([&] { return processesOf(testWindowId).size() == 1; }));
    struct End {
        std::int32_t pid;
        ~End() { ::kill(pid, SIGTERM); }
    } end{processesOf(testWindowId).front()};
    ASSERT_TRUE(waitUntil([&] { return started.has_value() && !windowSystem_->windows(end.pid).empty(); }));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == frontWindow; })) << "the launched window kept the front";

    TestWindow opened(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Opened meanwhile"),
                                                QStringLiteral("-e"), QStringLiteral("sleep"), QStringLiteral("600")});
    const auto openedWindow = windowOf(opened);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == openedWindow; }));
    ASSERT_TRUE(settleManager(openedWindow));
    EXPECT_EQ(activeWindow(), openedWindow) << "the user's new window was sent back";
}

// Two windows of one program: going back to the first brings exactly that one to the front, not
// the one of the program that was active last.
TEST_F(WorkspaceRoundTrip, GoingBackToOneOfTwoWindowsOfAProgramActivatesThatWindow) {
    TestWindow one(QStringLiteral("Window one"));
    TestWindow two(QStringLiteral("Window two"));
    const auto first = windowOf(one);
    const auto second = windowOf(two);
    ASSERT_TRUE(first && second);
    TestWindow other(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Elsewhere"), QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return frontmostPid() == other.pid(); }));
    const auto elsewhere = activeWindow();
    for (const auto window : {second, first, second}) {
        windowSystem_->raise(window);
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
    }
    windowSystem_->raise(elsewhere);
    ASSERT_TRUE(waitUntil([&] { return activeWindow() == elsewhere; }));

    ContextInfo context;
    context.bundleID = testWindowId;
    context.appName = "Quenlot Test Window";
    context.pid = one.pid();
    context.windowTitle = "Window one";
    bool done = false;
    platform::detach(into(WorkspaceRestorer::goBack(services(), context, *ax_, *browsers_, true), done));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == first; }));
    ASSERT_TRUE(settleManager(elsewhere));
    EXPECT_EQ(activeWindow(), first) << "window two came forward over the one gone back to";
}

// A restore that starts a program and reopens a file with another leaves the window the user has
// in front where it is.
TEST_F(WorkspaceRoundTrip, ARestoreThatLaunchesAndReopensLeavesTheFrontWindowInFront) {
    ASSERT_TRUE(processesOf(testWindowId).empty());
    ASSERT_TRUE(processesOf(openerId).empty());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const auto path = QDir(folder.path()).filePath(QStringLiteral("notes.txt")).toStdString();
    std::ofstream(path) << "notes\n";

    TestWindow front(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("In front"), QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return frontmostPid() == front.pid(); }));
    const auto frontWindow = activeWindow();

    WorkspaceSnapshot snapshot{clock_.now(), {}, {}};
    snapshot.windows.push_back({testWindowId, "Quenlot Test Window", "Launched", std::nullopt, {40, 60, 320, 200}, {}});
    snapshot.windows.push_back(
        {openerId, "Quenlot Test Opener", path, Url::fileUrl(path), {400, 60, 320, 200}, {}});
    std::optional<RestoreReport> report;
    platform::detach(into(WorkspaceRestorer::restore(services(), snapshot, clock_.now(), *ax_, *browsers_, true), report));
    ASSERT_TRUE(waitUntil([&] { return processesOf(testWindowId).size() == 1 && processesOf(openerId).size() == 1; }));
    struct End {
        std::vector<std::int32_t> pids;
        ~End() {
            for (const auto pid : pids) ::kill(pid, SIGTERM);
        }
    } end{{processesOf(testWindowId).front(), processesOf(openerId).front()}};
    ASSERT_TRUE(waitUntil([&] { return report.has_value(); }));
    EXPECT_EQ(report->reopened, 1);
    EXPECT_EQ(report->placed, 2);

    EXPECT_TRUE(waitUntil([&] { return activeWindow() == frontWindow; }));
    ASSERT_TRUE(settleManager(frontWindow));
    EXPECT_EQ(activeWindow(), frontWindow);
    EXPECT_EQ(frontmostPid(), front.pid());
}

// A quiet launch of a script that starts the program as its child: the child's window, which no
// entry of the launched id names, is the launch's own and is sent back.
TEST_F(WorkspaceRoundTrip, AQuietLaunchSendsBackTheWindowOfAChildOfTheStartedProcess) {
    const fs::path pidFile = fs::path(std::getenv("XDG_DATA_HOME")) / "start-child.sh.pid";
    fs::remove(pidFile);
    TestWindow front(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("In front"), QStringLiteral("-e"),
                                               QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(waitUntil([&] { return frontmostPid() == front.pid(); }));
    const auto frontWindow = activeWindow();
    std::vector<int> activated;
    // The workspace outlives the test's body and hears the windows closing after it: the
    // connection ends before `activated` goes.
    QObject listening;
    QObject::connect(workspace_.get(), &platform::Workspace::applicationActivated, &listening,
                     [&](int pid) { activated.push_back(pid); });

    std::optional<bool> started;
    platform::detach(into(WorkspaceRestorer::launch(services(), scriptId, false), started));
    std::int32_t child = 0;
    ASSERT_TRUE(waitUntil([&] { return (std::ifstream(pidFile) >> child) && child > 0; }));
    struct End {
        std::int32_t pid;
        const platform::x11::X11WindowSystem& windows;
        ~End() {
            ::kill(pid, SIGTERM);
            waitUntil([&] { return windows.windows(pid).empty(); });
        }
    } end{child, *windowSystem_};
    ASSERT_TRUE(waitUntil([&] { return started.has_value(); }));
    EXPECT_TRUE(*started);
    // The child's window took the front, as a new window does, and was sent back.
    ASSERT_TRUE(waitUntil([&] { return std::find(activated.begin(), activated.end(), child) != activated.end(); }))
        << "the child's window never had the front";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == frontWindow; })) << "the child's window kept the front";
    ASSERT_TRUE(settleManager(frontWindow));
    EXPECT_EQ(activeWindow(), frontWindow);
}

} // namespace
} // namespace quenlot
