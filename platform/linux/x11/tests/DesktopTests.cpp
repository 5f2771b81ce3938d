// The X11 backend against a real X server and window manager (the headless desktop): xterm
// windows and our own Qt test window, driven with xdotool and xrandr.
#include "Connection.h"

#include "platform/linux/X11Desktop.h"
#include "platform/testing/Wait.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <mutex>
#include <utility>

using platform::Point;
using platform::Size;
using platform::WindowHandle;
using platform::testing::waitUntil;

namespace {

namespace fs = std::filesystem;

constexpr auto testWindowId = "org.quenlot.TestWindow";
constexpr auto execMatchedId = "org.quenlot.ExecMatched";

// A program started by one test and stopped, by its own process, when the test ends.
class Program {
public:
    Program(const QString& program, const QStringList& arguments) {
        process_.setProgram(program);
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        process_.waitForStarted(20000);
    }
    ~Program() { stop(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    std::int32_t pid() const { return static_cast<std::int32_t>(process_.processId()); }
    bool hasOutput() { return process_.bytesAvailable() > 0 || process_.waitForReadyRead(0); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    void send(const QString& line) {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(5000);
    }

private:
    QProcess process_;
};

// Runs a helper to its end and gives its output.
QString run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(20000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Writes the root window's _NET_ACTIVE_WINDOW, as only the manager should.
void setActiveWindowProperty(WindowHandle window) {
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    const char name[] = "_NET_ACTIVE_WINDOW";
    auto* atom = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
    const auto root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    const auto value = static_cast<xcb_window_t>(window);
    if (atom) xcb_change_property(c, XCB_PROP_MODE_REPLACE, root, atom->atom, XCB_ATOM_WINDOW, 32, 1, &value);
    std::free(atom);
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));  // done when answered
    xcb_disconnect(c);
}

template <class T>
bool contains(const std::vector<T>& values, const T& value) {
    return std::find(values.begin(), values.end(), value) != values.end();
}

class X11Desktop : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Our own entries in the session's throw-away data folder. GIO takes only entries whose
        // program exists; the test window is named by the second only through its executable.
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        ASSERT_NE(dataHome, nullptr) << "run under scripts/headless-desktop";
        const fs::path folder = fs::path(dataHome) / "applications";
        fs::create_directories(folder);
        std::ofstream(folder / "org.quenlot.TestWindow.desktop")
            << "[Desktop Entry]\nType=Application\nName=Quenlot Test Window\nName[fr]=Fenêtre de test\n"
               "Icon=quenlot-test\nExec=true\n";
        std::ofstream(folder / "org.quenlot.ExecMatched.desktop")
            << "[Desktop Entry]\nType=Application\nName=Quenlot Exec Matched\nExec=" QUENLOT_TEST_WINDOW " --title %u\n";
    }

    void SetUp() override {
        connection_ = platform::x11::openDisplay(logger_);
        ASSERT_TRUE(connection_) << "no X display";
        windows_ = platform::x11::makeWindowSystem(connection_);
        workspace_ = platform::x11::makeWorkspace(connection_);
        screens_ = platform::x11::makeScreens(connection_);
        // The entries are read on a worker: known once its first look has landed.
        ASSERT_TRUE(waitUntil([&] { return workspace_->hasApplication(testWindowId); })) << "the entries were not read";
    }

    Program& xterm(const QString& title) {
        return start(QStringLiteral("xterm"), {QStringLiteral("-T"), title, QStringLiteral("-e"), QStringLiteral("sleep"),
                                               QStringLiteral("600")});
    }
    Program& testWindow(const QString& title, const QString& gtkApplicationId = {}) {
        QStringList arguments{QStringLiteral("--title"), title};
        if (!gtkApplicationId.isEmpty()) arguments << QStringLiteral("--gtk-app-id") << gtkApplicationId;
        return start(QStringLiteral(QUENLOT_TEST_WINDOW), arguments);
    }
    Program& start(const QString& program, const QStringList& arguments) {
        programs_.push_back(std::make_unique<Program>(program, arguments));
        return *programs_.back();
    }

    // The program's window, once the manager lists it.
    WindowHandle windowOf(const Program& program) {
        EXPECT_TRUE(waitUntil([&] { return !windows_->windows(program.pid()).empty(); }))
            << "no window for pid " << program.pid() << "; known " << known() << "; the manager lists "
            << run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST")}).toStdString()
            << "; its windows "
            << run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--pid"), QString::number(program.pid())})
                   .toStdString();
        const auto list = windows_->windows(program.pid());
        return list.empty() ? 0 : list.front();
    }
    // The windows the connection knows, with their processes, and the active one.
    std::string known() const {
        const auto state = connection_->state();
        std::string text;
        for (const auto& client : state.clients) text += std::to_string(client.window) + ":" + std::to_string(client.pid) + " ";
        return text + "active " + std::to_string(state.active) + ":" + std::to_string(state.activePid);
    }
    static void activate(WindowHandle window) { run(QStringLiteral("xdotool"), {QStringLiteral("windowactivate"), QString::number(window)}); }
    std::int32_t frontPid() const {
        const auto front = workspace_->frontmostApplication();
        return front ? front->pid : 0;
    }

