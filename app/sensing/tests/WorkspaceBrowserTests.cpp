// Against a real Firefox ESR with two windows under the headless desktop, behind an xterm the
// user is on: the capture takes the tabs of the browser's front window only, and going back to
// a tab brings forward the window that holds it. One Firefox serves every test here: it takes
// seconds to start.
#include "sensing/WorkspaceRestorer.h"

#include "DesktopWindows.h"
#include "TaskAnswers.h"
#include "FirefoxPage.h"

#include "sensing/AccessibilityClient.h"
#include "sensing/BrowserTabsReader.h"

#include "platform/linux/Atspi.h"
#include "platform/linux/X11Desktop.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <string>
#include <vector>

namespace quenlot {
namespace {

using platform::testing::waitUntil;
using testing::activeWindow;
using testing::settleManager;
using testing::managedWindows;

constexpr auto firefoxId = "firefox-esr";

using testing::into;

std::vector<std::string> texts(const std::vector<Url>& urls) {
    std::vector<std::string> texts;
    for (const auto& url : urls) texts.push_back(url.absoluteString());
    return texts;
}

class WorkspaceBrowser : public ::testing::Test {
protected:
    // The first window holds the probe page and "Second"; the second window holds "Third".
    static void SetUpTestSuite() {
        if (!platform::atspi::testing::FirefoxPage::isInstalled()) return;
        firefox_ = new platform::atspi::testing::FirefoxPage;
        opened_ = firefox_->open(
            {{QStringLiteral("two.html"), "<html><head><title>Second</title></head><body>Two</body></html>"},
             {QStringLiteral("three.html"), "<html><head><title>Third</title></head><body>Three</body></html>", true}});
    }
    static void TearDownTestSuite() {
        delete firefox_;
        firefox_ = nullptr;
    }

    void SetUp() override {
        if (!firefox_) GTEST_SKIP() << "firefox-esr is not installed";
        ASSERT_TRUE(opened_) << "python3 and firefox-esr are needed";
        connection_ = platform::x11::openDisplay(logger_);
        ASSERT_TRUE(connection_) << "no X display";
        windowSystem_ = platform::x11::makeWindowSystem(connection_);
        bus_ = platform::atspi::sessionAccessibilityBus(clock_);
        windowSystem_->setDocumentSource(platform::atspi::makeDocumentSource(bus_));
        workspace_ = platform::x11::makeWorkspace(connection_);
        // Its applications are named once the desktop's entries are read.
        QObject::connect(workspace_.get(), &platform::Workspace::applicationsChanged, workspace_.get(),
                         [this] { entriesRead_ = true; });
        ASSERT_TRUE(waitUntil([&] { return entriesRead_; }));
        screens_ = platform::x11::makeScreens(connection_);
        tabs_ = std::make_unique<platform::atspi::AtspiBrowserTabs>(bus_, logger_, windowSystem_.get());
        ax_ = std::make_unique<AccessibilityClient>(*windowSystem_, scheduler_, platform::SerialWorker::Mode::thread,
                                                    logger_);
        browsers_ =
            std::make_unique<BrowserTabsReader>(*tabs_, scheduler_, platform::SerialWorker::Mode::thread, logger_);

        // Both windows, their pages loaded: each window's title is its shown page's, and each
        // window in front lists its tabs (the test checks what else is listed).
        const bool shown = waitUntil(
            [&] {
                first_ = windowTitled("Probe Page");
                second_ = windowTitled("Third");
                return first_ && second_;
            },
            120000);
        ASSERT_TRUE(shown) << "Firefox never showed both windows";
        for (const auto& [shownWindow, shownTabs] : {std::pair{first_, firstTabs()}, std::pair{second_, secondTabs()}}) {
            const auto window = shownWindow;
            const auto& tabs = shownTabs;
            windowSystem_->raise(window);
            ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto listed = tabs_->frontWindowTabs(firefoxId).urls;
                    return std::all_of(tabs.begin(), tabs.end(), [&](const std::string& tab) {
                        return std::find(listed.begin(), listed.end(), tab) != listed.end();
                    });
                },
                120000))
                << "Firefox never listed the tabs of " << tabs.front();
        }
    }

    // Each window's tabs in order.
    static std::vector<std::string> firstTabs() { return {firefox_->pageURL(), firefox_->base() + "two.html"}; }
    static std::vector<std::string> secondTabs() { return {firefox_->base() + "three.html"}; }

    WorkspaceRestorer::Services services() { return {*workspace_, *screens_, scheduler_, logger_}; }

    platform::WindowHandle windowTitled(const std::string& prefix) const {
        for (const auto window : windowSystem_->windows(firefox_->pid())) {
            if (windowSystem_->title(window).value_or("").starts_with(prefix)) return window;
        }
        return 0;
    }

    // The user on an xterm, with Firefox's windows behind it, raised in the order given: the
    // last is the browser's topmost.
    void putAnXtermInFront(platform::atspi::testing::Programs& programs,
                           std::vector<platform::WindowHandle> raised = {}) {
        if (raised.empty()) raised = {first_, second_};
        for (const auto window : raised) {
            windowSystem_->raise(window);
            ASSERT_TRUE(waitUntil([&] { return activeWindow() == window; }));
        }
        if (!xterm_) {
            const auto* xterm = programs.start(QStringLiteral("xterm"),
                                               {QStringLiteral("-T"), QStringLiteral("In front"), QStringLiteral("-e"),
                                                QStringLiteral("sleep"), QStringLiteral("600")});
            ASSERT_NE(xterm, nullptr) << "xterm is needed";
            const auto pid = static_cast<std::int32_t>(xterm->processId());
            ASSERT_TRUE(waitUntil(
                [&] {
                    const auto own = windowSystem_->windows(pid);
                    if (!own.empty()) xterm_ = own.front();
                    return xterm_ != 0;
                },
                60000))
                << "no window for the xterm " << pid << " (" << (xterm->state() == QProcess::Running ? "running" : "gone")
                << "); the manager lists:\n"
                << managedWindows();
        } else {
            windowSystem_->raise(xterm_);
        }
        ASSERT_TRUE(waitUntil([&] { return activeWindow() == xterm_; }));
    }

    inline static platform::atspi::testing::FirefoxPage* firefox_ = nullptr;
    inline static bool opened_ = false;

    platform::Logger logger_{"com.quenlot.app", "Restore",
                             platform::LogConfiguration{platform::LogLevel::error, false,
                                                        platform::standardErrorLogSink()}};
    platform::SystemClock clock_;
    platform::QtScheduler scheduler_{clock_};
    std::shared_ptr<platform::x11::Connection> connection_;
    std::unique_ptr<platform::x11::X11WindowSystem> windowSystem_;
    std::shared_ptr<platform::atspi::AccessibilityBus> bus_;
    std::unique_ptr<platform::Workspace> workspace_;
    bool entriesRead_ = false;
    std::unique_ptr<platform::Screens> screens_;
    std::unique_ptr<platform::atspi::AtspiBrowserTabs> tabs_;
    std::unique_ptr<AccessibilityClient> ax_;
    std::unique_ptr<BrowserTabsReader> browsers_;
    platform::WindowHandle first_ = 0;
    platform::WindowHandle second_ = 0;
    platform::WindowHandle xterm_ = 0;
};

