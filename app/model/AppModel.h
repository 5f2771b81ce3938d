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
// the decision applier, the per-tick work, and one file for each group of operations (cards,
// resume, going back, actions, tasks, focus, parking, shortcuts, switcher, interruptions,
// daily prompts, recap, day plan, settings and notes).
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "model/AppServices.h"
#include "model/FocusStart.h"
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
    Q_PROPERTY(bool isInactive READ isInactive NOTIFY isInactiveChanged)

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
    // Rows one tick deletes at most: a week's backlog goes over several ticks instead of
    // holding the thread at once.
    static constexpr std::size_t purgeBatch = 5'000;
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
    // The model goes when the program quits (SIGTERM, SIGHUP, "Quit", the session's end): the
    // journal then holds the time up to the quit, the running focus session's line ending as a
    // stop would end it.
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
    // For the windows' own deferred work: the model's scheduler, and where its workers run their
    // jobs (inline in tests).
    platform::Scheduler& scheduler() const { return services_.scheduler; }
    platform::SerialWorker::Mode workerMode() const { return services_.workerMode; }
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
    // Whether the island is the only way to the menu: the desktop has no tray (the shell tells,
    // and again when a tray comes). Then the island stays shown during a pause, with nothing
    // beside it, so that "Resume Now" stays within reach.
    void setMenuOnlyOnIsland(bool value);
    // Asks the shell to open the window with that identifier.
    void requestWindow(const std::string& id);
    // Remembers the screen under the focused window (its top-left frame, none without one).
    void trackActiveScreen(const std::optional<platform::Rect>& frame);
    // The screens changed: the active screen and the notch's home are worked out again at once.
    void screensDidChange();

    // ---- the loops' shared steps ---------------------------------------------------------------
    // Remembers and stores one activity event.
    void record(const ActivityEvent& event);
    // The user is active now; after a long absence this opens a new day.
    void markActive();
    // One tick's work, in order: settings, the engine's tick and its decisions, the relatedness
    // check, the schedules and the purge.
    void tick();
    // Looks at the clocks before anything reads a duration: time that passed unseen since the
    // last look (a suspend no signal told of, a stopped process, a clock stepped forward)
    // counts as time away, and a clock set back moves the dates kept onto its new scale.
    void noticeUnseenTime();
    // The journal line of the visit in progress, brought up to date now (before the day's
    // figures are read).
    void updateOpenVisit() { followOpenVisit(true); }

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
    // A breadcrumb as it was built (the switcher's pending drift hint).
    platform::Task<bool> presentBreadcrumb(Breadcrumb breadcrumb);
    // A short confirmation, 3 s.
    platform::Task<> showToast(std::string symbol, std::string title, std::optional<std::string> detail);
    // What a drift reminder looks like, shown at once even over a full-screen window.
    void showSampleReminder();
    // Reminders are paused (even past their end, until the tick resumes them) or the window
    // permission is missing: the tray icon is dimmed.
    bool isInactive() const;

    // ---- workspaces waiting for a note ---------------------------------------------------------
    // Captures the workspace and keeps it for `key`'s note; when that note was saved while the
    // capture ran, the workspace goes into the saved record instead. A capture that outlives a
    // forgetPendingSnapshot of its key is dropped.
    platform::Task<> capturePendingSnapshot(ContextKey key, Date leftAt);
    // Drops `key`'s waiting workspace and any capture for it still running.
    void forgetPendingSnapshot(const ContextKey& key);

    // ---- resume questions, notes and offers ------------------------------------------------------
    // Asks where the user was in `context`; `titles` feed the drafted note.
    void askWhereWereYou(const ContextInfo& context, const std::vector<std::string>& titles, bool userInitiated,
                         const QuestionReason& reason);
    // Ends the question on screen with the note (none: dismissed or timed out) and saves it.
    void answerQuestion(std::optional<std::string> note);
    // Saves a record of `context` with the workspace waiting for it, if any.
    // False when the record did not reach the store's file (the store is failing).
    bool saveResumeNote(const ContextInfo& context, std::optional<std::string> note, ResumeRecord::Kind kind);
    // Fills the question's field with a drafted note unless the user typed or the card changed.
    void draftSuggestion(const ContextInfo& context, const std::vector<std::string>& titles);
    // Hands back the newest open note of `key` on an empty notch (or over a breadcrumb).
    void offerResume(const ContextKey& key);
    // The parked digest belongs to the next question asked (focus end, evening question) and
    // shows once that question is over.
    void armDigestAfterQuestion(ParkedDigest::Moment moment, Date since);
    // The armed digest, if any: its moment and since.
    std::optional<std::pair<ParkedDigest::Moment, Date>> pendingDigest() const;

    // ---- going back and restoring ----------------------------------------------------------------
    // Brings the current anchor's window back; nothing without an anchor.
    void goBackToAnchor();
    // Task bodies: the context's window raised, else its document, tab or application opened.
    platform::Task<> goBack(ContextInfo context);
    platform::Task<> goBackToProject(SwitcherProject project);
    // Puts the record's workspace back.
    void restoreWorkspace(const ResumeRecord& record);
    // Puts the workspace back, brings `bundleID` forward (none when empty) and reports in a toast.
    void restoreSnapshot(WorkspaceSnapshot snapshot, std::string bundleID);
    // Keeps the open workspace as the project's, for its next restore.
    void saveProjectWorkspace(const std::string& name, Date date);
    // Holds reminders back until `until`; none resumes.
    void pause(std::optional<Date> until);
    // Erases every record and what the model and the engine learned from them; false when some
    // records could not be erased (the user is told).
    bool eraseAllData();

    // ---- beside the closed notch and the parked digest -------------------------------------------
    // Recomputes the compact activity and hands it to the notch on the home screen.
    void refreshCompactActivity();
    // The thoughts parked since `since`, when there are any; with a card on screen, or withheld
    // over a full-screen window, they wait for the next free moment.
    void showParkedDigest(ParkedDigest::Moment moment, Date since);
    // ---- notes (AppModelNotesOps.cpp) -----------------------------------------------------------
    // Reads the notes still waiting for the user's return from the store into the engine, after
    // a window changed or deleted notes.
    void refreshUnreturnedNotes();

    // ---- operations the loops, the decision applier and the tick call ----------------------------
    void handle(const NotchAction& action);
    // False when nothing was asked: no task is in front.
    bool askResumeNoteNow();
    void openParkPrompt();
    void toggleFocusSession();
    void showTaskSwitcher(const NotchScreen& screen);
    void unpin(bool notify);
    FocusStart startFocusSession(std::optional<int> minutes);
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

    // ---- task operations -----------------------------------------------------------------------
    // How long each task toast stays.
    static constexpr Duration partOfTaskToast = 2.2;
    static constexpr Duration pinToast = 1.8;
    static constexpr Duration unpinToast = 1.8;
    static constexpr Duration notATaskToast = 2.5;
    static constexpr Duration noFocusContextToast = 3;
    static constexpr Duration meetingTooCloseToast = 4;
    static constexpr Duration focusStartedToast = 2.5;
    // The gentler reminders are offered at this many "Not now" answers in a day, this long after.
    static constexpr int gentleSuggestionDismissals = 3;
    static constexpr Duration gentleSuggestionDelay = 0.6;
    static constexpr Duration gentleSuggestionCountdown = 12;
    // A focus session's window may shrink to this before a meeting (in minutes; demo mode: 1).
    static constexpr int focusMinimumMinutes = 10;
    static constexpr int demoFocusMinimumMinutes = 1;
    // Meetings this long after a focus session's planned end still cap it.
    static constexpr Duration focusMeetingLookAhead = 180;
    // Counts the day's "Not now" answers; the third of a day offers gentler reminders once.
    void noteDismissal();
    // The window in front belongs to the anchor's task.
    void markPartOfTask();
    // Makes `context` the task until unpinned; `byFocus` when a focus session pins it.
    void pin(const ContextInfo& context, bool byFocus);
    // The context's site or application is never a task again.
    void markNotATask(const ContextInfo& context);
    // Parks the park card's text for later, or closes the card when the text is blank.
    void submitPark(const std::string& text, const std::optional<ContextInfo>& context);
    // Ticks a digest item off (or back on) and updates the digest on screen.
    void toggleParkedThought(const Uuid& id, ParkedDigest::Moment moment, std::vector<ParkedDigest::Item> items);
    std::optional<Date> pinnedOn() const { return pinnedOn_; }
    bool pinnedByFocus() const { return pinnedByFocus_; }

    // ---- the focus-session end -----------------------------------------------------------------
    // A session with less active time than this leaves no journal line.
    static constexpr Duration minimumFocusEntry = 60;

    // ---- parking a thought ---------------------------------------------------------------------
    static constexpr Duration parkedToast = 1.5;
    // What a thought or a note keeps at most: the notch field's 140 characters, none of them huge.
    static constexpr std::size_t keptTextCharacters = 140;
    static constexpr std::size_t keptTextBytes = 4096;
    // A thought or note as kept: trimmed, then bounded as above.
    static std::string keptText(std::string_view text);
    static constexpr Duration notSavedToast = 4;
    static constexpr Duration parkedDigestCountdown = 25;
    static constexpr Duration finishedDigestDelay = 0.7;
    // Parks a thought without a card (the intent answers the user itself). False when there was
    // nothing to park or the thought did not reach the store's file.
    bool parkThought(const std::string& text);
    // Whether what the store holds now is on disk: it writes and it opened its file.
    bool savedToDisk();
    // Inserts a parked thought and saves; one that does not reach the file is taken back out
    // of the store, as the user is told it was not saved.
    bool saveThought(ParkedThought& thought);
    // The toast that says a thought or note the user just gave was not saved.
    void showNotSaved(const char* title);
    // The park card for the task in front, shown as the user's own request.
    platform::Task<bool> showParkPrompt();
    // The "Parked for later" toast, with "Back to" the task as its detail when there is one.
    platform::Task<bool> confirmParked(std::optional<std::string> detail);
    // The digest of parked thoughts, which the full-screen rule may withhold.
    platform::Task<bool> presentParkedDigest(ParkedDigest::Moment moment, std::vector<ParkedDigest::Item> items);
    // Closes a digest whose items are all done, a moment later, when it is still shown.
    platform::Task<> closeFinishedDigest();


    // ---- the task switcher --------------------------------------------------------------------
    // The project row for `name`, from its most recent task.
    SwitcherProject makeSwitcherProject(const std::string& name, const RecentTask& task) const;
    // Active time of the running focus-tracker session up to `date` when it is on `key`, else 0:
    // the part of the current visit that the journal does not hold yet.
    Duration liveFocusTime(const ContextKey& key, Date date) const;

    // ---- calls and meetings -------------------------------------------------------------------
    // Shows the offer to resume the task the call or meeting interrupted; consumes it.
    void offerResumeAfterInterruption(OfferReason reason);
    // The call or meeting that took the user away, if any.
    const std::optional<Interruption>& interruption() const { return interruption_; }
    const std::set<std::string>& promptedMeetings() const { return promptedMeetings_; }

    // ---- daily prompts and the home screen ------------------------------------------------------
    // The screen that hosts the cards and the compact activity.
    std::optional<NotchScreen> homeScreen() const;
    std::optional<Date> lastDayPlan() const { return lastDayPlan_; }
    std::optional<Date> lastWeekShown() const { return lastWeekShown_; }
    std::optional<Date> lastEveningAsk() const { return lastEveningAsk_; }

    // ---- the morning recap --------------------------------------------------------------------
    // The plain sentence of the recap: the total on tasks and the main task, or where the day
    // stopped when no task took time.
    static QString plainRecapText(const std::vector<DaySummary::TaskTime>& topTasks, Duration totalFocus);
    // Hours and minutes with abbreviated units, zero units left out: "1 h 30 min", "45 min",
    // "2 h"; "<1 min" below a minute.
    static QString recapDurationText(Duration seconds);

    // ---- the day plan and the week review ---------------------------------------------------
    // With a date, the automatic offers (silent when there is nothing to show); without one, the
    // user asked.
    void showDayPlan(std::optional<Date> date);
    void showWeekReview(std::optional<Date> date);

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
    void isInactiveChanged();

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
    // Ticks one gesture of the welcome tour (`&TourProgress::pinned`...) the first time it is made.
    void tickTour(bool TourProgress::*gesture);
    // Tells observers of isInactive when its value moved.
    void updateIsInactive();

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
    // The ended focus session's line gets its active time up to `now`, or goes under a minute;
    // returns that time.
    Duration finishFocusLine(const FocusSessionState& session, Date now);
    // The journal keeps the focus-tracker session in progress once it counts as a task visit,
    // so that the day's figures (the recap, the week review, the evening question, History)
    // hold the visit the user is on, or left last, up to the moment they left. Each calendar
    // day the visit runs into gets its own line, from that day's start; the session's end
    // finishes the last line instead of adding one.
    struct OpenVisit {
        // Which tracker session it follows.
        Date sessionStart;
        ContextKey key;
        // Where the current day's active time is counted from.
        Date partStart;
        // The start of the day the current line is on. A clock set back moves partStart before
        // it, never the line.
        Date day;
        // The current day's line, once it has time.
        std::optional<JournalEntry> entry;
    };
    // Seconds of growth a line waits for before it is written again while the user is on it.
    static constexpr Duration openVisitWriteStep = 15;
    void followOpenVisit(bool force);
    void writeOpenVisitLine(OpenVisit& visit, const ContextInfo& context, Duration active, bool force);
    void finishOpenVisit(const ContextInfo& context, Date start, Duration activeDuration);
    // Moves the model's own dates kept from the clock by `by` (it was set back).
    void shiftDates(Duration by);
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
    UnseenTime unseenTime_;
    std::optional<OpenVisit> openVisit_;
    std::optional<platform::CancelSource> suggestionTask_;
    ContextEngine engine_;
    std::map<ContextKey, PendingSnapshot> pendingSnapshots_;
    // The captures running per key. Forgetting a key moves its epoch on: a capture keeps its
    // result only when the epoch did not move while it ran. A note saved while captures ran
    // moves it on too, and those captures land in that note's record, never in a later one.
    struct Captures {
        std::uint64_t epoch = 0;
        int running = 0;
        std::map<std::uint64_t, ResumeRecord> notes;
    };
    std::map<ContextKey, Captures> captures_;
    // Cadences on the monotonic clock; none is the distant past.
    std::optional<double> lastPurge_;
    bool purgeUnfinished_ = false;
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
    // The focused window's frame as last told (none inside when there was no window); absent
    // until told.
    std::optional<std::optional<platform::Rect>> focusedFrame_;
    struct PendingScreen {
        std::string id;
        Date since;
    };
    std::optional<PendingScreen> pendingScreen_;
    std::optional<Project> anchorProject_;
    // The parked digest armed by a focus end or an evening question. It waits for the next
    // question asked, then belongs to that question alone: only its answer, dismissal or
    // time-out lets it out, so an older question on screen cannot use it up. A question that
    // is withheld, skipped or pushed out by another card drops it; the thoughts stay in the
    // store and the menu.
    struct PendingDigest {
        ParkedDigest::Moment moment;
        Date since;
        std::optional<ResumeQuestion> question;
        bool questionShown = false;
    };
    std::optional<PendingDigest> digest_;
    // The question asked now takes the digest armed for it.
    void attachDigest(const ResumeQuestion& question);
    // The digest of `question`, taken out; none when it belongs to no question or another one.
    std::optional<PendingDigest> takeDigest(const ResumeQuestion& question);
    // Drops the digest whose question another card pushed out of the notch.
    void dropOrphanedDigest();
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

    bool lastIsInactive_ = false;
    bool menuOnlyOnIsland_ = false;
    // ---- the task switcher --------------------------------------------------------------------
    // A context's project from what is known without waiting; a document whose root has not
    // been looked up yet has none, and its lookup is started for the next time.
    std::optional<std::string> switcherProjectOf(const ContextInfo& context);
    // The pending drift hint, shown on hover as the breadcrumb it was built as; it counts as
    // shown only once the notch has it.
    platform::Task<> presentDriftHint(Breadcrumb hint, Date shownAt);
    // Looks up the roots of the contexts' documents not known yet, so that projectOfKnown
    // answers for them.
    platform::Task<> learnRoots(std::vector<ContextInfo> contexts);

    // ---- calls and meetings -------------------------------------------------------------------
    // Each recorded interruption gets the next token, so a capture lands only in its own.
    std::uint64_t nextInterruptionToken_ = 1;
    platform::Task<> captureForCall(std::uint64_t token, Date date);
    platform::Task<> captureForMeeting(ContextKey key, std::uint64_t token, Date date);

    // ---- the day plan and the week review ---------------------------------------------------
    // `latchBefore` is the automatic offer's latch as it was before this offer set it.
    platform::Task<> buildDayPlan(Date now, bool userAsked, std::optional<Date> latchBefore);
    platform::Task<> buildWeekReview(Date now, bool userAsked, std::optional<Date> latchBefore);
    // True when a card took the notch before the automatic offer could show; the latch is put
    // back so the offer comes again.
    bool automaticPromptLostItsTurn(std::optional<Date>& latch, Date offeredAt, std::optional<Date> latchBefore,
                                    std::string_view key);

    bool started_ = false;
    platform::Timer tickTimer_;
    // Watches a store that could only start in memory, until it moves into its file.
    Store::ObserverId storeMoveObserver_ = 0;
};

} // namespace quenlot
