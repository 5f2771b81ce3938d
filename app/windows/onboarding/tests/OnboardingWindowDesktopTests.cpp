// The first-run window on the headless desktop over the application model: every step drawn
// (screenshots kept in the build folder), the footer on each, the demo stepping on virtual
// time, and a reopened window starting over at the welcome step.
#include "ModelHarness.h"

#include "windows/onboarding/OnboardingWindow.h"

#include "notch/Kit.h"
#include "shortcuts/ShortcutCenter.h"

#include "platform/testing/QuickItems.h"
#include "platform/testing/Wait.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

using namespace quenlot;
using platform::testing::waitUntil;
using platform::testing::grabWhenDrawn;

namespace {

QQuickItem* findIn(QQuickItem* item, const QString& name) {
    return platform::testing::findItem(item, name, platform::testing::Visibility::shownOnly);
}

struct OnboardingDesktop : quenlot::testing::ModelHarness {
    QQmlEngine engine;
    platform::MemoryUserDefaults shortcutDefaults;
    std::unique_ptr<ShortcutCenter> shortcuts;
    std::unique_ptr<OnboardingWindow> onboarding;
    QTemporaryDir home;

    void SetUp() override {
        desktop.trust.setTrusted(false);
        desktop.workspace.install("code", "Visual Studio Code");
        make();
        Kit::install(&clock, &desktop.workspace);
        shortcuts = std::make_unique<ShortcutCenter>(nullptr, shortcutDefaults, logger("Shortcuts"));
        ShortcutCenter::setShared(shortcuts.get());
        OnboardingWindow::Services services{desktop.workspace, desktop.screens, desktop.trust, scheduler};
        services.loginItem.autostartFolder = std::filesystem::path(home.path().toStdString()) / "autostart";
        services.loginItem.executable = "/usr/bin/quenlot";
        onboarding = std::make_unique<OnboardingWindow>(*model, std::move(services), engine);
        open();
    }

    void TearDown() override {
        onboarding.reset();
        ShortcutCenter::setShared(nullptr);
        shortcuts.reset();
        Kit::install(nullptr, nullptr);
        ModelHarness::TearDown();
    }

    void open() {
        onboarding->show();
        ASSERT_TRUE(onboarding->window());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(onboarding->window()));
    }

    QQuickItem* find(const char* name) { return findIn(onboarding->window()->contentItem(), QString::fromLatin1(name)); }

    // The step's view has slid into place.
    bool settled() {
        return waitUntil([&] {
            QQuickItem* steps = find("steps");
            return steps && !steps->property("busy").toBool();
        });
    }

    QString primaryTitle() { return find("primaryButton")->property("text").toString(); }

    void shoot(const char* name) {
        const QImage shot = grabWhenDrawn(onboarding->window());
        ASSERT_FALSE(shot.isNull());
        // Every tile on show draws its white symbol.
        for (QQuickItem* symbol : platform::testing::findShownItems(onboarding->window()->contentItem(), "tileSymbol")) {
            EXPECT_GT(platform::testing::shareOfItem(shot, symbol->parentItem(), onboarding->window()->devicePixelRatio(),
                                                     platform::testing::isNearWhite),
                      0.02)
                << name << ": a tile without its symbol";
        }
        EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/onboarding-%1.png").arg(QLatin1String(name))));
    }
};