// The browser sits behind the xterm, none of its windows active: the capture holds the tabs of
// its topmost window, whichever that is, and none of the other's.
TEST_F(WorkspaceBrowser, TheCaptureTakesTheTabsOfTheBrowsersFrontWindowOnly) {
    platform::atspi::testing::Programs programs;
    const struct {
        std::vector<platform::WindowHandle> raised;
        std::vector<std::string> tabs;
    } cases[] = {{{first_, second_}, secondTabs()}, {{second_, first_}, firstTabs()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs.front());
        putAnXtermInFront(programs, c.raised);

        // A reading that runs out of time on a loaded machine captures no tabs: the capture is
        // taken again until one holds the browser's.
        std::optional<WorkspaceSnapshot> captured;
        const bool withTabs = waitUntil(
            [&] {
                captured.reset();
                platform::detach(
                    into(WorkspaceRestorer::capture(services(), clock_.now(), *ax_, *browsers_, true, {}), captured));
                return waitUntil([&] { return captured.has_value(); }) && !captured->tabs.empty();
            },
            60000);
        ASSERT_TRUE(withTabs) << "no capture held the browser's tabs";
        ASSERT_EQ(captured->tabs.size(), 1u);
        EXPECT_EQ(captured->tabs.front().bundleID, firefoxId);
        EXPECT_EQ(texts(captured->tabs.front().urls), c.tabs);
        const auto windows = std::count_if(captured->windows.begin(), captured->windows.end(),
                                           [](const WindowSnapshot& w) { return w.bundleID == firefoxId; });
        EXPECT_EQ(windows, 2) << "the windows are all captured still";
        EXPECT_EQ(activeWindow(), xterm_) << "the reading brought nothing forward";
    }
}

// "Second" is a hidden tab of the first window, which is behind the second: going back to it
// brings the first window forward, not the browser's last active one.
TEST_F(WorkspaceBrowser, GoingBackToATabRaisesTheWindowThatHoldsIt) {
    platform::atspi::testing::Programs programs;
    putAnXtermInFront(programs);
    const auto second = Url::parse(firefox_->base() + "two.html");
    ASSERT_TRUE(second);

    // As the activity monitor saw it: the browser's page is its window's document too.
    ContextInfo context;
    context.bundleID = firefoxId;
    context.appName = "Firefox ESR";
    context.pid = firefox_->pid();
    context.windowTitle = "Second — Mozilla Firefox";
    context.tabURL = second;
    context.documentURL = second;
    // A selection that runs out of time on a loaded machine raises nothing: going back is asked
    // again until a window other than the xterm comes forward.
    const auto xterm = activeWindow();
    const bool wentBack = waitUntil(
        [&] {
            bool done = false;
            platform::detach(into(WorkspaceRestorer::goBack(services(), context, *ax_, *browsers_, true), done));
            return waitUntil([&] { return done; }) && waitUntil([&] { return activeWindow() != xterm; }, 3000);
        },
        60000);
    ASSERT_TRUE(wentBack) << "no window came forward";
    EXPECT_TRUE(waitUntil([&] { return activeWindow() == first_; }))
        << "active: " << activeWindow() << ", first window " << first_ << ", second " << second_;
    EXPECT_TRUE(waitUntil([&] { return windowSystem_->title(first_).value_or("").starts_with("Second"); }))
        << "the tab was not selected";
    ASSERT_TRUE(settleManager(second_));
    EXPECT_EQ(activeWindow(), first_);
    EXPECT_EQ(tabs_->frontWindowTabs(firefoxId).urls, firstTabs()) << "no tab was opened or closed";
}

} // namespace
} // namespace quenlot
