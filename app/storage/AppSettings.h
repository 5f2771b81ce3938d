#pragma once

// Every user option of the program, over the user defaults. Each option is read once, when
// the object is made, from the key named like the property; every assignment writes the key at
// once, and the NOTIFY signal fires only when the value really changed. An assignment that
// does not reach the file still holds for this session, and `notSavedText` says so until the
// file has it: it is written again with the next write that goes through, on the scheduler of
// retryWith() (a second after, then after twice the wait before, up to 30 s), and at the end.
// Lives on the GUI thread.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "storage/Log.h"

#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/Thresholds.h"
#endif

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quenlot {

class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool driftRemindersEnabled READ driftRemindersEnabled WRITE setDriftRemindersEnabled NOTIFY driftRemindersEnabledChanged)
    Q_PROPERTY(quenlot::Sensitivity sensitivity READ sensitivity WRITE setSensitivity NOTIFY sensitivityChanged)
    Q_PROPERTY(bool resumeQuestionEnabled READ resumeQuestionEnabled WRITE setResumeQuestionEnabled NOTIFY resumeQuestionEnabledChanged)
    Q_PROPERTY(int deepFocusMinutes READ deepFocusMinutes WRITE setDeepFocusMinutes NOTIFY deepFocusMinutesChanged)
    Q_PROPERTY(bool aiSuggestionsEnabled READ aiSuggestionsEnabled WRITE setAiSuggestionsEnabled NOTIFY aiSuggestionsEnabledChanged)
    Q_PROPERTY(bool offerRestore READ offerRestore WRITE setOfferRestore NOTIFY offerRestoreChanged)
    Q_PROPERTY(QStringList ignoredBundleIDs READ ignoredBundleIDs WRITE setIgnoredBundleIDs NOTIFY ignoredBundleIDsChanged)
    Q_PROPERTY(QStringList notTaskKeys READ notTaskKeys WRITE setNotTaskKeys NOTIFY notTaskKeysChanged)
    Q_PROPERTY(QStringList distractionHosts READ distractionHosts WRITE setDistractionHosts NOTIFY distractionHostsChanged)
    Q_PROPERTY(NotchAppearance notchAppearance READ notchAppearance WRITE setNotchAppearance NOTIFY notchAppearanceChanged)
    Q_PROPERTY(DisplayTarget displayTarget READ displayTarget WRITE setDisplayTarget NOTIFY displayTargetChanged)
    Q_PROPERTY(bool hapticFeedback READ hapticFeedback WRITE setHapticFeedback NOTIFY hapticFeedbackChanged)
    Q_PROPERTY(bool quietInFullScreen READ quietInFullScreen WRITE setQuietInFullScreen NOTIFY quietInFullScreenChanged)
    Q_PROPERTY(bool switcherOnHover READ switcherOnHover WRITE setSwitcherOnHover NOTIFY switcherOnHoverChanged)
    Q_PROPERTY(bool meetingNotesEnabled READ meetingNotesEnabled WRITE setMeetingNotesEnabled NOTIFY meetingNotesEnabledChanged)
    Q_PROPERTY(bool callReturnEnabled READ callReturnEnabled WRITE setCallReturnEnabled NOTIFY callReturnEnabledChanged)
    Q_PROPERTY(bool eveningQuestionEnabled READ eveningQuestionEnabled WRITE setEveningQuestionEnabled NOTIFY eveningQuestionEnabledChanged)
    Q_PROPERTY(int eveningMinutes READ eveningMinutes WRITE setEveningMinutes NOTIFY eveningMinutesChanged)
    Q_PROPERTY(bool morningRecapEnabled READ morningRecapEnabled WRITE setMorningRecapEnabled NOTIFY morningRecapEnabledChanged)
    Q_PROPERTY(bool dayPlanEnabled READ dayPlanEnabled WRITE setDayPlanEnabled NOTIFY dayPlanEnabledChanged)
    Q_PROPERTY(bool weekReviewEnabled READ weekReviewEnabled WRITE setWeekReviewEnabled NOTIFY weekReviewEnabledChanged)
    Q_PROPERTY(int focusMinutes READ focusMinutes WRITE setFocusMinutes NOTIFY focusMinutesChanged)
    Q_PROPERTY(bool meetingCountdownEnabled READ meetingCountdownEnabled WRITE setMeetingCountdownEnabled NOTIFY meetingCountdownEnabledChanged)
    Q_PROPERTY(quenlot::Date firstLaunchDate READ firstLaunchDate CONSTANT)
    Q_PROPERTY(bool demoMode READ demoMode WRITE setDemoMode NOTIFY demoModeChanged)
    // What the settings window tells while this session holds a setting the file does not:
    // "Not saved: ..." with why, as the command line tells it; empty once the file has them all.
    Q_PROPERTY(QString notSavedText READ notSavedText NOTIFY notSavedTextChanged)

