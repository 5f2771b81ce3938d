#include "update/Updater.h"

#include "platform/Clock.h"
#include "platform/VirtualScheduler.h"

#include "ContextCore/DailyRules.h"

#include <gtest/gtest.h>

#include <memory>

namespace quenlot::update {
namespace {

using Kind = UpdatePhase::Kind;

// Counts what the bridge asks of the framework.
struct FakeFramework final : UpdateFramework {
    std::optional<UpdateError> startError;
    std::optional<Date> lastCheck;
    int starts = 0;
    int backgroundChecks = 0;
    int userChecks = 0;

    std::optional<UpdateError> start() override {
        ++starts;
        return startError;
    }
    std::optional<Date> lastUpdateCheckDate() const override { return lastCheck; }
    void checkForUpdatesInBackground() override { ++backgroundChecks; }
    void checkForUpdates() override { ++userChecks; }
};

struct BridgeTest : ::testing::Test {
    platform::VirtualClock clock{Date(800'000'000)};
    platform::MemoryUserDefaults defaults;
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    FakeFramework* framework = nullptr;
    int factoryCalls = 0;
    std::optional<UpdateError> startError;
    int windows = 0;
    std::unique_ptr<Updater> updater;

    void SetUp() override { updater = make(true); }

    std::unique_ptr<Updater> make(bool withFeed) {
        UpdateFrameworkFactory factory;
        if (withFeed) {
            factory = [this](UserDriver&, UpdaterDelegate&) {
                ++factoryCalls;
                auto made = std::make_unique<FakeFramework>();
                made->startError = startError;
                made->lastCheck = Date(799'000'000);
                framework = made.get();
                return made;
            };
        }
        platform::LogConfiguration configuration;
        configuration.threshold = platform::LogLevel::debug;
        configuration.sink = sink;
        auto made = std::make_unique<Updater>(std::move(factory), defaults, clock,
                                              platform::Logger("test", "Updates", configuration));
        made->onShowWindow = [this] { ++windows; };
        return made;
    }

    // A reply that records its answer: none while unanswered, nullopt-in-optional when dropped.
    static ChoiceReply recording(std::optional<std::optional<UserChoice>>& answer) {
        return ChoiceReply([&answer](std::optional<UserChoice> choice) { answer = choice; });
    }

    UpdateItem item(std::string version) {
        UpdateItem found;
        found.version = version;
        found.displayVersion = version;
        return found;
    }
};

TEST_F(BridgeTest, WithoutAFeedNothingStartsAndNothingIsChecked) {
    auto bare = make(false);
    bare->start();
    bare->checkForUpdates();
    EXPECT_FALSE(bare->isRunning());
    EXPECT_EQ(bare->phase(), UpdatePhase::of(Kind::idle));
    EXPECT_EQ(bare->lastCheckDate(), std::nullopt);
}

// The test build has no feed: the program's factory makes nothing, and the log says why.
TEST_F(BridgeTest, WithoutAFeedInTheBuildTheLogSaysWhyUpdatesAreOff) {
    platform::VirtualScheduler scheduler{clock};
    platform::LogConfiguration configuration;
    configuration.sink = sink;
    const auto factory = softwareUpdaterFactory(scheduler, defaults, "com.quenlot.test", "1.0",
                                                platform::Logger("test", "Updates", configuration));
    EXPECT_FALSE(factory);
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::notice);
    EXPECT_EQ(entries[0].message,
              "Mises à jour désactivées : cette version n'a ni adresse de flux HTTPS ni clé de publication valable");
}

TEST_F(BridgeTest, StartsOnceAndAsksForOneBackgroundCheck) {
    updater->start();
    updater->start();
    EXPECT_EQ(factoryCalls, 1);
    ASSERT_TRUE(updater->isRunning());
    EXPECT_EQ(framework->backgroundChecks, 1);
    EXPECT_EQ(updater->lastCheckDate(), Date(799'000'000));
}

TEST_F(BridgeTest, AFrameworkThatFailsToStartIsLoggedAndLeftOut) {
    startError = UpdateError{UpdateError::Kind::configuration, "no key"};
    updater->start();
    EXPECT_FALSE(updater->isRunning());
    updater->checkForUpdates();
    EXPECT_EQ(updater->phase(), UpdatePhase::of(Kind::idle));
    const auto entries = sink->entries();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].level, platform::LogLevel::error);
    EXPECT_EQ(entries[0].message, "Le module de mise à jour n'a pas démarré : no key");
}

