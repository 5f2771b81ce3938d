#include "notch/NotchModel.h"

#include "platform/Clock.h"
#include "platform/fake/FakeDesktop.h"

#include <QMetaMethod>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace quenlot;

namespace {

ContextInfo reportTask() {
    ContextInfo c;
    c.key = ContextKey("org.example.editor|report.txt");
    c.bundleID = "org.example.editor";
    c.title = "report.txt";
    return c;
}

const NotchContent question = ResumeQuestion{reportTask(), questionReason::Leaving{}};
NotchContent breadcrumb(double leftAt) { return Breadcrumb{reportTask(), Date(leftAt), std::nullopt, false}; }

// Counts every notification the model sends, by the name of what changed.
class Notifications {
public:
    explicit Notifications(QObject& object) {
        const QMetaObject* meta = object.metaObject();
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod method = meta->method(i);
            if (method.methodType() != QMetaMethod::Signal) continue;
            std::string name = method.name().toStdString();
            name.erase(name.size() - std::string("Changed").size());
            spies_.emplace(name, std::make_unique<QSignalSpy>(&object, method));
        }
    }
    // Name → notifications since the last call.
    std::map<std::string, int> take() {
        std::map<std::string, int> result;
        for (auto& [name, spy] : spies_) {
            if (!spy->isEmpty()) result[name] = static_cast<int>(spy->count());
            spy->clear();
        }
        return result;
    }

private:
    std::map<std::string, std::unique_ptr<QSignalSpy>> spies_;
};

using Counts = std::map<std::string, int>;

struct Model : testing::Test {
    platform::VirtualClock clock{Date(1000)};
    NotchModel model{clock};
    Notifications notes{model};
};

} // namespace

TEST_F(Model, StartsWithTheInitialValues) {
    EXPECT_FALSE(model.content());
    EXPECT_EQ(model.change(), NotchChange::opening);
    EXPECT_EQ(model.style(), NotchStyle::notch);
    EXPECT_EQ(model.notchSize(), QSizeF(185, 32));
    EXPECT_EQ(model.menuBarHeight(), 32);
    EXPECT_EQ(model.islandTop(), 2);
    EXPECT_EQ(model.hoverTicksAfter(), Date::distantPast());
    EXPECT_TRUE(model.surfaceFrame().isNull());
}

TEST_F(Model, ContentWritesDeriveTheTransition) {
    struct Step {
        std::string what;
        std::optional<NotchContent> write;
        NotchChange change;
        std::optional<NotchContent> lastContent;
        Counts notified;
    };
    const std::vector<Step> steps{
        {"absent over absent", std::nullopt, NotchChange::opening, std::nullopt, {}},
        {"opening", question, NotchChange::opening, std::nullopt, {{"content", 1}}},
        {"the same content again", question, NotchChange::update, std::nullopt, {{"change", 1}}},
        {"another card", breadcrumb(5), NotchChange::swap, std::nullopt, {{"content", 1}, {"change", 1}}},
        {"the same card, other payload", breadcrumb(6), NotchChange::update, std::nullopt,
         {{"content", 1}, {"change", 1}}},
        {"closing", std::nullopt, NotchChange::closing, breadcrumb(6),
         {{"content", 1}, {"change", 1}, {"lastContent", 1}}},
        {"absent after a close", std::nullopt, NotchChange::closing, breadcrumb(6), {}},
        {"reopening keeps the last card", question, NotchChange::opening, breadcrumb(6),
         {{"content", 1}, {"change", 1}}},
        {"closing on the same last card", std::nullopt, NotchChange::closing, question,
         {{"content", 1}, {"change", 1}, {"lastContent", 1}}},
    };
    for (const auto& step : steps) {
        model.setContent(step.write);
        EXPECT_EQ(model.content(), step.write) << step.what;
        EXPECT_EQ(model.change(), step.change) << step.what;
        EXPECT_EQ(model.lastContent(), step.lastContent) << step.what;
        EXPECT_EQ(notes.take(), step.notified) << step.what;
    }
}

TEST_F(Model, ObserversSeeTheWholeChange) {
    model.setContent(breadcrumb(1));
    std::optional<NotchContent> seenLast;
    NotchChange seenChange = NotchChange::opening;
    QObject watching;  // ends the connection before what it writes goes: the model outlives the test's body
    QObject::connect(&model, &NotchModel::contentChanged, &watching, [&] {
        seenLast = model.lastContent();
        seenChange = model.change();
    });
    model.setContent(std::nullopt);
    EXPECT_EQ(seenChange, NotchChange::closing);
    EXPECT_EQ(seenLast, breadcrumb(1));
}