    std::shared_ptr<platform::RecordingLogSink> sink_ = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger_{"com.quenlot.tests", "Activity", {platform::LogLevel::debug, true, sink_}};
    std::shared_ptr<platform::x11::Connection> connection_;
    std::unique_ptr<platform::x11::X11WindowSystem> windows_;
    std::unique_ptr<platform::Workspace> workspace_;
    std::unique_ptr<platform::Screens> screens_;
    std::vector<std::unique_ptr<Program>> programs_;
};

TEST_F(X11Desktop, FrontmostFollowsASwitchBetweenTwoWindows) {
    std::vector<int> activated;
    const QObject whileActivatedLives;  // the workspace outlives the test's body
    QObject::connect(workspace_.get(), &platform::Workspace::applicationActivated, &whileActivatedLives,
                     [&](int pid) { activated.push_back(pid); });
    auto& term = xterm(QStringLiteral("Quenlot xterm"));
    const auto termWindow = windowOf(term);
    auto& qt = testWindow(QStringLiteral("Quenlot window"), QString::fromLatin1(testWindowId));
    const auto qtWindow = windowOf(qt);
    // The manager gives a new window the keyboard once it has taken it on, which may come after
    // it lists it: the switch below is made once the new window is in front, not before.
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); })) << "front pid " << frontPid();

    activate(termWindow);
    ASSERT_TRUE(waitUntil([&] { return frontPid() == term.pid() && !activated.empty() && activated.back() == term.pid(); }));
    auto front = workspace_->frontmostApplication();
    EXPECT_EQ(front->bundleID, "debian-xterm");  // its class against the entry's StartupWMClass
    EXPECT_EQ(front->localizedName, "XTerm");
    EXPECT_TRUE(front->isRegular);
    EXPECT_FALSE(front->isHidden);
    EXPECT_EQ(windows_->focusedWindow(term.pid()), termWindow);
    EXPECT_EQ(windows_->title(termWindow), "Quenlot xterm");

    activate(qtWindow);
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid() && activated.back() == qt.pid(); }));
    front = workspace_->frontmostApplication();
    EXPECT_EQ(front->bundleID, testWindowId);  // from _GTK_APPLICATION_ID
    EXPECT_EQ(front->localizedName, "Quenlot Test Window");
    EXPECT_EQ(windows_->title(windows_->focusedWindow(qt.pid()).value_or(0)), "Quenlot window");
    // The application left behind keeps its last active window.
    EXPECT_EQ(windows_->focusedWindow(term.pid()), termWindow);
    EXPECT_EQ(windows_->mainWindow(term.pid()), termWindow);

    const auto running = workspace_->runningApplications();
    auto at = [&](std::int32_t pid) {
        return std::find_if(running.begin(), running.end(), [&](const auto& app) { return app.pid == pid; });
    };
    ASSERT_NE(at(term.pid()), running.end());
    ASSERT_NE(at(qt.pid()), running.end());
    EXPECT_LT(at(term.pid()), at(qt.pid()));  // in the order the windows appeared
    EXPECT_EQ(at(qt.pid())->bundleID, testWindowId);
}

TEST_F(X11Desktop, TitleChangeOfTheWatchedWindowIsNotifiedInNfc) {
    auto& qt = testWindow(QStringLiteral("Before"), QString::fromLatin1(testWindowId));
    const auto window = windowOf(qt);
    // Shown windows get the focus: wait for it, so that its notification comes before ours.
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); })) << "front pid " << frontPid();
    std::vector<int> changed;
    const QObject whileChangedLives;
    QObject::connect(windows_.get(), &platform::WindowSystem::windowChanged, &whileChangedLives,
                     [&](int pid) { changed.push_back(pid); });
    ASSERT_TRUE(windows_->observe(qt.pid()));
    windows_->watchTitle(qt.pid(), window);

    qt.send(QStringLiteral("title Fene\u0302tre apre\u0300s"));  // decomposed accents
    ASSERT_TRUE(waitUntil([&] { return contains(changed, int(qt.pid())); })) << "no notification";
    EXPECT_EQ(windows_->title(window), "Fenêtre après");

    EXPECT_EQ(windows_->document(window), std::nullopt);
    windows_->setDocumentSource([](WindowHandle w, std::int32_t pid, const std::optional<std::string>& title) {
        return std::optional<std::string>(std::to_string(w) + "/" + std::to_string(pid) + "/" + title.value_or("?"));
    });
    EXPECT_EQ(windows_->document(window), std::to_string(window) + "/" + std::to_string(qt.pid()) + "/Fenêtre après");
    // Read all at once, the facts are those read one by one.
    const auto facts = windows_->facts(window, false);
    EXPECT_EQ(facts.title, "Fenêtre après");
    EXPECT_EQ(facts.document, windows_->document(window));
    EXPECT_EQ(facts.frame, windows_->frame(window));
    EXPECT_TRUE(facts.frame.has_value());
    EXPECT_EQ(facts.isFullScreen, std::nullopt);  // not asked for
}

TEST_F(X11Desktop, XtermTitleComesFromWmName) {
    auto& term = xterm(QStringLiteral("Quenlot xterm"));
    const auto window = windowOf(term);
    // xterm sets no _NET_WM_NAME: what is read is the fallback.
    ASSERT_TRUE(run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_NAME")})
                    .contains(QStringLiteral("not found")));
    EXPECT_EQ(windows_->title(window), "Quenlot xterm");

    std::vector<int> changed;
    const QObject whileChangedLives;
    QObject::connect(windows_.get(), &platform::WindowSystem::windowChanged, &whileChangedLives,
                     [&](int pid) { changed.push_back(pid); });
    ASSERT_TRUE(windows_->observe(term.pid()));
    windows_->watchTitle(term.pid(), window);
    // xdotool writes WM_NAME only, as UTF-8 bytes under the Latin-1 type.
    run(QStringLiteral("xdotool"), {QStringLiteral("set_window"), QStringLiteral("--name"), QStringLiteral("Renommé"),
                                    QString::number(window)});
    ASSERT_TRUE(waitUntil([&] { return contains(changed, int(term.pid())); })) << "no notification";
    EXPECT_EQ(windows_->title(window), "Renommé");
}