TEST_F(BridgeTest, EveryCallOfTheFrameworkSetsItsPhase) {
    updater->start();
    updater->userCheckStarted([] {});
    EXPECT_EQ(updater->phase(), UpdatePhase::of(Kind::checking));
    EXPECT_TRUE(updater->canCancel());

    updater->updateFound(item("2.0"), {}, ChoiceReply([](auto) {}));
    EXPECT_EQ(updater->phase(), UpdatePhase::available("2.0"));
    EXPECT_FALSE(updater->canCancel()) << "the check's cancel is dropped once an update is found";
    EXPECT_EQ(updater->pendingVersion(), "2.0");
    EXPECT_EQ(windows, 1);

    updater->downloadStarted([] {});
    EXPECT_EQ(updater->phase(), UpdatePhase::downloading(std::nullopt));
    updater->downloadDataReceived(10);
    EXPECT_EQ(updater->phase(), UpdatePhase::downloading(std::nullopt)) << "no size announced yet";
    updater->downloadLengthAnnounced(100);
    updater->downloadDataReceived(15);
    EXPECT_EQ(updater->phase(), UpdatePhase::downloading(0.25));
    updater->downloadDataReceived(500);
    EXPECT_EQ(updater->phase(), UpdatePhase::downloading(1.0)) << "more than announced shows 1";

    updater->extractionStarted();
    EXPECT_EQ(updater->phase(), UpdatePhase::extracting(0));
    EXPECT_FALSE(updater->canCancel());
    updater->extractionProgress(0.5);
    EXPECT_EQ(updater->phase(), UpdatePhase::extracting(0.5));

    std::optional<std::optional<UserChoice>> install;
    updater->readyToInstallAndRelaunch(recording(install));
    EXPECT_EQ(updater->phase(), UpdatePhase::of(Kind::installing));
    EXPECT_EQ(install, std::optional<UserChoice>(UserChoice::install));
}

TEST_F(BridgeTest, DismissLeavesOnlyUpToDateAndFailedInPlace) {
    struct Case {
        std::function<void(Updater&)> reach;
        Kind after;
    };
    const std::vector<Case> cases{
        {[](Updater& u) { u.userCheckStarted([] {}); }, Kind::idle},
        {[this](Updater& u) { u.updateFound(item("2.0"), {}, ChoiceReply([](auto) {})); }, Kind::idle},
        {[](Updater& u) { u.downloadStarted([] {}); }, Kind::idle},
        {[](Updater& u) { u.extractionStarted(); }, Kind::idle},
        {[](Updater& u) { u.installing(false, {}); }, Kind::idle},
        {[](Updater& u) { u.noUpdateFound({UpdateError::Kind::noUpdate, "none"}, Acknowledgement()); }, Kind::upToDate},
        {[](Updater& u) { u.updaterError({UpdateError::Kind::network, "offline"}, Acknowledgement()); }, Kind::failed},
    };
    for (const auto& c : cases) {
        auto bridge = make(true);
        c.reach(*bridge);
        bridge->dismissUpdateInstallation();
        EXPECT_EQ(bridge->phase().kind, c.after) << phaseName(c.after).toStdString();
        EXPECT_FALSE(bridge->canAnswer());
        EXPECT_FALSE(bridge->canCancel());
    }
}

TEST_F(BridgeTest, NoUpdateClearsThePendingVersionAndDismissDoesNot) {
    updater->updateFound(item("2.0"), {}, ChoiceReply([](auto) {}));
    updater->dismissUpdateInstallation();
    EXPECT_EQ(updater->pendingVersion(), "2.0");
    bool acknowledged = false;
    updater->noUpdateFound({UpdateError::Kind::noUpdate, ""}, Acknowledgement([&] { acknowledged = true; }));
    EXPECT_TRUE(acknowledged);
    EXPECT_EQ(updater->pendingVersion(), std::nullopt);
}