TEST_F(OnboardingDesktop, EveryStepWithItsFooter) {
    OnboardingFlow* flow = onboarding->flow();
    ASSERT_TRUE(flow);
    ASSERT_TRUE(settled());
    EXPECT_EQ(primaryTitle(), "Get Started");
    EXPECT_EQ(find("backButton"), nullptr);
    EXPECT_EQ(find("progressDots")->childItems().size(), 7);  // six dots and their repeater
    shoot("1-welcome");

    flow->next();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(find("demoStep"));
    EXPECT_TRUE(find("backButton"));
    EXPECT_EQ(primaryTitle(), "Continue");
    QQuickItem* caption = find("caption");
    ASSERT_TRUE(caption);
    const QString first = caption->property("text").toString();
    EXPECT_TRUE(first.startsWith("Pin your task."));
    scheduler.advance(DemoPlayer::sceneInterval);
    ASSERT_TRUE(waitUntil([&] { return caption->property("text").toString() != first; }));
    QTest::qWait(700);  // the notch's own opening animation
    shoot("2-demo");

    // The resume offer: the real card in the notch's own colours, its buttons enabled (not the
    // greyed look of a disabled item), and a click on it does nothing.
    const QString second = caption->property("text").toString();
    scheduler.advance(DemoPlayer::sceneInterval);
    ASSERT_TRUE(waitUntil([&] { return caption->property("text").toString() != second; }));
    QTest::qWait(700);
    QQuickItem* miniature = find("miniature");
    ASSERT_TRUE(miniature);
    std::function<void(QQuickItem*)> expectEnabled = [&](QQuickItem* item) {
        EXPECT_TRUE(item->isEnabled()) << item->metaObject()->className() << " " << item->objectName().toStdString();
        for (QQuickItem* child : item->childItems()) expectEnabled(child);
    };
    expectEnabled(miniature);
    const QString offered = caption->property("text").toString();
    QTest::mouseClick(onboarding->window(), Qt::LeftButton, {},
                      miniature->mapToScene(QPointF(miniature->width() / 2, 60)).toPoint());
    EXPECT_EQ(flow->step(), OnboardingStep::demo);
    EXPECT_EQ(caption->property("text").toString(), offered);
    shoot("2-demo-offer");
    // The stage's ground runs diagonally: the top trailing and bottom leading corners share
    // the middle colour, the top leading one is the indigo end.
    {
        const QImage shot = grabWhenDrawn(onboarding->window());
        QQuickItem* stage = find("stage");
        ASSERT_TRUE(stage);
        const qreal ratio = onboarding->window()->devicePixelRatio();
        const auto at = [&](qreal x, qreal y) { return shot.pixelColor((stage->mapToScene(QPointF(x, y)) * ratio).toPoint()); };
        const auto distance = [](QColor a, QColor b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        };
        const QColor topLeading = at(24, 24);
        const QColor topTrailing = at(stage->width() - 24, 24);
        const QColor bottomLeading = at(24, stage->height() - 24);
        EXPECT_LT(distance(topTrailing, bottomLeading), 40);
        EXPECT_GT(distance(topLeading, bottomLeading), 25);
    }

    flow->next();
    ASSERT_TRUE(settled());
    ASSERT_TRUE(find("workdayStep"));
    EXPECT_EQ(find("hoverHintText")->property("text").toString(), "Hover the island anytime to try it.");
    QTest::qWait(700);
    shoot("3-workday");

    flow->next();
    ASSERT_TRUE(settled());
    EXPECT_EQ(primaryTitle(), "Skip for Now");
    EXPECT_TRUE(find("openSettings"));
    shoot("4-permission");
    // Granted elsewhere: the step and the footer follow without a click.
    desktop.trust.setTrusted(true, true);
    model->permissions().refresh();
    ASSERT_TRUE(waitUntil([&] {
        QQuickItem* granted = find("accessGranted");
        return granted && granted->scale() == 1 && granted->opacity() == 1 && !find("openSettings");
    }));
    EXPECT_EQ(primaryTitle(), "Continue");
    shoot("4-permission-granted");

    flow->next();
    ASSERT_TRUE(settled());
    EXPECT_TRUE(find("shortcut-parkThought"));
    EXPECT_TRUE(find("launchAtLogin")->property("checked").toBool());
    shoot("5-finish");

    // While a recorder listens, Return is the recorder's and the step stays.
    QQuickItem* recorder = find("shortcut-parkThought");
    QTest::mouseClick(onboarding->window(), Qt::LeftButton, {},
                      recorder->mapToScene(QPointF(recorder->width() / 2, recorder->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return recorder->property("recording").toBool(); }));
    QTest::keyClick(onboarding->window(), Qt::Key_Return);
    EXPECT_EQ(flow->step(), OnboardingStep::finish);
    QTest::keyClick(onboarding->window(), Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !recorder->property("recording").toBool(); }));

    // Return presses the primary button: the onboarding completes, the login item is written.
    QTest::keyClick(onboarding->window(), Qt::Key_Return);
    ASSERT_TRUE(settled());
    EXPECT_EQ(flow->step(), OnboardingStep::tryIt);
    EXPECT_TRUE(model->hasCompletedOnboarding());
    EXPECT_TRUE(QFile::exists(home.filePath("autostart/com.quenlot.app.desktop")));
    EXPECT_EQ(find("backButton"), nullptr);
    EXPECT_EQ(primaryTitle(), "Skip for Now");
    EXPECT_EQ(find("accessibilityWarning"), nullptr);
    EXPECT_EQ(findIn(find("tourParked"), "caption")->property("text").toString(),
              "Press Alt+Super+K, type an idea, press Return. It comes back later.");
    model->setTour(TourProgress{true, false, true});
    ASSERT_TRUE(waitUntil([&] { return primaryTitle() == "Skip for Now"; }));
    QTest::qWait(500);  // the checks' replace effect settles
    shoot("6-tryit");
    model->setTour(TourProgress{true, true, true});
    ASSERT_TRUE(waitUntil([&] { return primaryTitle() == "Start Using Quenlot"; }));
    // Every row's circle was replaced by its check, and the tile by the green checkmark.
    for (const char* row : {"tourHovered", "tourPinned", "tourParked"}) {
        EXPECT_EQ(findIn(find(row), "tourSymbol")->property("name").toString(), "checkmark.circle.fill") << row;
    }
    EXPECT_EQ(find("tile")->property("symbol").toString(), "checkmark");
    QTest::qWait(500);  // the spring and the replace effect settle
    shoot("6-tryit-done");

    find("primaryButton")->setProperty("focus", true);
    QTest::keyClick(onboarding->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return onboarding->window() == nullptr; }));
}