public:
    enum class DisplayTarget { activeWindow, builtIn, main };
    Q_ENUM(DisplayTarget)
    enum class NotchAppearance { automatic, pill };
    Q_ENUM(NotchAppearance)

    static constexpr std::array<DisplayTarget, 3> allDisplayTargets{DisplayTarget::activeWindow, DisplayTarget::builtIn,
                                                                     DisplayTarget::main};
    static constexpr std::array<NotchAppearance, 2> allNotchAppearances{NotchAppearance::automatic,
                                                                        NotchAppearance::pill};
    static std::string_view rawValue(DisplayTarget target);
    static std::string_view rawValue(NotchAppearance appearance);
    // Exact, case-sensitive.
    static std::optional<DisplayTarget> displayTargetFromRawValue(std::string_view raw);
    static std::optional<NotchAppearance> notchAppearanceFromRawValue(std::string_view raw);

    // The default of `ignoredBundleIDs`, also what "Restore Defaults" assigns: surfaces of the
    // system itself, whose activity says nothing about the user's task.
    static const QStringList& defaultIgnoredBundleIDs();

    // Up to a day for the two lengths; a time of day for the evening. A stored value outside
    // these reads as the default; an assigned one is brought to the nearest bound, and logged.
    static constexpr int maximumMinutes = 24 * 60;

    // `defaults` and `clock` must outlive the object. `calendar` is the user's (days and the
    // evening time); `ownBundleIdentifier` is the application's, always ignored when present.
    AppSettings(platform::UserDefaults& defaults, const WallClock& clock, Calendar calendar,
                std::optional<std::string> ownBundleIdentifier, platform::Logger logger = Log::persistence(),
                QObject* parent = nullptr);
    // What the file still lacks gets one more try.
    ~AppSettings() override;

    // Writes again what the file lacks on `scheduler` (which must outlive this object) until it
    // has it all.
    void retryWith(platform::Scheduler& scheduler);
    static constexpr double firstRetry = 1;
    static constexpr double lastRetry = 30;

    bool driftRemindersEnabled() const { return driftRemindersEnabled_; }
    Sensitivity sensitivity() const { return sensitivity_; }
    bool resumeQuestionEnabled() const { return resumeQuestionEnabled_; }
    int deepFocusMinutes() const { return deepFocusMinutes_; }
    bool aiSuggestionsEnabled() const { return aiSuggestionsEnabled_; }
    bool offerRestore() const { return offerRestore_; }
    QStringList ignoredBundleIDs() const { return ignoredBundleIDs_; }
    QStringList notTaskKeys() const { return notTaskKeys_; }
    QStringList distractionHosts() const { return distractionHosts_; }
    NotchAppearance notchAppearance() const { return notchAppearance_; }
    DisplayTarget displayTarget() const { return displayTarget_; }
    bool hapticFeedback() const { return hapticFeedback_; }
    bool quietInFullScreen() const { return quietInFullScreen_; }
    bool switcherOnHover() const { return switcherOnHover_; }
    bool meetingNotesEnabled() const { return meetingNotesEnabled_; }
    bool callReturnEnabled() const { return callReturnEnabled_; }
    bool eveningQuestionEnabled() const { return eveningQuestionEnabled_; }
    int eveningMinutes() const { return eveningMinutes_; }
    bool morningRecapEnabled() const { return morningRecapEnabled_; }
    bool dayPlanEnabled() const { return dayPlanEnabled_; }
    bool weekReviewEnabled() const { return weekReviewEnabled_; }
    int focusMinutes() const { return focusMinutes_; }
    bool meetingCountdownEnabled() const { return meetingCountdownEnabled_; }
    Date firstLaunchDate() const { return firstLaunchDate_; }
    bool demoMode() const { return demoMode_; }
    QString notSavedText() const { return notSavedText_; }

    void setDriftRemindersEnabled(bool value);
    void setSensitivity(Sensitivity value);
    void setResumeQuestionEnabled(bool value);
    void setDeepFocusMinutes(int value);
    void setAiSuggestionsEnabled(bool value);
    void setOfferRestore(bool value);
    void setIgnoredBundleIDs(const QStringList& value);
    void setNotTaskKeys(const QStringList& value);
    void setDistractionHosts(const QStringList& value);
    void setNotchAppearance(NotchAppearance value);
    void setDisplayTarget(DisplayTarget value);
    void setHapticFeedback(bool value);
    void setQuietInFullScreen(bool value);
    void setSwitcherOnHover(bool value);
    void setMeetingNotesEnabled(bool value);
    void setCallReturnEnabled(bool value);
    void setEveningQuestionEnabled(bool value);
    void setEveningMinutes(int value);
    void setMorningRecapEnabled(bool value);
    void setDayPlanEnabled(bool value);
    void setWeekReviewEnabled(bool value);
    void setFocusMinutes(int value);
    void setMeetingCountdownEnabled(bool value);
    void setDemoMode(bool value);

    // Computed on every read: the presentation set in demo mode, else the sensitivity's
    // preset with the deep-focus minutes, capped during the first 86,400 s after the first
    // launch.
    Thresholds thresholds() const;
    // `ignoredBundleIDs` and the application's own identifier.
    std::unordered_set<std::string> effectiveIgnoredBundleIDs() const;
    // Today at the evening time: the next existing time when a clock change skips it, the
    // first when it occurs twice.
    Date eveningDate() const;
    // Stores the hour and minute of `date` (in the calendar) as `eveningMinutes`.
    void setEveningTime(Date date);

