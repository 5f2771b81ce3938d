// The onboarding's step machine over the application model on the scripted desktop: the steps
// and the footer's buttons, the effects of leaving the shortcuts step (login item, completion),
// the tour cleared on appearing, and the demo steps' fresh miniature.
#include "ModelHarness.h"

#include "windows/onboarding/OnboardingFlow.h"

#include <gtest/gtest.h>

using namespace quenlot;

namespace {

struct Flow : quenlot::testing::ModelHarness {
    bool loginItemEnabled = false;
    std::optional<std::string> registrationFailure;
    int registrations = 0;
    int activations = 0;
    int closes = 0;
    bool hasNotch = false;
    QString recordedParkShortcut;
    int demosMade = 0;
    std::unique_ptr<OnboardingFlow> flow;

    void SetUp() override {
        make();
        flow = makeFlow();
    }

    std::unique_ptr<OnboardingFlow> makeFlow() {
        OnboardingFlow::Services services;
        services.loginItemEnabled = [this] { return loginItemEnabled; };
        services.registerLoginItem = [this]() -> std::optional<std::string> {
            ++registrations;
            if (!registrationFailure) loginItemEnabled = true;
            return registrationFailure;
        };
        services.logger = logger("Onboarding");
        services.activate = [this] { ++activations; };
        services.closeWindow = [this] { ++closes; };
        services.anyScreenHasNotch = [this] { return hasNotch; };
        services.parkShortcutText = [this] { return recordedParkShortcut; };
        services.makeDemo = [this](OnboardingStep step) {
            ++demosMade;
            const auto samples = DemoSamples::make(desktop.workspace, clock.now());
            auto scenes = step == OnboardingStep::demo ? introScenes(samples, clock.now())
                                                       : workdayScenes(samples, clock.now());
            return std::make_unique<DemoPlayer>(std::move(scenes), NotchModel::makeDemo(clock, {}), scheduler);
        };
        return std::make_unique<OnboardingFlow>(*model, std::move(services));
    }
    void TearDown() override {
        flow.reset();
        ModelHarness::TearDown();
    }