TEST_F(X11Desktop, MovesAndResizesByTheOuterFrame) {
    auto& term = xterm(QStringLiteral("Quenlot move"));
    const auto window = windowOf(term);
    ASSERT_TRUE(waitUntil([&] { return windows_->position(window).has_value(); }));

    ASSERT_TRUE(windows_->setPosition(window, {100, 120}));
    ASSERT_TRUE(waitUntil([&] { return windows_->position(window) == Point{100, 120}; }))
        << "at " << windows_->position(window).value_or(Point{}).x << "," << windows_->position(window).value_or(Point{}).y;

    const auto before = windows_->size(window);
    ASSERT_TRUE(windows_->setSize(window, {500, 300}));
    // xterm keeps to whole character cells, so it lands near the size asked for.
    ASSERT_TRUE(waitUntil([&] {
        const auto s = windows_->size(window);
        return s && s != before && std::abs(s->width - 500) <= 20 && std::abs(s->height - 300) <= 30;
    })) << "size " << windows_->size(window).value_or(Size{}).width << "x" << windows_->size(window).value_or(Size{}).height;
    EXPECT_EQ(windows_->position(window), (Point{100, 120}));  // the top-left corner stays

    EXPECT_FALSE(windows_->setPosition(1, {0, 0}));  // no such window
    EXPECT_EQ(windows_->position(1), std::nullopt);
}

TEST_F(X11Desktop, RaisingMakesAWindowActive) {
    auto& term = xterm(QStringLiteral("Quenlot xterm"));
    const auto termWindow = windowOf(term);
    auto& qt = testWindow(QStringLiteral("Quenlot window"));
    const auto qtWindow = windowOf(qt);
    activate(qtWindow);
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));

    EXPECT_EQ(windows_->raise(termWindow), 0);
    ASSERT_TRUE(waitUntil([&] { return frontPid() == term.pid(); }));
    EXPECT_EQ(windows_->focusedWindow(term.pid()), termWindow);
    EXPECT_TRUE(windows_->setMain(qtWindow));
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));
    EXPECT_EQ(windows_->isMinimized(qtWindow), false);

    EXPECT_NE(windows_->raise(1), 0);  // no such window
}

// The manager's stacking, topmost first, down to the window under all others: a browser whose
// only window is the bottom-most one still has a front window.
TEST_F(X11Desktop, TheStackingOrderReachesTheBottomMostWindow) {
    auto& lower = xterm(QStringLiteral("Quenlot bottom"));
    const auto lowerWindow = windowOf(lower);
    auto& upper = testWindow(QStringLiteral("Quenlot top"));
    const auto upperWindow = windowOf(upper);
    // Mapped first, it is the bottom-most once what earlier tests left has gone, as the manager
    // lists it (xprop: "... window id # 0x..., 0x...", bottom first).
    ASSERT_TRUE(waitUntil([&] {
        const auto listed = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_CLIENT_LIST_STACKING")});
        const auto ids = listed.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
        return ids.size() >= 2 && ids.front().trimmed().toULong(nullptr, 16) == lowerWindow;
    })) << "the first window is not at the bottom";

    const auto order = windows_->stackingOrder();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back(), lowerWindow);
    EXPECT_TRUE(contains(order, upperWindow));
}

// A window that does not say its process still belongs to it: the server knows the process of
// its local client.
TEST_F(X11Desktop, AWindowWithoutItsProcessIdIsTiedToItsProcessByTheServer) {
    auto& qt = start(QStringLiteral(QUENLOT_TEST_WINDOW),
                     {QStringLiteral("--title"), QStringLiteral("No pid"), QStringLiteral("--no-pid")});
    const auto window = windowOf(qt);
    ASSERT_NE(window, 0u);
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window), QStringLiteral("_NET_WM_PID")});
    ASSERT_TRUE(xprop.waitForFinished(20000));
    EXPECT_TRUE(xprop.readAllStandardOutput().contains("not found")) << "the window must not carry its pid";
    activate(window);
    EXPECT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));
    EXPECT_EQ(windows_->title(window), "No pid");
}

TEST_F(X11Desktop, AWindowListThatCouldNotBeReadInTimeIsReadAgain) {
    // A server too slow to answer, as on a loaded machine: every look at the list runs out.
    connection_->setClientListBudget(std::chrono::microseconds(0));
    auto& program = xterm(QStringLiteral("Listed late"));
    // Listed by the manager, as another client sees it.
    ASSERT_FALSE(run(QStringLiteral("xdotool"), {QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--pid"),
                                                 QString::number(program.pid())})
                     .trimmed()
                     .isEmpty());
    EXPECT_TRUE(windows_->windows(program.pid()).empty());
    // The server answers again; nothing else changes on the desktop.
    connection_->setClientListBudget(platform::x11::ReplyBudget::standard);
    EXPECT_NE(windowOf(program), 0u);
}

TEST_F(X11Desktop, FullScreenIsTheManagersMark) {
    auto& term = xterm(QStringLiteral("Quenlot full screen"));
    const auto window = windowOf(term);
    EXPECT_EQ(windows_->isFullScreen(window), false);
    EXPECT_EQ(windows_->facts(window, true).isFullScreen, false);
    run(QStringLiteral("wmctrl"), {QStringLiteral("-i"), QStringLiteral("-r"), QString::number(window),
                                   QStringLiteral("-b"), QStringLiteral("add,fullscreen")});
    EXPECT_TRUE(waitUntil([&] { return windows_->isFullScreen(window) == true; }));
    const auto facts = windows_->facts(window, true);
    EXPECT_EQ(facts.isFullScreen, true);
    EXPECT_EQ(facts.title, "Quenlot full screen");
    // A window that is gone has no facts, and the answers to what was asked with them are not
    // left for the next reader.
    const auto gone = windows_->facts(1, true);
    EXPECT_EQ(gone.title, std::nullopt);
    EXPECT_EQ(gone.frame, std::nullopt);
    EXPECT_EQ(gone.isFullScreen, std::nullopt);
    EXPECT_EQ(windows_->title(window), "Quenlot full screen");
}

