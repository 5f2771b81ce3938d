#pragma once

// The one coordinator of the running application. It owns every service, the context engine
// and the notch controller for the life of the process; it feeds the engine from its loops over
// activity events, idle changes, microphone readings and a one-second tick, applies the
// engine's decisions, and keeps the state that the menu, the windows and the notch read.
//
// Everything runs on the GUI thread. Observed properties notify only when a write changes the
// value, except `dismissalsToday` and `learnedLinks`, which notify on every write; the three
// persisted ones (`reminderStats`, `dayPicks`, `hasCompletedOnboarding`) rewrite their user
// defaults key on every write.
//
// The class is split over several files by area: state and persistence, start-up, the loops,
// the decision applier, the per-tick work, card presentation, and the operations that later
// parts of the model fill in (AppModelLater.cpp).
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "model/AppServices.h"
#include "model/ModelTypes.h"

#include "intelligence/DaySummarizer.h"
#include "intelligence/RelatedClassifier.h"
#include "intelligence/ResumeSuggester.h"
#include "notch/NotchAction.h"
#include "notch/NotchContent.h"
#include "sensing/AccessibilityClient.h"
#include "sensing/ActivityMonitor.h"
#include "sensing/BrowserTabsReader.h"
#include "sensing/CalendarMonitor.h"
#include "sensing/IdleMonitor.h"
#include "sensing/MicrophoneMonitor.h"
#include "sensing/Permissions.h"
#include "sensing/ProjectRoots.h"
#include "sensing/RestoreReport.h"
#include "sensing/WorkspaceRestorer.h"
#include "storage/AppSettings.h"
#include "storage/Store.h"

#include "platform/Async.h"

#include "ContextCore/CallDetector.h"
#include "ContextCore/ContextEngine.h"
#include "ContextCore/DailyRules.h"
#include "ContextCore/ProjectResolver.h"
#include "ContextCore/ReminderStats.h"
#endif

#include <QObject>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace quenlot {

using MaybeDayPicks = std::optional<DayPicks>;
using MaybeRestoreReport = std::optional<RestoreReport>;
using MaybeMeeting = std::optional<CalendarMonitor::Meeting>;
using MaybeBreadcrumb = std::optional<Breadcrumb>;

class AppModel final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quenlot::AppSettings* settings READ settings CONSTANT)
    Q_PROPERTY(quenlot::ReminderStats reminderStats READ reminderStats WRITE setReminderStats NOTIFY reminderStatsChanged)
    Q_PROPERTY(quenlot::MaybeDayPicks dayPicks READ dayPicks WRITE setDayPicks NOTIFY dayPicksChanged)
    Q_PROPERTY(quenlot::TourProgress tour READ tour WRITE setTour NOTIFY tourChanged)
    Q_PROPERTY(quenlot::ActivityEvents recentEvents READ recentEvents NOTIFY recentEventsChanged)
    Q_PROPERTY(quenlot::MaybeContext anchor READ anchor NOTIFY anchorChanged)
    Q_PROPERTY(bool isIdle READ isIdle NOTIFY isIdleChanged)
    Q_PROPERTY(quenlot::MaybeDate pausedUntil READ pausedUntil NOTIFY pausedUntilChanged)
    Q_PROPERTY(quenlot::MaybeRestoreReport lastRestoreReport READ lastRestoreReport NOTIFY lastRestoreReportChanged)
    Q_PROPERTY(quenlot::MaybeDate anchorSince READ anchorSince NOTIFY anchorSinceChanged)
    Q_PROPERTY(quenlot::MaybeFocusSession focusSession READ focusSession NOTIFY focusSessionChanged)
    Q_PROPERTY(quenlot::MaybeMinutes focusMinutesLeft READ focusMinutesLeft NOTIFY focusMinutesLeftChanged)
    Q_PROPERTY(quenlot::MaybeMeeting nextMeeting READ nextMeeting NOTIFY nextMeetingChanged)
    Q_PROPERTY(quenlot::MaybeBreadcrumb driftHint READ driftHint NOTIFY driftHintChanged)
    Q_PROPERTY(bool isTaskPinned READ isTaskPinned NOTIFY isTaskPinnedChanged)
    Q_PROPERTY(quenlot::DismissalsToday dismissalsToday READ dismissalsToday NOTIFY dismissalsTodayChanged)
    Q_PROPERTY(quenlot::MaybeHistorySection historySection READ historySection WRITE setHistorySection NOTIFY historySectionChanged)
    Q_PROPERTY(quenlot::MaybeSettingsPane settingsPane READ settingsPane WRITE setSettingsPane NOTIFY settingsPaneChanged)
    Q_PROPERTY(quenlot::MaybeWindowRequest windowRequest READ windowRequest NOTIFY windowRequestChanged)
    Q_PROPERTY(bool hasCompletedOnboarding READ hasCompletedOnboarding WRITE setHasCompletedOnboarding NOTIFY hasCompletedOnboardingChanged)
    Q_PROPERTY(bool opensWhatsNewAtLaunch READ opensWhatsNewAtLaunch CONSTANT)
    Q_PROPERTY(quenlot::LearnedLinks learnedLinks READ learnedLinks NOTIFY learnedLinksChanged)