    void goTo(OnboardingStep step) {
        while (flow->step() != step) flow->next();
    }
};

TEST(OnboardingSteps, RawValuesTitlesAndBack) {
    EXPECT_EQ(onboardingStepFromRaw(0), OnboardingStep::welcome);
    EXPECT_EQ(onboardingStepFromRaw(5), OnboardingStep::tryIt);
    EXPECT_EQ(onboardingStepFromRaw(-1), std::nullopt);
    EXPECT_EQ(onboardingStepFromRaw(6), std::nullopt);

    struct Case {
        OnboardingStep step;
        bool trusted, tourDone;
        const char* title;
        bool back;
    };
    const Case cases[] = {
        {OnboardingStep::welcome, true, true, "Get Started", false},
        {OnboardingStep::demo, false, false, "Continue", true},
        {OnboardingStep::workday, false, false, "Continue", true},
        {OnboardingStep::permission, false, false, "Skip for Now", true},
        {OnboardingStep::permission, true, false, "Continue", true},
        {OnboardingStep::finish, false, false, "Continue", true},
        {OnboardingStep::tryIt, true, false, "Skip for Now", false},
        {OnboardingStep::tryIt, false, true, "Start Using Quenlot", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(primaryTitle(c.step, c.trusted, c.tourDone, "Quenlot").toStdString(), c.title)
            << static_cast<int>(c.step);
        EXPECT_EQ(offersBack(c.step), c.back) << static_cast<int>(c.step);
    }
}

TEST_F(Flow, NextAndBackWalkTheStepsAndTheLastNextCloses) {
    EXPECT_EQ(flow->step(), OnboardingStep::welcome);
    flow->back();
    EXPECT_EQ(flow->step(), OnboardingStep::welcome);
    for (int raw = 1; raw <= 5; ++raw) {
        flow->next();
        EXPECT_EQ(flow->stepValue(), raw);
    }
    EXPECT_EQ(closes, 0);
    flow->next();
    EXPECT_EQ(flow->step(), OnboardingStep::tryIt);  // the window closes, the step stays
    EXPECT_EQ(closes, 1);

    // Skipping the permission is allowed: with either title the button moves on.
    desktop.trust.setTrusted(false);
    model->permissions().refresh();
    OnboardingFlow other(*model, {});
    other.next();
    other.next();
    other.next();
    ASSERT_EQ(other.step(), OnboardingStep::permission);
    EXPECT_EQ(other.primaryTitleNow(), "Skip for Now");
    desktop.trust.setTrusted(true, true);
    model->permissions().refresh();
    EXPECT_EQ(other.primaryTitleNow(), "Continue");
    other.back();
    EXPECT_EQ(other.step(), OnboardingStep::workday);
}

TEST_F(Flow, LeavingTheShortcutsStepRegistersWhenAskedAndCompletes) {
    struct Case {
        const char* name;
        bool launchAtLogin;
        bool alreadyEnabled;
        std::optional<std::string> failure;
        int registrations;
        std::vector<std::string> logged;
    };
    // A failure is logged, not shown: the tour follows as if it had worked.
    const Case cases[] = {
        {"on, not yet registered", true, false, std::nullopt, 1, {}},
        {"on, already enabled", true, true, std::nullopt, 0, {}},
        {"off: nothing registered, nothing removed", false, false, std::nullopt, 0, {}},
        {"on, registration fails", true, false, std::string("the autostart folder is read-only"), 1,
         {"Élément de connexion non enregistré : the autostart folder is read-only"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        model->setHasCompletedOnboarding(false);
        flow = makeFlow();
        registrations = 0;
        loginItemEnabled = c.alreadyEnabled;
        registrationFailure = c.failure;
        const auto loggedBefore = logged("Onboarding").size();
        goTo(OnboardingStep::finish);
        flow->setLaunchAtLogin(c.launchAtLogin);
        EXPECT_FALSE(model->hasCompletedOnboarding());
        flow->next();
        EXPECT_EQ(flow->step(), OnboardingStep::tryIt);
        EXPECT_EQ(registrations, c.registrations);
        const auto lines = logged("Onboarding");
        EXPECT_EQ(std::vector<std::string>(lines.begin() + static_cast<std::ptrdiff_t>(loggedBefore), lines.end()),
                  c.logged);
        EXPECT_TRUE(model->hasCompletedOnboarding());
        EXPECT_EQ(defaults.values.boolValue(AppModel::Keys::hasCompletedOnboarding), true);
    }
}

TEST_F(Flow, ANewFlowStartsAtWelcomeWithLaunchAtLoginOn) {
    goTo(OnboardingStep::finish);
    flow->setLaunchAtLogin(false);
    OnboardingFlow reopened(*model, {});
    EXPECT_EQ(reopened.step(), OnboardingStep::welcome);
    EXPECT_TRUE(reopened.launchAtLogin());
    EXPECT_FALSE(model->hasCompletedOnboarding());  // closed mid-way: shown again next launch
}

TEST_F(Flow, AppearingActivatesAndClearsTheTour) {
    model->setTour(TourProgress{true, true, false});
    int tourSignals = 0;
    QObject counting;  // ends the connection before `tourSignals` goes: the flow outlives the test's body
    QObject::connect(flow.get(), &OnboardingFlow::tourChanged, &counting, [&] { ++tourSignals; });
    flow->appear();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(model->tour(), TourProgress{});
    EXPECT_EQ(tourSignals, 1);
    flow->appear();  // already clear: nothing announced
    EXPECT_EQ(tourSignals, 1);

    goTo(OnboardingStep::tryIt);
    EXPECT_EQ(flow->primaryTitleNow(), "Skip for Now");
    model->setTour(TourProgress{true, true, true});
    EXPECT_TRUE(flow->isTourDone());
    EXPECT_EQ(flow->primaryTitleNow(), "Start Using Quenlot");
}

// "Open System Settings" asks once: the desktop's prompt is its settings page, not opened twice.
TEST_F(Flow, GrantingAccessibilityOpensTheDesktopsSettingsOnce) {
    desktop.trust.setTrusted(false);
    flow->grantAccessibility();
    EXPECT_EQ(desktop.trust.prompts, 1);
    EXPECT_EQ(desktop.trust.settingsOpened, 0);
}

TEST_F(Flow, IslandAndShortcutTexts) {
    hasNotch = true;
    EXPECT_FALSE(flow->isIsland());
    model->settings()->setNotchAppearance(AppSettings::NotchAppearance::pill);
    EXPECT_TRUE(flow->isIsland());
    model->settings()->setNotchAppearance(AppSettings::NotchAppearance::automatic);
    hasNotch = false;
    EXPECT_TRUE(flow->isIsland());

    // The shortcut in force shows as it is; one the user removed is not replaced by the default.
    recordedParkShortcut = "Ctrl+Alt+P";
    EXPECT_EQ(flow->parkShortcutText(), "Ctrl+Alt+P");
    recordedParkShortcut.clear();
    EXPECT_EQ(flow->parkShortcutText(), "");
}

TEST_F(Flow, EachEntryIntoADemoStepStartsAFreshDemo) {
    EXPECT_EQ(flow->demo(), nullptr);
    flow->next();
    ASSERT_NE(flow->demo(), nullptr);
    EXPECT_TRUE(flow->demo()->isPlaying());
    scheduler.advance(DemoPlayer::sceneInterval);
    EXPECT_EQ(flow->demo()->index(), 1);
    DemoPlayer* first = flow->demo();

    flow->next();  // workday: the first demo stops, a new one plays
    EXPECT_FALSE(first->isPlaying());
    ASSERT_NE(flow->demo(), nullptr);
    EXPECT_EQ(flow->demo()->scenes().size(), 4u);

    flow->back();  // back to the first demo, again from its first scene
    ASSERT_NE(flow->demo(), nullptr);
    EXPECT_EQ(flow->demo()->index(), 0);
    EXPECT_EQ(flow->demo()->scenes().size(), 3u);
    EXPECT_EQ(demosMade, 3);

    flow->next();
    flow->next();  // permission: no demo
    EXPECT_EQ(flow->demo(), nullptr);
}

} // namespace