TEST_F(X11Desktop, NamesAnApplicationByItsExecutableAndTellsItsEnd) {
    auto& qt = testWindow(QStringLiteral("Plain window"));  // no id of its own, a class no entry names
    const auto window = windowOf(qt);
    activate(window);
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));
    const auto front = workspace_->frontmostApplication();
    EXPECT_EQ(front->bundleID, execMatchedId);
    EXPECT_EQ(front->localizedName, "Quenlot Exec Matched");

    EXPECT_TRUE(workspace_->hasApplication(testWindowId));
    EXPECT_EQ(workspace_->applicationName(testWindowId), "Quenlot Test Window");
    EXPECT_EQ(workspace_->applicationIcon(testWindowId), "quenlot-test");
    EXPECT_FALSE(workspace_->hasApplication("org.quenlot.Missing"));

    std::vector<int> terminated;
    const QObject whileTerminatedLives;
    QObject::connect(workspace_.get(), &platform::Workspace::applicationTerminated, &whileTerminatedLives,
                     [&](int pid) { terminated.push_back(pid); });
    const int pid = qt.pid();
    qt.send(QStringLiteral("quit"));
    ASSERT_TRUE(waitUntil([&] { return contains(terminated, pid); }));
    EXPECT_TRUE(windows_->windows(pid).empty());
}

// The application in front is named by its entry as the entry is now, not as it was when its
// window was first seen.
TEST_F(X11Desktop, AnEditedEntryRenamesTheApplicationInFront) {
    auto& qt = testWindow(QStringLiteral("Renamed window"), QString::fromLatin1(testWindowId));
    activate(windowOf(qt));
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));
    EXPECT_EQ(workspace_->frontmostApplication()->localizedName, "Quenlot Test Window");

    const fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "org.quenlot.TestWindow.desktop";
    std::string before;
    std::getline(std::ifstream(file), before, '\0');
    // Written aside and moved in, as package managers do.
    std::ofstream(file.string() + ".new") << "[Desktop Entry]\nType=Application\nName=Renamed\nIcon=renamed\nExec=true\n";
    fs::rename(file.string() + ".new", file);
    // Once the entries' worker has read it again, which a lookup asks for.
    EXPECT_TRUE(waitUntil([&] { return workspace_->frontmostApplication()->localizedName == "Renamed"; }));
    EXPECT_EQ(workspace_->applicationIcon(testWindowId), "renamed");
    std::ofstream(file) << before;
}

// A window first named before its application's entry was there (installed since, or not yet
// read at start) is named by that entry once it lands, and the workspace says so.
TEST_F(X11Desktop, AWindowIsNamedAgainByAnEntryInstalledAfterItWasSeen) {
    auto& qt = testWindow(QStringLiteral("Installed later"), QStringLiteral("org.quenlot.Later"));
    activate(windowOf(qt));
    ASSERT_TRUE(waitUntil([&] { return frontPid() == qt.pid(); }));
    // No entry has its id yet: its executable names it.
    EXPECT_EQ(workspace_->frontmostApplication()->bundleID, execMatchedId);

    int changes = 0;
    const QObject whileChangesLive;
    QObject::connect(workspace_.get(), &platform::Workspace::applicationsChanged, &whileChangesLive, [&] { ++changes; });
    const fs::path file = fs::path(std::getenv("XDG_DATA_HOME")) / "applications" / "org.quenlot.Later.desktop";
    std::ofstream(file) << "[Desktop Entry]\nType=Application\nName=Later Entry\nExec=true\n";
    EXPECT_TRUE(waitUntil([&] { return workspace_->frontmostApplication()->bundleID == "org.quenlot.Later"; }));
    EXPECT_EQ(workspace_->frontmostApplication()->localizedName, "Later Entry");
    EXPECT_GE(changes, 1);
    fs::remove(file);
}

