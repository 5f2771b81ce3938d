// The task switcher, the morning recap and the week review in the real notch panel on an X
// server with a window manager and a compositor: each is shown through the notch controller
// with its real root view, and a screenshot of the panel is kept in the build folder.
#include "notch/Kit.h"
#include "notch/NotchController.h"
#include "notch/NotchHostingView.h"
#include "notch/SwitcherTexts.h"

#include "platform/testing/Wait.h"

#include "DesktopTesting.h"

#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace quenlot;
using platform::testing::waitUntil;

namespace {

// Applications the test desktop has, so that rows show real icons.
ContextInfo context(const std::string& bundleID, const std::string& app, const std::string& title) {
    ContextInfo c;
    c.key = ContextKey(bundleID + "|" + title);
    c.bundleID = bundleID;
    c.appName = app;
    c.title = title;
    return c;
}

struct CardsOnDesktop : notchtest::NotchOnDesktop {
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDisplay());
        workspace = platform::x11::makeWorkspace(connection);
        Kit::install(&clock, workspace.get());
        SwitcherTexts::installShortcutTexts([](const QString& name) {
            return name == "parkThought" ? QStringLiteral("Alt+Super+K") : QStringLiteral("Alt+Super+J");
        });
        notch = std::make_unique<NotchController>(scheduler, *screens, *focus, haptics, NotchHostingView::rootView());
        ASSERT_TRUE(notch->viewErrors().isEmpty()) << notch->viewErrors().value(0).toString().toStdString();
        // Nothing here acts on what the cards send.
        notch->model().onAction = [](const NotchAction&) {};
    }

    void TearDown() override {
        notch.reset();
        SwitcherTexts::installShortcutTexts(nullptr);
        Kit::install(nullptr, nullptr);
    }

    // Shows the card and keeps a picture of the panel once the surface has reached its height
    // and stopped growing, and it holds drawn text (light pixels on the black surface).
    bool screenshot(const NotchContent& content, const QString& name, double minimumHeight, int minimumLight = 200) {
        notch->show(content, primary(), false, false, std::nullopt);
        const QString file = QStringLiteral(QUENLOT_ARTIFACT_DIR "/") + name;
        QRect last;
        return waitUntil([&] {
            const QRect card = surface();
            const bool settled = card == last && card.height() >= minimumHeight;
            last = card;
            if (!settled) return false;
            const QString whole = file + QStringLiteral(".screen.png");
            const QImage image = notchtest::grabScreen(whole).copy(notch->panel().geometry());
            QFile::remove(whole);
            if (image.isNull()) return false;
            int light = 0;
            const QRect inside = card.translated(-notch->panel().geometry().topLeft());
            for (int y = inside.top(); y < inside.bottom(); y += 2)
                for (int x = inside.left(); x < inside.right(); x += 2)
                    if (image.pixelColor(x, y).lightness() > 100) ++light;
            if (light < minimumLight || image.pixelColor(inside.left() + 30, inside.top() + 3) != QColor(Qt::black)) return false;
            return image.save(file);
        });
    }
};

} // namespace

TEST_F(CardsOnDesktop, TaskSwitcherWithProjectsAndRecentTasks) {
    TaskSwitcher s;
    s.current = SwitcherTask{context("org.xfce.mousepad", "Mousepad", "pricing.md"), "draft the pricing page",
                             std::nullopt, 47 * 60, false};
    s.currentProject = "acme-site";
    s.projects = {SwitcherProject{"Billing", "billing", context("debian-xterm", "XTerm", "cargo test"), std::nullopt,
                                  2 * 3600 + 10 * 60, true}};
    s.recent = {
        SwitcherTask{context("firefox-esr", "Firefox ESR", "Release checklist"), "check the changelog",
                     clock.now() - 25 * 60, 0, true},
        SwitcherTask{context("vim", "Vim", "notes.txt"), std::nullopt, clock.now() - 3 * 3600, 0, false},
    };
    s.nextMeeting = TaskSwitcher::NextMeeting{"Standup", clock.now() + 14 * 60};
    s.focus = FocusStatus{clock.now() - 10 * 60, clock.now() + 15 * 60, false};
    s.focusMinutes = 25;
    s.parkedCount = 2;
    s.isDayTask = true;
    EXPECT_TRUE(screenshot(s, "card-switcher.png", 300)) << "the switcher never showed";

    notch->close();
    ASSERT_TRUE(waitUntil([&] { return !notch->panel().isVisible(); }));
    TaskSwitcher empty;
    empty.focusMinutes = 25;
    EXPECT_TRUE(screenshot(empty, "card-switcher-empty.png", 60, 60)) << "the empty switcher never showed";
}

TEST_F(CardsOnDesktop, MorningRecap) {
    const MorningRecap recap{clock.now() - 86'400,
                             context("org.xfce.mousepad", "Mousepad", "parser.rs"),
                             "finish the lexer, then the error messages",
                             "2 hr, 5 min on your tasks, mostly on parser.rs. The tests went green late in the "
                             "afternoon, and the error messages are the one thing still open.",
                             true,
                             WorkspaceSnapshot{},
                             true};
    EXPECT_TRUE(screenshot(recap, "card-morning.png", 200)) << "the recap never showed";
}

TEST_F(CardsOnDesktop, WeekReview) {
    WeekSummary w;
    w.totalFocus = 11 * 3600 + 20 * 60;
    w.sessions = 1;
    w.returns = 7;
    w.bestDay = WeekSummary::DayTime{clock.now() - 2 * 86'400, 3 * 3600 + 5 * 60};
    w.projects = {{"acme-site", 5 * 3600 + 40 * 60},
                  {"A project with a very long name that has to give way to its duration on the right", 45 * 60},
                  {"Billing", 3 * 3600}};
    EXPECT_TRUE(screenshot(w, "card-week.png", 250)) << "the week review never showed";
}

int main(int argc, char** argv) { return notchtest::runDesktopTests(argc, argv, notchtest::ownBundle); }