signals:
    void driftRemindersEnabledChanged();
    void sensitivityChanged();
    void resumeQuestionEnabledChanged();
    void deepFocusMinutesChanged();
    void aiSuggestionsEnabledChanged();
    void offerRestoreChanged();
    void ignoredBundleIDsChanged();
    void notTaskKeysChanged();
    void distractionHostsChanged();
    void notchAppearanceChanged();
    void displayTargetChanged();
    void hapticFeedbackChanged();
    void quietInFullScreenChanged();
    void switcherOnHoverChanged();
    void meetingNotesEnabledChanged();
    void callReturnEnabledChanged();
    void eveningQuestionEnabledChanged();
    void eveningMinutesChanged();
    void morningRecapEnabledChanged();
    void dayPlanEnabledChanged();
    void weekReviewEnabledChanged();
    void focusMinutesChanged();
    void meetingCountdownEnabledChanged();
    void demoModeChanged();
    void notSavedTextChanged();
    // A write of these settings reached the file: a setting held unsaved elsewhere for the
    // session (the focus filter's switch) is written again with it.
    void saved();

private:
    template <class T>
    void assign(T& field, const T& value, std::string_view key, void (AppSettings::*changed)());
    void write(std::string_view key, platform::DefaultsValue value);
    // Writes the values the file lacks, up to the first write that fails, whose outcome it gives.
    platform::DefaultsWrite writeUnsaved();
    void retryUnsaved();
    // Tells what the file lacks after `written`, and sets the next try while it lacks some.
    void tell(const platform::DefaultsWrite& written);

    platform::UserDefaults& defaults_;
    const WallClock& clock_;
    Calendar calendar_;
    std::optional<std::string> ownBundleIdentifier_;
    platform::Logger logger_;

    bool driftRemindersEnabled_ = true;
    Sensitivity sensitivity_ = Sensitivity::balanced;
    bool resumeQuestionEnabled_ = true;
    int deepFocusMinutes_ = 15;
    bool aiSuggestionsEnabled_ = true;
    bool offerRestore_ = true;
    QStringList ignoredBundleIDs_;
    QStringList notTaskKeys_;
    QStringList distractionHosts_;
    NotchAppearance notchAppearance_ = NotchAppearance::automatic;
    DisplayTarget displayTarget_ = DisplayTarget::activeWindow;
    bool hapticFeedback_ = true;
    bool quietInFullScreen_ = true;
    bool switcherOnHover_ = true;
    bool meetingNotesEnabled_ = true;
    bool callReturnEnabled_ = true;
    bool eveningQuestionEnabled_ = true;
    int eveningMinutes_ = 1110;
    bool morningRecapEnabled_ = true;
    bool dayPlanEnabled_ = true;
    bool weekReviewEnabled_ = true;
    int focusMinutes_ = 50;
    bool meetingCountdownEnabled_ = true;
    Date firstLaunchDate_;
    bool demoMode_ = false;

    // The values this session holds that did not reach the file, by key, in their stored form:
    // written again with the next write that goes through.
    std::map<std::string, platform::DefaultsValue, std::less<>> unsaved_;
    QString notSavedText_;
    platform::Scheduler* scheduler_ = nullptr;
    platform::Timer retryTimer_;
    double retryPause_ = firstRetry;
};

// What the user is told of a setting that did not reach the file, and `why`: "Not saved: ...".
QString settingNotSavedText(std::string_view why);

} // namespace quenlot