TEST_F(X11Desktop, AWindowThatTakesTheIdOfOneThatWentIsANewWindow) {
    // The server hands the id range of a client that left to the next one that comes. With
    // three ranges free, the two connections of ours take the lower two and the next test
    // window the range of the window that went, and so its ids.
    auto& holder = start(QStringLiteral("xprop"), {QStringLiteral("-spy"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
    ASSERT_TRUE(waitUntil([&] { return holder.hasOutput(); }));  // connected
    auto& secondHolder = start(QStringLiteral("xprop"), {QStringLiteral("-spy"), QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTED")});
    ASSERT_TRUE(waitUntil([&] { return secondHolder.hasOutput(); }));
    std::vector<int> terminated;
    const QObject whileTerminatedLives;
    QObject::connect(workspace_.get(), &platform::Workspace::applicationTerminated, &whileTerminatedLives,
                     [&](int pid) { terminated.push_back(pid); });
    auto& first = testWindow(QStringLiteral("First"), QString::fromLatin1(testWindowId));
    const auto firstWindow = windowOf(first);
    const int firstPid = first.pid();
    first.send(QStringLiteral("quit"));
    ASSERT_TRUE(waitUntil([&] { return contains(terminated, firstPid); }));
    holder.stop();
    secondHolder.stop();
    // As a manager that has not yet caught up would leave it: the window that went is active.
    setActiveWindowProperty(firstWindow);

    auto connection = platform::x11::openDisplay(logger_);
    ASSERT_TRUE(connection);
    auto workspace = platform::x11::makeWorkspace(connection);
    auto windows = platform::x11::makeWindowSystem(connection);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);  // a gone window has no application
    auto& second = testWindow(QStringLiteral("Second"), QString::fromLatin1(testWindowId));
    ASSERT_TRUE(waitUntil([&] { return !windows->windows(second.pid()).empty(); }));
    const auto secondWindow = windows->windows(second.pid()).front();
    EXPECT_EQ(secondWindow, firstWindow) << "the case is not met: the id was not reused";
    activate(secondWindow);
    ASSERT_TRUE(waitUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == second.pid();
    }));
    EXPECT_EQ(windows->title(secondWindow), "Second");
}

TEST_F(X11Desktop, ScreensFromRandR) {
    const auto list = screens_->screens();
    ASSERT_EQ(list.size(), 1u);
    const auto& screen = list.front();
    EXPECT_EQ(screen.frame.origin(), (Point{0, 0}));
    EXPECT_GT(screen.frame.width, 0);
    EXPECT_GT(screen.frame.height, 0);
    EXPECT_GE(screen.visibleFrame.minX(), screen.frame.minX());
    EXPECT_LE(screen.visibleFrame.maxX(), screen.frame.maxX());
    EXPECT_FALSE(screen.id.empty());
    EXPECT_FALSE(screen.name.empty());
    EXPECT_FALSE(screen.isBuiltIn);

    // Two monitors side by side on the one output.
    int changes = 0;
    const QObject whileChangesLives;
    QObject::connect(screens_.get(), &platform::Screens::screensChanged, &whileChangesLives, [&] { ++changes; });
    const int half = int(screen.frame.width) / 2;
    const int height = int(screen.frame.height);
    struct Restore {
        ~Restore() {
            run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("quenlot-left")});
            run(QStringLiteral("xrandr"), {QStringLiteral("--delmonitor"), QStringLiteral("quenlot-right")});
        }
    } restore;
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("quenlot-left"),
                                   QStringLiteral("%1/0x%2/0+0+0").arg(half).arg(height), QString::fromStdString(screen.name)});
    run(QStringLiteral("xrandr"), {QStringLiteral("--setmonitor"), QStringLiteral("quenlot-right"),
                                   QStringLiteral("%1/0x%2/0+%1+0").arg(half).arg(height), QStringLiteral("none")});
    ASSERT_TRUE(waitUntil([&] { return changes > 0 && screens_->screens().size() == 2; }))
        << "changes " << changes << ", screens " << screens_->screens().size();
    const auto split = screens_->screens();
    EXPECT_EQ(split[0].id, "quenlot-left");
    EXPECT_EQ(split[0].frame, (platform::Rect{0, 0, double(half), double(height)}));
    EXPECT_EQ(split[1].id, "quenlot-right");
    EXPECT_EQ(split[1].frame, (platform::Rect{double(half), 0, double(half), double(height)}));

    // A panel along the top of the left screen only.
    auto& term = xterm(QStringLiteral("Quenlot panel"));
    const auto panel = windowOf(term);
    run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(panel), QStringLiteral("-f"),
                                  QStringLiteral("_NET_WM_STRUT_PARTIAL"), QStringLiteral("32c"), QStringLiteral("-set"),
                                  QStringLiteral("_NET_WM_STRUT_PARTIAL"),
                                  QStringLiteral("0, 0, 40, 0, 0, 0, 0, 0, 0, %1, 0, 0").arg(half - 1)});
    ASSERT_TRUE(waitUntil([&] {
        const auto now = screens_->screens();
        return now.size() == 2 && now[0].visibleFrame == platform::Rect{0, 40, double(half), double(height - 40)};
    }));
    EXPECT_EQ(screens_->screens()[1].visibleFrame, split[1].frame);
}

// Undocking turns every output off and shrinks the root for a moment: the one screen left is the
// root at its size now, not at the size the connection began with.
TEST_F(X11Desktop, WithEveryOutputOffTheScreenIsTheRootAtItsSizeNow) {
    const auto before = screens_->screens();
    ASSERT_EQ(before.size(), 1u);
    const std::string output = before.front().name;
    const QSize start(int(before.front().frame.width), int(before.front().frame.height));
    ASSERT_GT(start.width(), 600);
    struct Restore {
        QString output;
        ~Restore() { run(QStringLiteral("xrandr"), {QStringLiteral("--output"), output, QStringLiteral("--auto")}); }
    } restore{QString::fromStdString(output)};
    // xrandr shrinks the root to nothing along with the output, which the server refuses; the
    // output is off all the same, and the size is given next.
    run(QStringLiteral("xrandr"), {QStringLiteral("--output"), QString::fromStdString(output), QStringLiteral("--off")});
    const QSize smaller(start.width() / 2, start.height() / 2);
    run(QStringLiteral("xrandr"), {QStringLiteral("--fb"), QStringLiteral("%1x%2").arg(smaller.width()).arg(smaller.height())});
    const platform::Rect expected{0, 0, double(smaller.width()), double(smaller.height())};
    EXPECT_TRUE(waitUntil([&] {
        const auto now = screens_->screens();
        return now.size() == 1 && now.front().frame == expected;
    })) << "the screen is " << screens_->screens().front().frame.width << "x" << screens_->screens().front().frame.height;
}

TEST_F(X11Desktop, PointerMovesAreReportedWhileTracking) {
    std::vector<Point> moves;
    const QObject whileMovesLive;
    QObject::connect(screens_.get(), &platform::Screens::pointerMoved, &whileMovesLive,
                     [&](double x, double y) { moves.push_back({x, y}); });
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("100"), QStringLiteral("100")});
    screens_->startPointerTracking();
    // A relative move, as a mouse makes: an absolute one is a warp, which brings no raw motion.
    run(QStringLiteral("xdotool"), {QStringLiteral("mousemove_relative"), QStringLiteral("100"), QStringLiteral("200")});
    ASSERT_TRUE(waitUntil([&] { return contains(moves, Point{200, 300}); })) << moves.size() << " moves";
    EXPECT_EQ(screens_->pointerPosition(), (Point{200, 300}));
    screens_->stopPointerTracking();
}