TEST_F(BridgeTest, ASecondFoundUpdateAnswersTheFirstQuestionLaterAndKeepsOnlyTheSecond) {
    std::optional<std::optional<UserChoice>> first, second;
    updater->updateFound(item("2.0"), {}, recording(first));
    updater->updateFound(item("2.1"), {.userInitiated = true}, recording(second));
    ASSERT_TRUE(first.has_value()) << "the first question must not be left unanswered";
    EXPECT_EQ(*first, std::nullopt);
    EXPECT_FALSE(second.has_value());

    updater->answer(true);
    updater->answer(true);  // a double "Update Now"
    EXPECT_EQ(second, std::optional<UserChoice>(UserChoice::install));
    EXPECT_FALSE(updater->canAnswer());
}

TEST_F(BridgeTest, CheckingWhileAnUpdateWaitsBringsTheWindowBackWithoutAsking) {
    updater->start();
    updater->updateFound(item("2.0"), {}, ChoiceReply([](auto) {}));
    updater->checkForUpdates();
    EXPECT_EQ(windows, 2);
    EXPECT_EQ(framework->userChecks, 0);
    updater->dismissUpdateInstallation();
    updater->checkForUpdates();
    EXPECT_EQ(framework->userChecks, 1);
}

TEST_F(BridgeTest, AfterLaterTheSameVersionComesBackUnaskedAtMostOnceADay) {
    std::optional<std::optional<UserChoice>> answer;
    updater->updateFound(item("2.0"), {}, ChoiceReply([](auto) {}));
    updater->answer(false);
    updater->dismissUpdateInstallation();
    ASSERT_EQ(windows, 1);

    clock.advance(6 * 3600);  // the next automatic check
    updater->updateFound(item("2.0"), {}, recording(answer));
    EXPECT_EQ(windows, 1);
    EXPECT_EQ(answer, std::optional<UserChoice>(UserChoice::dismiss));
    EXPECT_EQ(updater->pendingVersion(), "2.0") << "the menu keeps offering it";

    updater->updateFound(item("2.0"), {.userInitiated = true}, ChoiceReply([](auto) {}));
    EXPECT_EQ(windows, 2) << "a check the user asked for always shows";
    updater->answer(false);

    clock.advance(24 * 3600);
    updater->updateFound(item("2.0"), {}, ChoiceReply([](auto) {}));
    EXPECT_EQ(windows, 3);
    updater->updateFound(item("2.1"), {}, ChoiceReply([](auto) {}));
    EXPECT_EQ(windows, 4) << "a newer version shows at once";
}

TEST_F(BridgeTest, TheDailyIdentifierTurnsAtMidnightUtc) {
    // 2026-12-14T22:30:00Z; a zone where the local day has already turned.
    clock.setWallTime(Date::fromUnix(1'797'287'400));
    clock.setCalendar(Calendar("Asia/Tokyo", "en_US"));
    const auto first = updater->feedParameters();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].key, "mac");
    EXPECT_EQ(first[0].displayKey, "Mac");
    EXPECT_EQ(first[0].displayValue, "Identifiant anonyme du jour");
    EXPECT_EQ(first[0].value.size(), 36u);

    clock.advance(3600);  // 23:30 UTC: a new local day in Tokyo, the same UTC day
    EXPECT_EQ(updater->feedParameters()[0].value, first[0].value);

    clock.advance(3600);  // 00:30 UTC
    const auto next = updater->feedParameters()[0].value;
    EXPECT_NE(next, first[0].value);
    const auto stored = defaults.value(Updater::dailyIDKey);
    ASSERT_TRUE(stored && stored->data());
    const auto record = DailyID::fromStoredText(
        std::string_view(reinterpret_cast<const char*>(stored->data()->data()), stored->data()->size()));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->day, "2026-12-15");
    EXPECT_EQ(record->value, next);

    defaults.set(Updater::dailyIDKey, platform::DefaultsValue::Data{'{', 'x'});
    EXPECT_NE(updater->feedParameters()[0].value, next) << "a record that does not decode is replaced";
}

} // namespace
} // namespace quenlot::update