// The × of the park shortcut's recorder on the shortcuts step removes it, and the field shows
// it gone, as it shows a shortcut recorded elsewhere (in the settings); the try-it step then
// names no keys that park nothing, and follows a shortcut recorded elsewhere while it shows.
TEST_F(OnboardingDesktop, EveryTextOfTheParkShortcutShowsTheOneInForce) {
    OnboardingFlow* flow = onboarding->flow();
    while (flow->step() != OnboardingStep::finish) flow->next();
    ASSERT_TRUE(settled());
    QQuickItem* park = find("shortcut-parkThought");
    QQuickItem* ask = find("shortcut-askResumeNote");
    ASSERT_TRUE(park && ask);
    // What a recorder shows: its label's text (its only text of its own; the ×'s is inside the
    // button).
    const auto shown = [](QQuickItem* field) {
        for (QQuickItem* child : field->childItems()) {
            if (const QVariant text = child->property("text"); text.isValid()) return text.toString().toStdString();
        }
        return std::string();
    };
    ASSERT_EQ(shown(park), "Alt+Super+K");

    // The × at the field's right end: 18 wide, 6 in from it.
    QTest::mouseClick(onboarding->window(), Qt::LeftButton, {},
                      park->mapToScene(QPointF(park->width() - 6 - 9, park->height() / 2)).toPoint());
    ASSERT_TRUE(waitUntil([&] { return !shortcuts->shortcut("parkThought"); }));
    EXPECT_EQ(shortcutDefaults.value("shortcut.parkThought"), platform::DefaultsValue(std::string()));
    EXPECT_EQ(shown(park), "Record Shortcut");
    EXPECT_EQ(shown(ask), "Alt+Super+J");
    shoot("5-finish-park-removed");

    shortcuts->setShortcut("parkThought", platform::KeyShortcut::parse("Ctrl+Alt+P"));
    EXPECT_EQ(shown(park), "Ctrl+Alt+P");
    shortcuts->setShortcut("parkThought", std::nullopt);

    const auto caption = [&] {
        return findIn(find("tourParked"), "caption")->property("text").toString().toStdString();
    };
    flow->next();
    ASSERT_TRUE(settled());
    EXPECT_EQ(caption(), "Choose “Park a Thought…” in the menu, type an idea, press Return. It comes back later.");
    shoot("6-tryit-no-shortcut");
    shortcuts->setShortcut("parkThought", platform::KeyShortcut::parse("Ctrl+Alt+P"));
    EXPECT_EQ(caption(), "Press Ctrl+Alt+P, type an idea, press Return. It comes back later.");
}