// A display of its own, without a window manager, that a test may stop or end.
class PrivateDisplay {
public:
    PrivateDisplay() {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                               QStringLiteral("tcp")});
        // The server writes its display number once it accepts clients.
        if (waitUntil([&] { return server_.canReadLine() || server_.state() == QProcess::NotRunning; })) {
            name_ = QStringLiteral(":") + QString::fromLatin1(server_.readLine()).trimmed();
        }
    }
    ~PrivateDisplay() {
        resume();
        server_.kill();
        server_.waitForFinished(5000);
    }
    std::string name() const { return name_.toStdString(); }
    pid_t pid() const { return pid_t(server_.processId()); }
    void pause() { ::kill(pid(), SIGSTOP); }
    void resume() {
        if (server_.state() != QProcess::NotRunning) ::kill(pid_t(server_.processId()), SIGCONT);
    }
    void end() {
        server_.kill();
        server_.waitForFinished(5000);
    }

private:
    QProcess server_;
    QString name_;
};

TEST(X11Connection, AnsweringNothingOnceTheServerStopsAnsweringOrGoes) {
    PrivateDisplay display;
    ASSERT_NE(display.name(), ":");
    auto sink = std::make_shared<platform::RecordingLogSink>();
    platform::Logger logger("com.quenlot.tests", "Activity", {platform::LogLevel::debug, true, sink});
    auto connection = platform::x11::openDisplay(logger, display.name());
    ASSERT_TRUE(connection);
    auto windows = platform::x11::makeWindowSystem(connection);
    auto workspace = platform::x11::makeWorkspace(connection);
    auto screens = platform::x11::makeScreens(connection);
    ASSERT_EQ(screens->screens().size(), 1u);

    // A window of another client's, and one that does not exist.
    xcb_connection_t* other = xcb_connect(display.name().c_str(), nullptr);
    ASSERT_EQ(xcb_connection_has_error(other), 0);
    const xcb_window_t window = xcb_generate_id(other);
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other)).data;
    xcb_create_window(other, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    std::free(xcb_get_input_focus_reply(other, xcb_get_input_focus(other), nullptr));
    EXPECT_EQ(windows->raise(window), 0);
    EXPECT_NE(windows->raise(1), 0);

    // A server that hangs: every request gives up after its bounded wait. A window it cannot
    // confirm is still asked for: a busy server is no sign that the window went.
    display.pause();
    EXPECT_EQ(windows->title(1), std::nullopt);
    EXPECT_EQ(windows->position(1), std::nullopt);
    EXPECT_FALSE(windows->setPosition(1, {0, 0}));
    EXPECT_EQ(windows->raise(window), 0);
    display.resume();
    xcb_disconnect(other);

    // A server that is gone: one line, then nothing but absent answers.
    display.end();
    ASSERT_TRUE(waitUntil([&] { return !sink->entries().empty(); }));
    EXPECT_EQ(sink->entries().back().level, platform::LogLevel::error);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
    EXPECT_TRUE(workspace->runningApplications().empty());
    EXPECT_TRUE(windows->windows(1).empty());
    EXPECT_EQ(windows->title(1), std::nullopt);
    EXPECT_NE(windows->raise(1), 0);
    EXPECT_FALSE(windows->observe(1));
    const auto entries = sink->entries();
    const auto errors = std::count_if(entries.begin(), entries.end(),
                                      [](const auto& e) { return e.level == platform::LogLevel::error; });
    EXPECT_EQ(errors, 1);
}

// A client of a private display that keeps the root's lists as a window manager does, with
// windows of its own that say the process the test gives them.
class StandInManager {
public:
    explicit StandInManager(const std::string& display) : c_(xcb_connect(display.c_str(), nullptr)) {
        root_ = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
    }
    ~StandInManager() { xcb_disconnect(c_); }
    StandInManager(const StandInManager&) = delete;
    StandInManager& operator=(const StandInManager&) = delete;

    bool isConnected() const { return xcb_connection_has_error(c_) == 0; }
    xcb_connection_t* xcb() const { return c_; }
    // An id of this client's that no window has (yet).
    xcb_window_t unusedId() const { return xcb_generate_id(c_); }
    // A window with that id (or a new one), saying `pid` unless it is 0.
    xcb_window_t window(std::int32_t pid, xcb_window_t id = XCB_NONE) {
        if (id == XCB_NONE) id = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id, root_, 0, 0, 10, 10, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        if (pid != 0) {
            const auto value = static_cast<std::uint32_t>(pid);
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id, atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 32, 1, &value);
        }
        xcb_flush(c_);
        return id;
    }
    // Root properties, sent without waiting for the server, which a test may have stopped.
    void list(const std::vector<xcb_window_t>& windows) { setWindows("_NET_CLIENT_LIST", windows); }
    void stacking(const std::vector<xcb_window_t>& windows) { setWindows("_NET_CLIENT_LIST_STACKING", windows); }
    void activate(xcb_window_t window) { setWindows("_NET_ACTIVE_WINDOW", {window}); }
    void destroy(xcb_window_t window) {
        xcb_destroy_window(c_, window);
        xcb_flush(c_);
    }
    // A root property that no one reads.
    void mark() { setWindows("_QUENLOT_TEST_MARK", {}); }
    // Until the server has carried out what was sent.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

private:
    xcb_atom_t atom(const char* name) {
        auto* reply = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(name)), name), nullptr);
        const xcb_atom_t value = reply ? reply->atom : XCB_NONE;
        std::free(reply);
        return value;
    }
    void setWindows(const char* property, const std::vector<xcb_window_t>& windows) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, root_, atom(property), XCB_ATOM_WINDOW, 32,
                            std::uint32_t(windows.size()), windows.data());
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    xcb_window_t root_ = XCB_NONE;
};