public:
    // ---- constants ---------------------------------------------------------------------------
    static constexpr std::size_t recentEventLimit = 30;
    // A new day opens at the first activity of a calendar day at least this long after the last.
    static constexpr Duration newDayGap = 14400;
    static constexpr Duration dayPlanDelayAtLaunch = 10;
    static constexpr Duration dayPlanDelayAfterNewDay = 5;
    // "lastActive" is written at most this often.
    static constexpr Duration lastActiveWriteInterval = 60;
    static constexpr Duration tickInterval = 1;
    static constexpr Duration callStartDelay = 20;
    static constexpr Duration callEndDelay = 20;
    static constexpr Duration relatednessWait = 15;
    static constexpr Duration meetingCheckInterval = 20;
    static constexpr Duration demoMeetingCheckInterval = 5;
    static constexpr Duration meetingLookAhead = 3600;
    static constexpr Duration purgeInterval = 3600;
    static constexpr Duration activityRetention = 604800;
    static constexpr Duration breadcrumbCountdown = 8;

    // The model's keys in the user defaults.
    struct Keys {
        static constexpr std::string_view lastActive = "lastActive";
        static constexpr std::string_view lastEveningAsk = "lastEveningAsk";
        static constexpr std::string_view lastDayPlan = "lastDayPlan";
        static constexpr std::string_view lastWeekShown = "lastWeekShown";
        static constexpr std::string_view reminderStats = "reminderStats";
        static constexpr std::string_view dayPicks = "dayPicks";
        static constexpr std::string_view workingSet = "workingSet";
        static constexpr std::string_view hasCompletedOnboarding = "hasCompletedOnboarding";
        static constexpr std::string_view whatsNewLastSeenVersion = "whatsNewLastSeenVersion";
    };

    // Creates every service and the engine and restores the model's state; nothing runs until
    // start(). `store` must outlive the model.
    AppModel(Store& store, AppServices services, QObject* parent = nullptr);
    ~AppModel() override;
    AppModel(const AppModel&) = delete;
    AppModel& operator=(const AppModel&) = delete;

    // Starts the services, the shortcuts, the callbacks and the loops; called once.
    void start();

    // ---- the services --------------------------------------------------------------------
    AppSettings* settings() const { return settings_.get(); }
    Store& store() const { return store_; }
    const ContextEngine& engine() const { return engine_; }
    AbstractNotchController& notch() const { return *notch_; }
    Permissions& permissions() const { return *permissions_; }
    ActivityMonitor& monitor() const { return *monitor_; }
    IdleMonitor& idle() const { return *idle_; }
    MicrophoneMonitor& microphone() const { return *microphone_; }
    CalendarMonitor& calendarMonitor() const { return *calendarMonitor_; }
    ResumeSuggester& suggester() const { return *suggester_; }
    DaySummarizer& summarizer() const { return *summarizer_; }
    RelatedClassifier& relatedClassifier() const { return *relatedClassifier_; }
    const platform::Clock& clock() const { return services_.clock; }
    // The user's calendar as the clock tells it now: a change of the system's time zone shows
    // at the next event, idle change or tick.
    const Calendar& userCalendar() const { return calendar_; }

    // ---- observed state --------------------------------------------------------------------
    const ReminderStats& reminderStats() const { return reminderStats_; }
    const MaybeDayPicks& dayPicks() const { return dayPicks_; }
    const TourProgress& tour() const { return tour_; }
    const ActivityEvents& recentEvents() const { return recentEvents_; }
    const MaybeContext& anchor() const { return anchor_; }
    bool isIdle() const { return isIdle_; }
    const MaybeDate& pausedUntil() const { return pausedUntil_; }
    const MaybeRestoreReport& lastRestoreReport() const { return lastRestoreReport_; }
    const MaybeDate& anchorSince() const { return anchorSince_; }
    const MaybeFocusSession& focusSession() const { return focusSession_; }
    const MaybeMinutes& focusMinutesLeft() const { return focusMinutesLeft_; }
    const MaybeMeeting& nextMeeting() const { return nextMeeting_; }
    const MaybeBreadcrumb& driftHint() const { return driftHint_; }
    bool isTaskPinned() const { return isTaskPinned_; }
    const DismissalsToday& dismissalsToday() const { return dismissalsToday_; }
    const MaybeHistorySection& historySection() const { return historySection_; }
    const MaybeSettingsPane& settingsPane() const { return settingsPane_; }
    const MaybeWindowRequest& windowRequest() const { return windowRequest_; }
    bool hasCompletedOnboarding() const { return hasCompletedOnboarding_; }
    bool opensWhatsNewAtLaunch() const { return opensWhatsNewAtLaunch_; }
    const LearnedLinks& learnedLinks() const { return learnedLinks_; }

    void setReminderStats(const ReminderStats& value);
    void setDayPicks(const MaybeDayPicks& value);
    void setTour(const TourProgress& value);
    void setHistorySection(const MaybeHistorySection& value);
    void setSettingsPane(const MaybeSettingsPane& value);
    void setHasCompletedOnboarding(bool value);

    // ---- plain state that other parts read ---------------------------------------------------
    const std::optional<Date>& lastActive() const { return lastActive_; }
    Date dayPlanNotBefore() const { return dayPlanNotBefore_; }
    const std::optional<std::string>& activeScreenID() const { return activeScreenID_; }
    const std::optional<std::string>& homeScreenID() const { return homeScreenID_; }
    const std::optional<Project>& anchorProject() const { return anchorProject_; }
    const WorkingSet& savedWorkingSet() const { return savedWorkingSet_; }
    const std::map<ContextKey, PendingSnapshot>& pendingSnapshots() const { return pendingSnapshots_; }
    const std::set<std::string>& askedRelated() const { return askedRelated_; }
    // The pair key waiting for the relatedness check.
    std::optional<std::string> relatednessCandidate() const;

    // Whether the what's-new window opens at this launch; records the version as seen.
    static bool shouldOpenWhatsNewAtLaunch(platform::UserDefaults& defaults, const std::string& shortVersion,
                                           const std::function<bool(std::string_view)>& hasReleaseNotes);

    // ---- start-up operations -----------------------------------------------------------------
    // The focus filter's switch: while on, the current anchor counts as declared work.
    void setFocusModeDeclares(bool declares);
    // Asks the shell to open the window with that identifier.
    void requestWindow(const std::string& id);
    // Remembers the screen under the focused window (its top-left frame, none without one).
    void trackActiveScreen(const std::optional<platform::Rect>& frame);

    // ---- the loops' shared steps ---------------------------------------------------------------
    // Remembers and stores one activity event.
    void record(const ActivityEvent& event);
    // The user is active now; after a long absence this opens a new day.
    void markActive();
    // One tick's work, in order: settings, the engine's tick and its decisions, the relatedness
    // check, the schedules and the purge.
    void tick();

    // ---- decisions -------------------------------------------------------------------------------
    // Applies the engine's decisions in order; never suspends.
    void apply(const std::vector<EngineDecision>& decisions);

    // ---- per-tick work -----------------------------------------------------------------------
    void syncSettings();
    void judgeRelatedness();
    platform::Task<> classifyRelated(ContextInfo window, ContextInfo task);
    void runSchedulers();
    void housekeep();
    // Writes the engine's working set to the user defaults and the learned links.
    void saveWorkingSet();

    // ---- the settings window's edits of what the engine learned (AppModelSettingsOps.cpp) ----
    // Takes `member` out of `task`'s links for good (only "Part of My Task" links it again),
    // then saves the working set.
    void unlinkMember(const std::string& member, const std::string& task);
    // Drops every learned link and every refusal, then saves the working set.
    void forgetAllLinks();

    // ---- presentation of cards -----------------------------------------------------------------
    // Shows a card unless the full-screen rule withholds it; true when it was handed to the notch.
    platform::Task<bool> present(NotchContent content, std::optional<Duration> countdown, bool userInitiated);
    // The breadcrumb back to `anchor`, with the running focus session's end read when it shows.
    platform::Task<bool> presentBreadcrumb(ContextInfo anchor, Date leftAt);

    // ---- workspaces waiting for a note ---------------------------------------------------------
    // Captures the workspace and keeps it for `key`'s note. A capture that outlives a
    // forgetPendingSnapshot of its key is dropped.
    platform::Task<> capturePendingSnapshot(ContextKey key, Date leftAt);
    // Drops `key`'s waiting workspace and any capture for it still running.
    void forgetPendingSnapshot(const ContextKey& key);

    // ---- operations other parts of the model fill in (AppModelLater.cpp) ----------------------
    void handle(const NotchAction& action);
    void askResumeNoteNow();
    void openParkPrompt();
    void toggleFocusSession();
    void showTaskSwitcher(const NotchScreen& screen);
    void refreshCompactActivity();
    void saveProjectWorkspace(const std::string& name, Date date);
    void askWhereWereYou(const ContextInfo& context, const std::vector<std::string>& titles, bool userInitiated,
                         const QuestionReason& reason);
    void offerResume(const ContextKey& key);
    void pause(std::optional<Date> until);
    void unpin(bool notify);
    void startFocusSession(std::optional<int> minutes);
    void handleCall(const CallDetector::Output& call);
    void handleMeetings(Date now);
    void checkScreenChange(Date now);
    void checkDayPlan(Date now);
    void checkWeekReview(Date now);
    void checkEveningQuestion(Date now);
    void stopFocusSession();
    void showMorningRecap(Date now);
    // Prompts are allowed: the onboarding is complete and reminders are not paused.
    bool mayPrompt() const;