TEST_F(OnboardingDesktop, AReopenedWindowStartsOver) {
    onboarding->flow()->next();
    onboarding->flow()->next();
    ASSERT_TRUE(settled());
    onboarding->close();
    ASSERT_TRUE(waitUntil([&] { return onboarding->window() == nullptr; }));
    EXPECT_FALSE(model->hasCompletedOnboarding());
    open();
    ASSERT_TRUE(settled());
    EXPECT_EQ(onboarding->flow()->step(), OnboardingStep::welcome);
    EXPECT_TRUE(onboarding->flow()->launchAtLogin());
    EXPECT_EQ(primaryTitle(), "Get Started");
}

// Opened again right after a close, before the closed window is deleted: a new window that
// stays, at the welcome step. The closed window's flow goes with that window, not only with the
// object that keeps it for the whole process.
TEST_F(OnboardingDesktop, AWindowReopenedRightAfterClosingStaysOpen) {
    onboarding->flow()->next();
    ASSERT_TRUE(settled());
    const QPointer<QWindow> closed = onboarding->window();
    const QPointer<OnboardingFlow> closedFlow = onboarding->flow();
    onboarding->close();
    onboarding->show();
    const QPointer<QWindow> reopened = onboarding->window();
    EXPECT_FALSE(closedFlow.isNull()) << "the closed window's views still read it";
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(closed.isNull());
    EXPECT_TRUE(closedFlow.isNull()) << "the flow of a deleted window is kept";
    ASSERT_FALSE(reopened.isNull());
    ASSERT_TRUE(QTest::qWaitForWindowExposed(reopened));
    EXPECT_EQ(onboarding->window(), reopened);
    ASSERT_TRUE(settled());
    EXPECT_EQ(onboarding->flow()->step(), OnboardingStep::welcome);
    EXPECT_EQ(primaryTitle(), "Get Started");
}

// Destroyed in any state, the object takes its windows and their flows with it (the sanitizer
// build reports a flow left behind as a leak).
TEST_F(OnboardingDesktop, DestroyedOpenOrClosingItLeavesNoWindowBehind) {
    struct Case {
        const char* name;
        std::function<void(OnboardingWindow&)> before;
    };
    const std::vector<Case> cases{
        {"never shown", [](OnboardingWindow&) {}},
        {"open", [](OnboardingWindow& w) { w.show(); }},
        {"closed, not deleted yet",
         [](OnboardingWindow& w) {
             w.show();
             w.close();
         }},
        {"closed and shown again",
         [](OnboardingWindow& w) {
             w.show();
             w.close();
             w.show();
         }},
    };
    onboarding.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OnboardingWindow::Services services{desktop.workspace, desktop.screens, desktop.trust, scheduler};
        auto window = std::make_unique<OnboardingWindow>(*model, std::move(services), engine);
        c.before(*window);
        QList<QPointer<QWindow>> made;
        for (QWindow* top : QGuiApplication::topLevelWindows()) made.append(top);
        window.reset();
        for (const auto& top : made) EXPECT_TRUE(top.isNull()) << "a window outlived its owner";
    }
}

} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing the tests needs no display, and the test runner lists them outside the desktop.
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quenlot"));
    return RUN_ALL_TESTS();
}
