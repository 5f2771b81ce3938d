#include "update/window/UpdateView.h"

#include "platform/Clock.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quenlot::update {
namespace {

UpdateItem offer(std::string version) {
    UpdateItem item;
    item.version = version;
    item.displayVersion = version;
    return item;
}

using Kind = UpdatePhase::Kind;
using Area = UpdateView::ActionArea;

TEST(UpdateView, EveryPhaseHasItsTextItsActionsAndItsReturnKey) {
    struct Case {
        UpdatePhase phase;
        const char* text;
        Area area;
        bool returnKey;
    };
    const Case cases[] = {
        {UpdatePhase::available("2.0"),
         "A new version is ready. You have 1.4: the update takes a few seconds, then Quenlot restarts.", Area::answer,
         true},
        {UpdatePhase::downloading(0.5), "Downloading the update…", Area::download, false},
        {UpdatePhase::extracting(0.1), "Preparing the update…", Area::extraction, false},
        {UpdatePhase::failed("disk full %1"), "The update didn’t go through: disk full %1", Area::close, true},
        {UpdatePhase::of(Kind::idle), "Quenlot is up to date.", Area::close, true},
        {UpdatePhase::of(Kind::checking), "Checking for updates…", Area::spinner, false},
        {UpdatePhase::of(Kind::installing), "Installing. Quenlot restarts by itself.", Area::spinner, false},
        {UpdatePhase::of(Kind::upToDate), "Quenlot is up to date.", Area::close, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(phaseName(c.phase.kind).toStdString());
        EXPECT_EQ(UpdateView::statusText(c.phase, QStringLiteral("1.4")).toStdString(), c.text);
        EXPECT_EQ(UpdateView::actionArea(c.phase.kind), c.area);
        EXPECT_EQ(UpdateView::returnPressesDefault(c.phase.kind), c.returnKey);
    }
}

struct ViewTest : ::testing::Test {
    platform::VirtualClock clock;
    platform::MemoryUserDefaults defaults;
    Updater updater{{}, defaults, clock, platform::Logger("test", "Updates", {})};
    std::optional<std::optional<UserChoice>> answer;

    ChoiceReply recording() {
        return ChoiceReply([this](std::optional<UserChoice> choice) { answer = choice; });
    }
};

TEST_F(ViewTest, ClosingWhileAnUpdateIsOfferedAnswersLaterAndDuringADownloadNothing) {
    UpdateView view(updater, "1.4");
    updater.updateFound(offer("2.0"), {}, recording());
    EXPECT_EQ(view.versionText(), "v2.0");
    view.windowClosed();
    EXPECT_EQ(answer, std::optional<UserChoice>(UserChoice::dismiss));

    answer.reset();
    updater.updateFound(offer("2.0"), {.userInitiated = true}, recording());
    view.updateNow();
    view.updateNow();
    EXPECT_EQ(answer, std::optional<UserChoice>(UserChoice::install));
    bool cancelled = false;
    updater.downloadStarted([&] { cancelled = true; });
    answer.reset();
    view.windowClosed();
    EXPECT_FALSE(answer.has_value());
    EXPECT_FALSE(cancelled) << "closing the window leaves the download running";
}

TEST_F(ViewTest, OnlyAChangeToIdleOrUpToDateClosesTheWindow) {
    UpdateView view(updater, "1.4");  // opened while idle: stays open
    QSignalSpy closes(&view, &UpdateView::closeRequested);
    updater.downloadStarted([] {});
    updater.downloadLengthAnnounced(10);
    updater.downloadDataReceived(5);
    EXPECT_EQ(closes.count(), 0);
    view.cancel();
    updater.dismissUpdateInstallation();  // the framework's answer to the cancel
    EXPECT_EQ(closes.count(), 1);

    updater.updaterError({UpdateError::Kind::network, "offline"}, Acknowledgement());
    EXPECT_EQ(closes.count(), 1) << "a failure stays on screen";
    view.pressDefault();
    EXPECT_EQ(closes.count(), 2) << "Return presses Close";
}

TEST_F(ViewTest, LaterClosesEvenWithoutAQuestion) {
    UpdateView view(updater, "1.4");
    QSignalSpy closes(&view, &UpdateView::closeRequested);
    view.later();
    EXPECT_EQ(closes.count(), 1);
}

} // namespace
} // namespace quenlot::update