signals:
    void reminderStatsChanged();
    void dayPicksChanged();
    void tourChanged();
    void recentEventsChanged();
    void anchorChanged();
    void isIdleChanged();
    void pausedUntilChanged();
    void lastRestoreReportChanged();
    void anchorSinceChanged();
    void focusSessionChanged();
    void focusMinutesLeftChanged();
    void nextMeetingChanged();
    void driftHintChanged();
    void isTaskPinnedChanged();
    void dismissalsTodayChanged();
    void historySectionChanged();
    void settingsPaneChanged();
    void windowRequestChanged();
    void hasCompletedOnboardingChanged();
    void learnedLinksChanged();

private:
    // The write rule of observed fields: store, and notify only when the value changed.
    template <class T>
    void assign(T& field, T value, void (AppModel::*changed)());

    // Setters of the observed fields written only by the model.
    void setRecentEvents(ActivityEvents value);
    void setAnchor(MaybeContext value);
    void setIsIdle(bool value);
    void setPausedUntil(MaybeDate value);
    void setLastRestoreReport(MaybeRestoreReport value);
    void setAnchorSince(MaybeDate value);
    void setFocusSession(MaybeFocusSession value);
    void setFocusMinutesLeft(MaybeMinutes value);
    void setNextMeeting(MaybeMeeting value);
    void setDriftHint(MaybeBreadcrumb value);
    void setIsTaskPinned(bool value);
    void setDismissalsToday(DismissalsToday value);
    void setWindowRequest(MaybeWindowRequest value);
    void setLearnedLinks(LearnedLinks value);

    // Reads the user defaults into the fields at construction.
    void restoreState();
    std::optional<Date> storedDate(std::string_view key) const;
    void writeReminderStats();

    // The four loops.
    platform::Task<> runEventLoop();
    platform::Task<> runIdleLoop();
    platform::Task<> runMicrophoneLoop();
    void scheduleTick();

    // The user's calendar, followed from the clock.
    void refreshCalendar();

    // The project of a context: its document's root is looked up (and remembered for
    // projectOfKnown), else its folder, code-hosting page or editor title names it.
    platform::Task<std::optional<std::string>> projectOf(ContextInfo context);
    // The same without waiting: a document's root only when it was looked up before.
    std::optional<std::string> projectOfKnown(const ContextInfo& context) const;

    // One decision each.
    void applyAnchorChanged(const ContextInfo& context, Date now);
    void applyDriftHint(const ContextInfo& anchor, Date leftAt);
    void applyShowBreadcrumb(const ContextInfo& anchor, Date leftAt, Date now);
    void applyReturnedToAnchor(const ContextInfo& context, Date leftAt, bool afterDrift, Date now);
    void applyTakeSnapshot(const ContextInfo& context, Date leftAt);
    void writeJournal(JournalEntry::Kind kind, const ContextInfo& context, Date date, Duration duration);
    platform::Task<> presentCountedBreadcrumb(ContextInfo anchor, Date leftAt, Date shownAt);
    bool notchShowsNothingOrBreadcrumb() const;

    // What a capture of the current workspace reads.
    platform::Task<WorkspaceSnapshot> captureWorkspace(Date takenAt);
    WorkspaceRestorer::Services restorerServices() const;

    // The thresholds the engine should have now.
    Thresholds effectiveThresholds() const;
    void runFocusSessionSchedule(Date now);

    AppServices services_;
    Store& store_;
    // Tasks still running when the model goes away end without touching it.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    Calendar calendar_;

    // ---- the services, in the order they are made ------------------------------------------
    std::unique_ptr<AppUpdater> updater_;
    std::unique_ptr<AbstractNotchController> notch_;
    std::unique_ptr<ResumeSuggester> suggester_;
    std::unique_ptr<CalendarMonitor> calendarMonitor_;
    std::unique_ptr<MicrophoneMonitor> microphone_;
    std::unique_ptr<DaySummarizer> summarizer_;
    std::unique_ptr<RelatedClassifier> relatedClassifier_;
    std::unique_ptr<Permissions> permissions_;
    std::unique_ptr<AppSettings> settings_;
    std::unique_ptr<AccessibilityClient> ax_;
    std::unique_ptr<BrowserTabsReader> browsers_;
    std::unique_ptr<ActivityMonitor> monitor_;
    std::unique_ptr<IdleMonitor> idle_;
    std::unique_ptr<ProjectRoots> projectRoots_;
    // Document URL to the project root found for it, for the resolutions that cannot wait.
    std::unordered_map<std::string, std::optional<Url>> knownRoots_;

    // ---- plain state -----------------------------------------------------------------------
    std::set<std::string> askedRelated_;
    struct Watch {
        std::string key;
        Date since;
        double sinceMonotonic = 0;  // the wait is measured on the monotonic clock
    };
    std::optional<Watch> unknownSince_;
    std::optional<platform::CancelSource> suggestionTask_;
    ContextEngine engine_;
    std::map<ContextKey, PendingSnapshot> pendingSnapshots_;
    // The captures running per key. Forgetting a key moves its epoch on: a capture keeps its
    // result only when the epoch did not move while it ran.
    struct Captures {
        std::uint64_t epoch = 0;
        int running = 0;
    };
    std::map<ContextKey, Captures> captures_;
    // Cadences on the monotonic clock; none is the distant past.
    std::optional<double> lastPurge_;
    CallDetector callDetector_{callStartDelay, callEndDelay};
    std::optional<Interruption> interruption_;
    std::set<std::string> promptedMeetings_;
    std::optional<double> lastMeetingCheck_;
    std::optional<Date> lastActive_;
    Date lastActiveSaved_ = Date::distantPast();
    std::optional<double> lastActiveSavedMonotonic_;
    std::optional<Date> lastEveningAsk_;
    std::optional<Date> lastDayPlan_;
    std::optional<Date> lastWeekShown_;
    Date dayPlanNotBefore_;
    std::optional<std::string> homeScreenID_;
    std::optional<std::string> activeScreenID_;
    struct PendingScreen {
        std::string id;
        Date since;
    };
    std::optional<PendingScreen> pendingScreen_;
    std::optional<Project> anchorProject_;
    struct DigestAfterQuestion {
        ParkedDigest::Moment moment;
        Date since;
    };
    std::optional<DigestAfterQuestion> digestAfterQuestion_;
    WorkingSet savedWorkingSet_;

    // ---- observed state ----------------------------------------------------------------------
    ReminderStats reminderStats_;
    MaybeDayPicks dayPicks_;
    TourProgress tour_;
    ActivityEvents recentEvents_;
    MaybeContext anchor_;
    bool isIdle_ = false;
    MaybeDate pausedUntil_;
    MaybeRestoreReport lastRestoreReport_;
    MaybeDate anchorSince_;
    MaybeFocusSession focusSession_;
    MaybeMinutes focusMinutesLeft_;
    MaybeMeeting nextMeeting_;
    MaybeBreadcrumb driftHint_;
    bool isTaskPinned_ = false;
    std::optional<Date> pinnedOn_;
    bool pinnedByFocus_ = false;
    DismissalsToday dismissalsToday_;
    MaybeHistorySection historySection_ = HistorySection::today;
    MaybeSettingsPane settingsPane_ = SettingsPane::general;
    MaybeWindowRequest windowRequest_;
    bool hasCompletedOnboarding_ = false;
    bool opensWhatsNewAtLaunch_ = false;
    LearnedLinks learnedLinks_;

    bool started_ = false;
    platform::Timer tickTimer_;
};

} // namespace quenlot
