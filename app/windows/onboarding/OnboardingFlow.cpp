#include "windows/onboarding/OnboardingFlow.h"

#include "model/AppModel.h"
#include "storage/Log.h"

#include <QCoreApplication>

namespace quenlot {

namespace {

QString flowTr(const char* key) { return QCoreApplication::translate("OnboardingView", key); }

const platform::Logger& onboardingLog() {
    static const platform::Logger logger = Log::make("Onboarding");
    return logger;
}

} // namespace

std::optional<OnboardingStep> onboardingStepFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(allOnboardingSteps.size())) return std::nullopt;
    return allOnboardingSteps[static_cast<std::size_t>(raw)];
}

QString primaryTitle(OnboardingStep step, bool isTrusted, bool isTourDone, const QString& appDisplayName) {
    switch (step) {
    case OnboardingStep::welcome: return flowTr("Get Started");
    case OnboardingStep::demo:
    case OnboardingStep::workday:
    case OnboardingStep::finish: return flowTr("Continue");
    case OnboardingStep::permission: return isTrusted ? flowTr("Continue") : flowTr("Skip for Now");
    case OnboardingStep::tryIt:
        return isTourDone ? flowTr("Start Using %1").arg(appDisplayName) : flowTr("Skip for Now");
    }
    return {};
}

bool offersBack(OnboardingStep step) {
    return step == OnboardingStep::demo || step == OnboardingStep::workday || step == OnboardingStep::permission ||
           step == OnboardingStep::finish;
}

OnboardingFlow::OnboardingFlow(AppModel& model, Services services, QObject* parent)
    : QObject(parent), model_(model), services_(std::move(services)) {
    connect(&model_, &AppModel::tourChanged, this, [this] {
        emit tourChanged();
        emit primaryTitleChanged();
    });
    connect(&model_.permissions(), &Permissions::isAccessibilityTrustedChanged, this, [this] {
        emit isTrustedChanged();
        emit primaryTitleChanged();
    });
    if (AppSettings* settings = model_.settings())
        connect(settings, &AppSettings::notchAppearanceChanged, this, &OnboardingFlow::isIslandChanged);
}

OnboardingFlow::~OnboardingFlow() = default;

QString OnboardingFlow::primaryTitleNow() const {
    return primaryTitle(step_, isTrusted(), isTourDone(), services_.appDisplayName);
}

void OnboardingFlow::setLaunchAtLogin(bool value) {
    if (launchAtLogin_ == value) return;
    launchAtLogin_ = value;
    emit launchAtLoginChanged();
}

bool OnboardingFlow::isTrusted() const { return model_.permissions().isAccessibilityTrusted(); }
bool OnboardingFlow::hovered() const { return model_.tour().hovered; }
bool OnboardingFlow::pinned() const { return model_.tour().pinned; }
bool OnboardingFlow::parked() const { return model_.tour().parked; }
bool OnboardingFlow::isTourDone() const { return hovered() && pinned() && parked(); }

bool OnboardingFlow::isIsland() const {
    const bool hasNotch = services_.anyScreenHasNotch && services_.anyScreenHasNotch();
    const AppSettings* settings = model_.settings();
    return !hasNotch || (settings && settings->notchAppearance() == AppSettings::NotchAppearance::pill);
}

QString OnboardingFlow::parkShortcutText() const {
    // A shortcut the user removed is not the default: its keys park nothing.
    return services_.parkShortcutText ? services_.parkShortcutText() : QString();
}

void OnboardingFlow::refreshShortcutText() { emit parkShortcutTextChanged(); }

void OnboardingFlow::next() {
    const auto candidate = onboardingStepFromRaw(stepValue() + 1);
    if (!candidate) {
        if (services_.closeWindow) services_.closeWindow();
        return;
    }
    if (*candidate == OnboardingStep::tryIt) completeOnboarding();
    setStep(*candidate);
}

void OnboardingFlow::back() { setStep(onboardingStepFromRaw(stepValue() - 1).value_or(OnboardingStep::welcome)); }

void OnboardingFlow::completeOnboarding() {
    // Launch at login off leaves an existing entry alone: the user removes it in the settings.
    if (launchAtLogin_ && services_.loginItemEnabled && !services_.loginItemEnabled() && services_.registerLoginItem) {
        // A failure does not stop the onboarding and is not shown in the tour; the log keeps
        // it, and the settings' General pane shows the login item's state.
        if (const auto failure = services_.registerLoginItem()) {
            const auto& logger = services_.logger ? *services_.logger : onboardingLog();
            logger.error(LogText::loginItemNotRegistered, *failure);
        }
    }
    model_.setHasCompletedOnboarding(true);
}

void OnboardingFlow::appear() {
    if (services_.activate) services_.activate();
    model_.setTour(TourProgress{});
    if (!demo_) replaceDemo();
    else demo_->start();
}

void OnboardingFlow::disappear() {
    if (demo_) demo_->stop();
}

void OnboardingFlow::showSampleReminder() { model_.showSampleReminder(); }

void OnboardingFlow::grantAccessibility() {
    // The desktop's prompt is its accessibility settings page: opening it again here would
    // show it twice.
    model_.permissions().prompt();
}

void OnboardingFlow::setStep(OnboardingStep step) {
    if (step == step_) return;
    step_ = step;
    replaceDemo();
    emit stepChanged();
    emit primaryTitleChanged();
}

void OnboardingFlow::replaceDemo() {
    // Every entry into a demo step starts a fresh miniature at its first scene.
    if (demo_) demo_->stop();
    leavingDemo_ = std::move(demo_);
    if ((step_ == OnboardingStep::demo || step_ == OnboardingStep::workday) && services_.makeDemo) {
        demo_ = services_.makeDemo(step_);
        if (demo_) demo_->start();
    }
    emit demoChanged();
}

} // namespace quenlot

#include "moc_OnboardingFlow.cpp"