TEST_F(Model, EqualWritesNotifyNobody) {
    model.setNotchSize(QSizeF(185, 32));
    model.setStyle(NotchStyle::notch);
    model.setDraft(QString());
    model.setCompact(std::nullopt);
    model.setCountdown(std::nullopt);
    EXPECT_EQ(notes.take(), Counts{});

    model.setNotchSize(QSizeF(185, 33));
    // Qt's own size comparison is fuzzy; the model's is exact.
    model.setNotchSize(QSizeF(185, 33.000000000001));
    model.setCompact(compactActivity::Drift{"org.example.editor"});
    model.setCompact(compactActivity::Drift{"org.example.editor"});
    model.setCountdown(Countdown::starting(30, clock.now()));
    model.setCountdown(Countdown::starting(30, clock.now()));
    model.setSelectAllToken(model.selectAllToken() + 1);
    EXPECT_EQ(notes.take(), (Counts{{"notchSize", 2}, {"compact", 1}, {"countdown", 1}, {"selectAllToken", 1}}));
}

TEST_F(Model, CountdownChangesInPlaceNotifyEveryTime) {
    model.pauseCountdown(clock.now());
    EXPECT_EQ(notes.take(), Counts{});  // nothing to change

    model.setCountdown(Countdown::starting(30, clock.now()));
    notes.take();
    model.pauseCountdown(clock.now() + 10);
    model.pauseCountdown(clock.now() + 12);
    model.resumeCountdown(clock.now() + 15);
    EXPECT_EQ(notes.take(), (Counts{{"countdown", 3}}));
    EXPECT_EQ(model.countdown()->pausedTotal, 5);
}

TEST_F(Model, SurfaceFrameCallsBackOnlyOnChange) {
    int calls = 0;
    model.setSurfaceFrame(QRectF(0, 0, 10, 10));  // nothing installed: nothing happens
    model.onSurfaceFrame = [&] { ++calls; };
    model.setSurfaceFrame(QRectF(0, 0, 10, 10));
    model.setSurfaceFrame(QRectF(0, 0, 10, 10.5));
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(model.surfaceFrame(), QRectF(0, 0, 10, 10.5));
    EXPECT_EQ(notes.take(), Counts{});
}

TEST_F(Model, HoverTicksOncePerPositionAndNotBeforeTheirTime) {
    std::vector<NotchHaptic> haptics;
    model.onHaptic = [&](NotchHaptic h) { haptics.push_back(h); };

    model.setHoverTicksAfter(clock.now() + 0.5);
    model.setLastTickMouse(QPointF(1, 1));
    model.hoverTick(QPointF(10, 10));
    EXPECT_TRUE(haptics.empty());
    EXPECT_EQ(model.lastTickMouse(), QPointF(1, 1));

    clock.advance(0.5);
    model.hoverTick(QPointF(10, 10));
    model.hoverTick(QPointF(10, 10));
    model.hoverTick(QPointF(10, 11));
    EXPECT_EQ(haptics, (std::vector<NotchHaptic>{NotchHaptic::tick, NotchHaptic::tick}));
}

TEST_F(Model, CallbacksNeverInstalledDoNothing) {
    model.send(action::GoBack{});
    model.play(NotchHaptic::open);

    std::vector<std::string> sent;
    model.onAction = [&](const NotchAction& a) { sent.emplace_back(caseName(a)); };
    model.send(action::SubmitNote{"where I was"});
    EXPECT_EQ(sent, std::vector<std::string>{"submitNote"});
}

TEST(NotchModelDemo, TakesTheIslandLookWithoutANotchedScreen) {
    platform::VirtualClock clock;
    const NotchCoordinates flat(platform::fake::FakeScreens::external(0).frame);
    const std::vector<NotchScreen> external{flat.screen(platform::fake::FakeScreens::external(0))};
    const auto demo = NotchModel::makeDemo(clock, external);
    EXPECT_EQ(demo->style(), NotchStyle::island);
    EXPECT_EQ(demo->notchSize(), QSizeF(68, 20));
    EXPECT_TRUE(demo->showsIsland());
    EXPECT_EQ(demo->islandTop(), 8);

    const auto notched = platform::fake::FakeScreens::builtInNotched();
    const std::vector<NotchScreen> laptop{NotchCoordinates(notched.frame).screen(notched)};
    const auto withNotch = NotchModel::makeDemo(clock, laptop);
    EXPECT_EQ(withNotch->style(), NotchStyle::notch);
    EXPECT_EQ(withNotch->notchSize(), QSizeF(185, 32));
    EXPECT_FALSE(withNotch->showsIsland());
}
