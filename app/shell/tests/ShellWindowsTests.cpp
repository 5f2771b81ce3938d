// The windows by identifier: what a launch opens, a second request raising the open window,
// requests made before the shell watches, and plugging in a real window.
#include "shell/ShellWindows.h"

#include <QApplication>
#include <QWindow>

#include <gtest/gtest.h>

namespace quenlot {
namespace {

struct ShellWindowsTests : ::testing::Test {
    ShellWindows windows;
    std::vector<QString> built;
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

} // namespace
} // namespace quenlot
