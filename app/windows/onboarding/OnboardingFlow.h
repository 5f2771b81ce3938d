#pragma once

// The first-run window's state: six steps in a fixed order (welcome, two demos on a miniature
// notch, the accessibility permission, the shortcuts with launch at login, a live tour of the
// real notch), the footer's buttons, and the two effects that outlive the window, both made
// when the shortcuts step is left: the login item (registered when asked and not already
// enabled) and the model's completion flag. The view owns one flow per opening of the window,
// so every opening starts at the welcome step with launch at login on.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "windows/onboarding/DemoPlayer.h"

#include "platform/Log.h"
#endif

#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quenlot {

class AppModel;

enum class OnboardingStep { welcome = 0, demo = 1, workday = 2, permission = 3, finish = 4, tryIt = 5 };

inline constexpr std::array<OnboardingStep, 6> allOnboardingSteps{
    OnboardingStep::welcome,    OnboardingStep::demo,   OnboardingStep::workday,
    OnboardingStep::permission, OnboardingStep::finish, OnboardingStep::tryIt,
};

// None outside 0 to 5.
std::optional<OnboardingStep> onboardingStepFromRaw(int raw);
// The title of the footer's primary button.
QString primaryTitle(OnboardingStep step, bool isTrusted, bool isTourDone, const QString& appDisplayName);
// The footer offers "Back" on the demo, workday, permission and finish steps only.
bool offersBack(OnboardingStep step);

class OnboardingFlow final : public QObject {
    Q_OBJECT
    Q_PROPERTY(int step READ stepValue NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool offersBack READ offersBackNow NOTIFY stepChanged)
    Q_PROPERTY(QString primaryTitle READ primaryTitleNow NOTIFY primaryTitleChanged)
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin WRITE setLaunchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool isTrusted READ isTrusted NOTIFY isTrustedChanged)
    Q_PROPERTY(bool hovered READ hovered NOTIFY tourChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY tourChanged)
    Q_PROPERTY(bool parked READ parked NOTIFY tourChanged)
    Q_PROPERTY(bool isTourDone READ isTourDone NOTIFY tourChanged)
    // No screen has a hardware notch, or the user chose the pill look.
    Q_PROPERTY(bool isIsland READ isIsland NOTIFY isIslandChanged)
    // The "parkThought" shortcut in force as the user sees it; empty where the user removed it.
    Q_PROPERTY(QString parkShortcutText READ parkShortcutText NOTIFY parkShortcutTextChanged)
    Q_PROPERTY(QString appDisplayName READ appDisplayName CONSTANT)
    // The miniature notch of the demo and workday steps; null on the other steps.
    Q_PROPERTY(QObject* demo READ demoObject NOTIFY demoChanged)

public:
    struct Services {
        // Whether the application starts at login now.
        std::function<bool()> loginItemEnabled;
        // Registers it; the failure's text, when it fails.
        std::function<std::optional<std::string>()> registerLoginItem;
        // Where a failed registration is logged; the "Onboarding" category when none is given.
        std::optional<platform::Logger> logger;
        // Brings the application and its window forward.
        std::function<void()> activate;
        // Closes the window "onboarding".
        std::function<void()> closeWindow;
        std::function<bool()> anyScreenHasNotch;
        // The "parkThought" combination in force (recorded, else its default) for people; empty
        // when it has none.
        std::function<QString()> parkShortcutText;
        // A fresh miniature notch for a demo step's script; none leaves the step without one.
        std::function<std::unique_ptr<DemoPlayer>(OnboardingStep)> makeDemo;
        QString appDisplayName = QStringLiteral("Quenlot");
    };

    OnboardingFlow(AppModel& model, Services services, QObject* parent = nullptr);
    ~OnboardingFlow() override;

    OnboardingStep step() const { return step_; }
    int stepValue() const { return static_cast<int>(step_); }
    int stepCount() const { return static_cast<int>(allOnboardingSteps.size()); }
    bool offersBackNow() const { return offersBack(step_); }
    QString primaryTitleNow() const;
    bool launchAtLogin() const { return launchAtLogin_; }
    void setLaunchAtLogin(bool value);
    bool isTrusted() const;
    bool hovered() const;
    bool pinned() const;
    bool parked() const;
    bool isTourDone() const;
    bool isIsland() const;
    QString parkShortcutText() const;
    QString appDisplayName() const { return services_.appDisplayName; }
    DemoPlayer* demo() const { return demo_.get(); }
    QObject* demoObject() const { return demo_.get(); }

    // One step forward; leaving "finish" completes the onboarding; after "tryIt" it closes the
    // window.
    Q_INVOKABLE void next();
    // One step back, never before "welcome".
    Q_INVOKABLE void back();
    // The view came on screen: the application comes forward and the tour starts unchecked.
    Q_INVOKABLE void appear();
    // The permission step's button: the trust check with its prompt, then the desktop's page.
    Q_INVOKABLE void grantAccessibility();
    // The demo step's "Show Me" button: a sample reminder on the real notch.
    Q_INVOKABLE void showSampleReminder();
    // The view left the screen: the demo stops.
    Q_INVOKABLE void disappear();
    // The shortcut text may have changed (a recorder wrote or removed one).
    void refreshShortcutText();

signals:
    void stepChanged();
    void primaryTitleChanged();
    void launchAtLoginChanged();
    void isTrustedChanged();
    void tourChanged();
    void isIslandChanged();
    void parkShortcutTextChanged();
    void demoChanged();

private:
    void setStep(OnboardingStep step);
    void completeOnboarding();
    void replaceDemo();

    AppModel& model_;
    Services services_;
    OnboardingStep step_ = OnboardingStep::welcome;
    bool launchAtLogin_ = true;
    std::unique_ptr<DemoPlayer> demo_;
    // The demo that just left, frozen, so that the outgoing step still shows it while it slides
    // away.
    std::unique_ptr<DemoPlayer> leavingDemo_;
};

} // namespace quenlot
