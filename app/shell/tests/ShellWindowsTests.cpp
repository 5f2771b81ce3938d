// The windows by identifier: what a launch opens, a second request raising the open window,
// requests made before the shell watches, and plugging in a real window.
#include "shell/ShellWindows.h"

#include <QApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <optional>

namespace quenlot {
namespace {

struct ShellWindowsTests : ::testing::Test {
    std::vector<QString> built;  // before the windows, whose connection writes it, so that it goes after them
    ShellWindows windows;
    void SetUp() override {
        QObject::connect(&windows, &ShellWindows::opened, [this](const QString& id) { built.push_back(id); });
    }
};

TEST_F(ShellWindowsTests, ALaunchOpensTheOnboardingUntilItIsDoneAndWhatsNewWhenDecided) {
    struct Case {
        bool onboarded;
        bool whatsNew;
        std::vector<std::string> opened;
    };
    const Case cases[] = {
        {false, false, {"onboarding"}},
        {true, true, {"whatsNew"}},
        {true, false, {}},
    };
    for (const auto& c : cases) {
        ShellWindows fresh;
        EXPECT_EQ(fresh.openAtLaunch(c.onboarded, c.whatsNew), c.opened);
        for (const auto& id : {"settings", "history", "update"}) EXPECT_EQ(fresh.window(id), nullptr) << id;
    }
}

TEST_F(ShellWindowsTests, WindowsWithoutContentOpenEmptyUnderTheirTitle) {
    const std::pair<const char*, const char*> titles[] = {
        {"settings", "Settings"}, {"history", "History"}, {"onboarding", "Welcome"},
        {"whatsNew", "What’s New"}, {"update", "Update"}};
    for (const auto& [id, title] : titles) {
        ASSERT_TRUE(windows.open(id));
        auto* window = qobject_cast<QWindow*>(windows.window(id));
        ASSERT_NE(window, nullptr) << id;
        EXPECT_EQ(window->title(), QString::fromUtf8(title));
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_FALSE(windows.open("preferences"));
    EXPECT_EQ(windows.window("preferences"), nullptr);
}

TEST_F(ShellWindowsTests, TwoUpdateRequestsRaiseOneWindow) {
    WindowRequestRouter router;
    router.attach(windows, std::nullopt);
    router.open({"update", Uuid::random()});
    QObject* first = windows.window("update");
    ASSERT_NE(first, nullptr);
    router.open({"update", Uuid::random()});
    EXPECT_EQ(windows.window("update"), first);
    EXPECT_EQ(built, std::vector<QString>{"update"});
}

TEST_F(ShellWindowsTests, ARequestMadeBeforeTheShellWatchesOpensOnceWhenItAttaches) {
    WindowRequestRouter router;
    const WindowRequest early{"update", Uuid::random()};
    router.open(early);
    EXPECT_TRUE(built.empty());
    router.attach(windows, early);
    EXPECT_EQ(built, std::vector<QString>{"update"});
    // The same request again is not a new one; a closed window stays closed.
    qobject_cast<QWindow*>(windows.window("update"))->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(windows.window("update"), nullptr);
    router.open(early);
    EXPECT_EQ(windows.window("update"), nullptr);
}

TEST_F(ShellWindowsTests, AClosedWindowIsBuiltAfreshByItsFactory) {
    int made = 0;
    ASSERT_TRUE(windows.setFactory("history", [&made]() -> QObject* {
        ++made;
        auto* window = new QWindow();
        window->resize(300, 200);
        return window;
    }));
    EXPECT_FALSE(windows.setFactory("preferences", [] { return nullptr; }));
    windows.open("history");
    auto* window = qobject_cast<QWindow*>(windows.window("history"));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->title(), "History");
    window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(windows.window("history"), nullptr);
    windows.open("history");
    EXPECT_EQ(made, 2);
}

// The program's factories show the windows they build: each is already centred on the screen
// when it shows, before the window manager maps it, and is not moved there once mapped.
TEST_F(ShellWindowsTests, AWindowItsFactoryShowsIsCentredBeforeItMaps) {
    // Where the window was as it showed: its platform window is mapped right after.
    struct Watched final : QWindow {
        std::optional<QPoint> shownAt;
        void showEvent(QShowEvent*) override { shownAt = position(); }
    };
    Watched* made = nullptr;
    ASSERT_TRUE(windows.setFactory("onboarding", [&made]() -> QObject* {
        made = new Watched();
        made->resize(640, 540);
        made->show();
        return made;
    }));
    ASSERT_TRUE(windows.open("onboarding"));
    ASSERT_NE(made, nullptr);
    QRect centred(QPoint(), QSize(640, 540));
    centred.moveCenter(made->screen()->availableGeometry().center());
    EXPECT_EQ(made->shownAt, centred.topLeft());
    EXPECT_EQ(made->position(), centred.topLeft());
}

// A window of fixed size larger than its screen (a small screen at a high scale) is made as large
// as the screen leaves free: none of it is off the screen.
TEST_F(ShellWindowsTests, AWindowLargerThanItsScreenFitsOnIt) {
    QWindow* made = nullptr;
    ASSERT_TRUE(windows.setFactory("history", [&made]() -> QObject* {
        made = new QWindow();
        const QSize tooLarge = made->screen()->availableGeometry().size() + QSize(120, 60);
        made->setMinimumSize(tooLarge);
        made->setMaximumSize(tooLarge);
        made->resize(tooLarge);
        return made;
    }));
    ASSERT_TRUE(windows.open("history"));
    ASSERT_NE(made, nullptr);
    // (The offscreen platform then nudges it by a frame of its own, as no manager of a frameless
    // window does: its place is the journeys' to check.)
    const QRect area = made->screen()->availableGeometry();
    EXPECT_EQ(made->size(), area.size());
    EXPECT_EQ(made->minimumSize(), area.size());
}

// Opened again at once after a close, before the closed window is gone: a new window is built
// and stays, for a Qt Quick window and a widget alike.
TEST_F(ShellWindowsTests, AWindowReopenedRightAfterClosingIsANewOneThatStays) {
    const std::vector<std::pair<std::string, ShellWindows::Factory>> kinds{
        {"window", [] { return new QWindow(); }},
        {"widget", [] { return new QWidget(); }},
    };
    for (const auto& [kind, factory] : kinds) {
        SCOPED_TRACE(kind);
        ASSERT_TRUE(windows.setFactory("history", factory));
        ASSERT_TRUE(windows.open("history"));
        QPointer<QObject> first = windows.window("history");
        if (auto* window = qobject_cast<QWindow*>(first.data())) window->close();
        if (auto* widget = qobject_cast<QWidget*>(first.data())) widget->close();
        ASSERT_TRUE(windows.open("history"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(first.isNull());
        QObject* second = windows.window("history");
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, first.data());
        if (auto* window = qobject_cast<QWindow*>(second)) {
            EXPECT_TRUE(window->isVisible());
        }
        if (auto* widget = qobject_cast<QWidget*>(second)) {
            EXPECT_TRUE(widget->isVisible());
        }
        delete second;
    }
}

// The registry goes with every window still open, shown or closed and waiting for its deletion:
// each is deleted, though deleting a shown one closes it from inside the registry's destructor.
TEST_F(ShellWindowsTests, AllWindowsGoWithTheRegistry) {
    std::vector<QPointer<QObject>> made;
    {
        ShellWindows registry;
        ASSERT_TRUE(registry.setFactory("settings", [] { return new QWindow(); }));
        ASSERT_TRUE(registry.setFactory("history", [] { return new QWidget(); }));
        for (const auto& scene : ShellWindows::scenes()) {
            ASSERT_TRUE(registry.open(scene.id));
            made.emplace_back(registry.window(scene.id));
        }
        qobject_cast<QWindow*>(registry.window("update"))->close();
        ASSERT_EQ(registry.window("update"), nullptr);
    }
    for (const auto& window : made) EXPECT_TRUE(window.isNull());
}

} // namespace
} // namespace quenlot
