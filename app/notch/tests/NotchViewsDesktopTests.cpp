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

namespace {

bool isBlack(QColor c) { return c.red() < 16 && c.green() < 16 && c.blue() < 16; }
bool isBright(QColor c) { return c.lightness() > 150; }

// Pixels of `rect` (clipped to the image) for which `test` holds.
int count(const QImage& image, QRect rect, const std::function<bool(QColor)>& test) {
    rect &= image.rect();
    int n = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x) n += test(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

struct ViewsOnDesktop : notchtest::NotchOnDesktop {
    QProcess backdrop;
    std::vector<NotchAction> actions;

    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(openDisplay());

        // A white window under the panel, so that the black surface stands out.
        backdrop.start("xterm", {"-bg", "white", "-geometry", "220x60+0+0", "-T", "backdrop", "-e", "sleep", "600"});
        ASSERT_TRUE(backdrop.waitForStarted(60000));
        ASSERT_TRUE(waitUntil([&] { return focus->activeWindow() != 0; })) << "the backdrop never showed";

        notch = std::make_unique<NotchController>(scheduler, *screens, *focus, haptics, NotchHostingView::rootView());
        ASSERT_TRUE(notch->viewErrors().isEmpty()) << notch->viewErrors().value(0).toString().toStdString();
        notch->model().onAction = [this](const NotchAction& a) { actions.push_back(a); };
    }

    void TearDown() override {
        notch.reset();
        backdrop.kill();
        backdrop.waitForFinished(60000);
    }

    // A view item's rectangle in desktop pixels.
    QRect onDesktop(const QQuickItem* item) const {
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()))
            .toAlignedRect()
            .translated(notch->panel().geometry().topLeft());
    }
    // A shown item of the views by its name (the visual tree: delegates have no QObject parent).
    QQuickItem* find(const std::function<bool(const QString&)>& named) const {
        std::vector<QQuickItem*> pending{notch->panel().contentItem()};
        while (!pending.empty()) {
            QQuickItem* item = pending.back();
            pending.pop_back();
            if (named(item->objectName()) && item->isVisible()) return item;
            for (QQuickItem* child : item->childItems()) pending.push_back(child);
        }
        return nullptr;
    }
    QQuickItem* find(const QString& name) const {
        return find([&](const QString& n) { return n == name; });
    }

    // The whole screen as it shows, once the surface has `width` and `looksRight` holds for it.
    bool screenshot(const QString& name, double width, const std::function<bool(const QImage&, QRect)>& looksRight) {
        const QString file = QStringLiteral(QUENLOT_ARTIFACT_DIR "/") + name;
        return waitUntil([&] {
            const QRect s = surface();
            if (s.width() != qRound(width)) return false;
            const QImage image = notchtest::grabScreen(file);
            return !image.isNull() && looksRight(image, surface());
        });
    }

    // The surface hangs at the top centre of the screen, black where nothing is drawn on it,
    // with the backdrop beside it.
    static bool blackAtTopCentre(const QImage& image, QRect s) {
        const QPoint centre(s.center().x(), s.top() + 3);
        return std::abs(s.center().x() - image.width() / 2) <= 1 && s.top() < 40 &&
               isBlack(image.pixelColor(s.left() + s.height() / 2, s.top() + s.height() / 2)) &&
               isBlack(image.pixelColor(centre)) && !isBlack(image.pixelColor(s.left() - 20, centre.y()));
    }
};

} // namespace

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