// Counts what the event thread does.
class CountingProbe : public platform::x11::EventThreadProbe {
public:
    std::atomic<int> wakes{0};
    std::atomic<int> looks{0};
    std::atomic<int> wholeLooks{0};
    std::atomic<int> activeReads{0};
    void woke() override { ++wakes; }
    void lookEnded(bool whole) override {
        ++looks;
        if (whole) ++wholeLooks;
    }
    void activeRead() override { ++activeReads; }
};

// Once armed, stops the server right after it answered the list, before the windows' processes.
struct StopAfterTheList : CountingProbe {
    pid_t server = 0;
    std::atomic<bool> armed{false};
    std::atomic<int> stoppedLooks{0};  // looks that ended after it stopped the server
    bool stopping = false;             // event thread only
    void listRead() override {
        if (!armed.exchange(false)) return;
        ::kill(server, SIGSTOP);
        stopping = true;
    }
    void lookEnded(bool whole) override {
        CountingProbe::lookEnded(whole);
        if (std::exchange(stopping, false)) ++stoppedLooks;
    }
};

std::int32_t listedPid(const platform::x11::Connection& connection, xcb_window_t window) {
    for (const auto& client : connection.state().clients) {
        if (client.window == window) return client.pid;
    }
    return -1;
}

platform::Logger quietLogger() {
    return platform::Logger("com.quenlot.tests", "Activity",
                            {platform::LogLevel::debug, true, std::make_shared<platform::RecordingLogSink>()});
}

// On a loaded machine the server may answer the list and then nothing more in time: the new
// window must not stay without its application.
TEST(X11Connection, AWindowWhoseProcessCouldNotBeReadInTimeIsReadAgain) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    StopAfterTheList probe;
    probe.server = display.pid();
    probe.armed = true;
    // Made after the probe, so that it goes first, and its event thread with it.
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    connection->setProbe(&probe);
    const auto window = manager.window(4242);
    manager.list({window});
    ASSERT_TRUE(waitUntil([&] { return probe.looks > 0; }));
    EXPECT_EQ(probe.wholeLooks, 0);
    display.resume();
    EXPECT_TRUE(waitUntil([&] { return listedPid(*connection, window) == 4242; }))
        << "listed with pid " << listedPid(*connection, window);
}

// A look owed is taken with the next event of any kind, and the event thread does not look
// again and again meanwhile while the server is busy.
TEST(X11Connection, AnOwedLookAtTheWindowListWaitsForTheRetryOrTheNextEvent) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    CountingProbe probe;
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    connection->setProbe(&probe);
    connection->setClientListBudget(std::chrono::microseconds(0));  // a server too busy to answer
    connection->setClientListRetry(std::chrono::hours(1));           // no retry within the test

    const auto window = manager.window(4343);
    manager.list({window});
    ASSERT_TRUE(waitUntil([&] { return probe.looks > 0; }));
    manager.mark();
    ASSERT_TRUE(waitUntil([&] { return probe.looks > 1; })) << "the owed look was dropped";
    EXPECT_EQ(probe.looks, 2) << "looked again without an event";
    EXPECT_EQ(probe.wholeLooks, 0);

    connection->setClientListBudget(platform::x11::ReplyBudget::standard);
    manager.mark();
    EXPECT_TRUE(waitUntil([&] { return listedPid(*connection, window) == 4343; }));
}

// How many requests have gone out on the connection's request connection so far: a request's
// number counts those before it.
unsigned int requestsSoFar(const platform::x11::Connection& connection) {
    const auto asked = xcb_get_input_focus(connection.xcb());
    xcb_discard_reply(connection.xcb(), asked.sequence);
    return asked.sequence;
}

// Many windows that do nothing cost nothing: a change of the list asks the server about the
// windows that changed, not about every window again, and a look that could not be finished in
// time takes again only what it did not get.
TEST(X11Connection, ALookAtTheWindowListAsksOnlyAboutWindowsItDoesNotKnow) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    StopAfterTheList probe;
    probe.server = display.pid();
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    connection->setProbe(&probe);
    // Half of them say their process; the server names that of the others (this one's).
    constexpr int many = 400;
    std::vector<xcb_window_t> listed;
    for (int i = 0; i < many; ++i) listed.push_back(manager.window(i % 2 == 0 ? 5000 + i : 0));
    manager.list(listed);
    ASSERT_TRUE(waitUntil([&] { return listedPid(*connection, listed.back()) == ::getpid(); }));

    struct Case {
        const char* what;
        std::int32_t pid;    // of the window added; -1: the last one listed goes instead
        bool serverStops;    // right after it answered the list
    };
    for (const auto& step : {Case{"a window that says its process", 4242, false},
                             Case{"a window that does not", 0, false},
                             Case{"a window added while the server stops answering", 4343, true},
                             Case{"a window that goes", -1, false}}) {
        SCOPED_TRACE(step.what);
        const auto before = requestsSoFar(*connection);
        xcb_window_t changed = listed.back();
        if (step.pid >= 0) {
            changed = manager.window(step.pid);
            listed.push_back(changed);
        } else {
            listed.pop_back();
        }
        probe.armed = step.serverStops;
        const int stopped = probe.stoppedLooks;
        manager.list(listed);
        if (step.serverStops) {
            ASSERT_TRUE(waitUntil([&] { return probe.stoppedLooks > stopped; }));
            display.resume();
        }
        const std::int32_t expected = step.pid < 0 ? -1 : step.pid == 0 ? ::getpid() : step.pid;
        ASSERT_TRUE(waitUntil([&] { return listedPid(*connection, changed) == expected; }));
        // The list, the window's process, the server's word on it; the look that ran out asked
        // for the process once more.
        EXPECT_LE(requestsSoFar(*connection) - before - 1, 6u);
    }
}

