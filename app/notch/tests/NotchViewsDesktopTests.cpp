// The real notch views in the real panel on an X server with a window manager and a compositor:
// screenshots of the closed island, the island with a focus ring, a toast and a card, kept in the
// build folder, each checked for the black surface at the top centre and for what it draws on
// it; and a card's button clicked with the pointer reaching the action handler.
#include "notch/NotchController.h"

#include "platform/testing/Wait.h"

#include "DesktopTesting.h"

#include <QImage>
#include <QProcess>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace quenlot;
using platform::testing::waitUntil;

using notchtest::count;
using notchtest::isBlack;
using notchtest::isBright;
using notchtest::ViewsOnDesktop;

TEST_F(ViewsOnDesktop, ClosedIslandAndFocusRing) {
    notch->setCompact(std::nullopt, primary(), false, true);
    const double w = notch->model().notchSize().width();
    ASSERT_TRUE(screenshot("notch-views-island.png", w, [&](const QImage& image, QRect s) {
        // All black: nothing is drawn on the idle island.
        return blackAtTopCentre(image, s) && count(image, s.adjusted(4, 4, -4, -4), isBright) == 0;
    })) << "the idle island never showed";

    const Date now = clock.now();
    notch->setCompact(CompactActivity(compactActivity::Focus{Date(now.seconds - 600), Date(now.seconds + 2400), ""}),
                      primary(), false, true);
    ASSERT_TRUE(screenshot("notch-views-focus-ring.png", w + 60, [&](const QImage& image, QRect s) {
        // The wings: the ring at the right end, the icon at the left, black in the middle.
        const QRect right(s.right() - 30, s.top(), 30, s.height());
        return blackAtTopCentre(image, s) && count(image, right, isBright) > 20;
    })) << "the focus ring never showed";
}

TEST_F(ViewsOnDesktop, ExpandedToastAndCard) {
    notch->show(NotchToast{"checkmark.circle", "Pinned as your task", "Reminders come only for it"}, primary(), false,
                false, std::nullopt);
    ASSERT_TRUE(screenshot("notch-views-toast.png", 468, [&](const QImage& image, QRect s) {
        const QQuickItem* title = find("toastTitle");
        // The title's white text on the black card.
        return title && blackAtTopCentre(image, s) && count(image, onDesktop(title), isBright) > 40;
    })) << "the toast never showed";

    ContextInfo context;
    context.key = ContextKey("org.example.editor|report.txt");
    context.bundleID = "org.example.editor";
    context.appName = "Editor";
    context.title = "report.txt";
    notch->show(Breadcrumb{context, clock.now(), std::nullopt, true}, primary(), false, false, std::nullopt);
    ASSERT_TRUE(screenshot("notch-views-card.png", 468, [&](const QImage& image, QRect s) {
        // The card with its texts and buttons, grown below the toast's height.
        return notch->model().content() && std::holds_alternative<Breadcrumb>(*notch->model().content()) &&
               s.height() > 120 && blackAtTopCentre(image, s) &&
               count(image, s.adjusted(22, 40, -22, -22), isBright) > 200;
    })) << "the card never showed";
}

TEST_F(ViewsOnDesktop, AClickOnACardButtonReachesTheActionHandler) {
    notch->show(GentleSuggestion{}, primary(), false, false, std::nullopt);
    QQuickItem* button = nullptr;
    // A button of the card ("action:<the action it sends>"), once the card has settled.
    ASSERT_TRUE(waitUntil([&] {
        button = find([](const QString& name) { return name.startsWith(QLatin1String("action:")); });
        if (!button || !button->isEnabled()) return false;
        const QRect r = onDesktop(button);
        return r.width() > 0 && surface().contains(r) && notch->panel().isVisible() && button->opacity() == 1 &&
               button->window()->isExposed();
    })) << "the card's button never showed";
    const QPoint centre = onDesktop(button).center();
    ASSERT_TRUE(waitUntil([&] {
        if (!actions.empty()) return true;
        notchtest::run("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", "1"});
        return waitUntil([&] { return !actions.empty(); }, 1000);
    })) << "the click never reached the card";
    EXPECT_EQ("action:" + QString::fromUtf8(caseName(actions.front()).data()), button->objectName());
}

int main(int argc, char** argv) { return notchtest::runDesktopTests(argc, argv, notchtest::ownBundle); }
