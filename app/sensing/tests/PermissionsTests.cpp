#include "SensingTestSupport.h"

#include "sensing/Permissions.h"

namespace quenlot {
namespace {

using namespace quenlot::testing;

struct PermissionsTest : SensingTest {
    std::unique_ptr<Permissions> make(bool trusted) {
        desktop.trust.setTrusted(trusted);
        auto permissions = std::make_unique<Permissions>(desktop.trust, scheduler, logger(LogCategory::permissions));
        QObject::connect(permissions.get(), &Permissions::isAccessibilityTrustedChanged,
                         [this](bool value) { published.push_back(value); });
        return permissions;
    }
    std::vector<bool> published;
};

TEST_F(PermissionsTest, AGrantIsNoticedWithinTwoSecondsAndARevocationAtTheNextThirtySecondPoll) {
    auto permissions = make(false);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
    permissions->start();
    permissions->start();
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "one poll, however often it is started";

    scheduler.advance(1);
    desktop.trust.setTrusted(true);
    scheduler.advance(0.99);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
    scheduler.advance(0.01);
    EXPECT_TRUE(permissions->isAccessibilityTrusted());

    desktop.trust.setTrusted(false);
    scheduler.advance(29.99);
    EXPECT_TRUE(permissions->isAccessibilityTrusted()) << "a trusted process checks every 30 s";
    scheduler.advance(0.01);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
    scheduler.advance(10);
    EXPECT_EQ(published, (std::vector<bool>{true, false}));
    EXPECT_EQ(logged(LogCategory::permissions, platform::LogLevel::info),
              (std::vector<std::string>{"Accessibilité : accordée", "Accessibilité : retirée"}));
}

TEST_F(PermissionsTest, TheSystemsNotificationBringsChecksAfterPointThreeAndOnePointEightSeconds) {
    auto permissions = make(true);
    permissions->start();
    scheduler.advance(5);
    desktop.trust.setTrusted(false, true);
    scheduler.advance(0.29);
    EXPECT_TRUE(permissions->isAccessibilityTrusted());
    scheduler.advance(0.01);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());

    // A change that comes between the two checks is caught by the second one.
    scheduler.advance(0.5);
    desktop.trust.setTrusted(true);
    scheduler.advance(0.99);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
    scheduler.advance(0.01);
    EXPECT_TRUE(permissions->isAccessibilityTrusted());
    EXPECT_EQ(published, (std::vector<bool>{false, true}));
}

// Any client of the session bus can make the launcher's name come and go a thousand times a
// second: a burst is one round of checks, and those during a round one more round after it.
TEST_F(PermissionsTest, AThousandNotificationsCostOneRoundOfChecksAndThoseDuringItOneMore) {
    auto permissions = make(true);
    permissions->start();
    scheduler.advance(1);
    const int before = desktop.trust.checks;
    for (int i = 0; i < 1000; ++i) desktop.trust.setTrusted(true, true);
    EXPECT_EQ(scheduler.pendingCount(), 2u) << "the poll and one round of checks";
    scheduler.advance(1.8);
    EXPECT_EQ(desktop.trust.checks - before, 2);

    desktop.trust.setTrusted(true, true);
    scheduler.advance(0.3);
    // More between the round's two checks, a revocation among them: the round's second check
    // catches it, and one more round follows for them.
    for (int i = 0; i < 1000; ++i) desktop.trust.setTrusted(true, true);
    desktop.trust.setTrusted(false, true);
    scheduler.advance(1.49);
    EXPECT_EQ(desktop.trust.checks - before, 3);
    scheduler.advance(0.01);
    EXPECT_FALSE(permissions->isAccessibilityTrusted());
    scheduler.advance(1.8);
    EXPECT_EQ(desktop.trust.checks - before, 6);
    EXPECT_EQ(scheduler.pendingCount(), 1u) << "the poll alone";
}

TEST_F(PermissionsTest, ThePromptPublishesWithoutLoggingAndOpensNothingWhenTrusted) {
    auto trusted = make(true);
    trusted->prompt();
    EXPECT_TRUE(published.empty());

    auto permissions = make(false);
    desktop.trust.grantsOnPrompt = true;
    permissions->prompt();
    EXPECT_TRUE(permissions->isAccessibilityTrusted());
    permissions->refresh();
    EXPECT_EQ(published, (std::vector<bool>{true}));
    EXPECT_TRUE(logged(LogCategory::permissions).empty());

    Permissions::openSettings(desktop.trust);
    EXPECT_EQ(desktop.trust.settingsOpened, 1);
}

} // namespace
} // namespace quenlot