// A process with many windows costs each look at the front no more than one with a single window:
// the window in front tells whether it is a regular application and shown.
TEST(X11Connection, TheApplicationInFrontIsJudgedByItsWindowInFront) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    auto workspace = platform::x11::makeWorkspace(connection);
    std::vector<xcb_window_t> listed;
    for (int i = 0; i < 300; ++i) listed.push_back(manager.window(4242));
    manager.list(listed);
    manager.activate(listed.back());
    ASSERT_TRUE(waitUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == 4242;
    }));
    const auto before = requestsSoFar(*connection);
    const auto front = workspace->frontmostApplication();
    EXPECT_LE(requestsSoFar(*connection) - before - 1, 2u) << "the window's state and type";
    ASSERT_TRUE(front);
    EXPECT_TRUE(front->isRegular);
    EXPECT_FALSE(front->isHidden);
}

// The server hands a window's id on once the window has gone: a known id that now stands for
// another process's window is another window, even where the list looks the same.
TEST(X11Connection, AKnownIdThatAnotherWindowTookIsReadAgain) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    using Seen = std::vector<std::pair<xcb_window_t, std::int32_t>>;
    struct Told : platform::x11::DesktopListener {
        std::mutex mutex;
        Seen added, removed;
        void clientAdded(xcb_window_t window, std::int32_t pid) override {
            std::lock_guard lock(mutex);
            added.emplace_back(window, pid);
        }
        void clientRemoved(xcb_window_t window, std::int32_t pid, bool) override {
            std::lock_guard lock(mutex);
            removed.emplace_back(window, pid);
        }
        std::size_t addedCount() {
            std::lock_guard lock(mutex);
            return added.size();
        }
    } told;
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    connection->addListener(&told);
    const auto other = manager.window(100);
    const auto window = manager.window(101);
    manager.list({other, window});
    ASSERT_TRUE(waitUntil([&] { return listedPid(*connection, window) == 101; }));

    // Gone and made again under the same id before the manager's list says anything else.
    manager.destroy(window);
    manager.window(202, window);
    manager.list({other, window});
    EXPECT_TRUE(waitUntil([&] { return listedPid(*connection, window) == 202; }))
        << "listed with pid " << listedPid(*connection, window);
    // Told once the list is taken.
    EXPECT_TRUE(waitUntil([&] { return told.addedCount() >= 3; }));
    connection->removeListener(&told);
    EXPECT_EQ(told.removed, (Seen{{window, 101}}));
    EXPECT_EQ(told.added, (Seen{{other, 100}, {window, 101}, {window, 202}}));
}

// A manager switching windows changes the root's properties one after another; what they say is
// read once, at the end of the burst.
TEST(X11Connection, AManagersBurstIsReadOnceInOneWakeUp) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    struct Told : platform::x11::DesktopListener {
        std::mutex mutex;
        std::vector<xcb_window_t> active;
        void activeWindowChanged(xcb_window_t window, std::int32_t, std::int32_t) override {
            std::lock_guard lock(mutex);
            active.push_back(window);
        }
        std::vector<xcb_window_t> seen() {
            std::lock_guard lock(mutex);
            return active;
        }
    } told;
    // The rest of the burst comes once the event thread woke for its start: the server has sent
    // it before it answers the manager (xcb queues the events it reads with the answer).
    struct RestOfTheBurst : CountingProbe {
        StandInManager* manager = nullptr;
        xcb_window_t second = XCB_NONE;
        void woke() override {
            if (++wakes > 1) return;
            manager->stacking({second});
            manager->activate(XCB_NONE);
            manager->activate(second);
            manager->sync();
        }
    } probe;
    probe.manager = &manager;
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    const auto first = manager.window(101);
    const auto second = manager.window(102);
    manager.list({first, second});
    ASSERT_TRUE(waitUntil([&] { return listedPid(*connection, second) == 102; }));

    probe.second = second;
    connection->addListener(&told);
    connection->setProbe(&probe);
    manager.stacking({first, second});
    ASSERT_TRUE(waitUntil([&] { return !told.seen().empty(); }));
    EXPECT_EQ(told.seen(), std::vector<xcb_window_t>{second});
    EXPECT_EQ(probe.wakes, 1);
    EXPECT_EQ(probe.activeReads, 1);
}

// The server names the process behind an id by the id's range: a window that has gone must not
// take the process of the client that holds its range now.
TEST(X11Connection, AWindowThatIsNotThereHasNoProcess) {
    PrivateDisplay display;
    StandInManager manager(display.name());
    ASSERT_TRUE(manager.isConnected());
    // As a manager that has not caught up would leave it: the active window is not there.
    const auto id = manager.unusedId();
    manager.activate(id);
    manager.sync();
    auto connection = platform::x11::openDisplay(quietLogger(), display.name());
    ASSERT_TRUE(connection);
    auto workspace = platform::x11::makeWorkspace(connection);
    EXPECT_EQ(workspace->frontmostApplication(), std::nullopt);
    platform::x11::ReplyBudget budget;
    EXPECT_EQ(connection->pidOf(id, budget), 0);

    // A new window with that id, which does not say its process, is tied to its client's.
    manager.window(0, id);
    manager.list({id});
    manager.activate(id);
    EXPECT_TRUE(waitUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == ::getpid();
    }));
}

TEST(X11Connection, ClosesWhileTheServerHangs) {
    PrivateDisplay display;
    auto connection = platform::x11::openDisplay(
        platform::Logger("com.quenlot.tests", "Activity", {platform::LogLevel::debug, true, std::make_shared<platform::RecordingLogSink>()}),
        display.name());
    ASSERT_TRUE(connection);
    display.pause();
    connection.reset();  // the event thread cannot be woken through the server: it must end all the same
    SUCCEED();
}

} // namespace
