#pragma once

// What the notch shows and what sits beside it: plain values built whole by the application
// model and read by the cards. Their equality decides whether the notch model notifies its
// observers and which transition the root view plays, so every comparison is exact and
// field by field (two absent optionals are equal; arrays compare in order).
#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"
#include "ContextCore/Uuid.h"
#include "ContextCore/WeekSummary.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quenlot {

// ---- breadcrumb ------------------------------------------------------------------------------

// The way back to the task after a drift.
struct Breadcrumb {
    ContextInfo anchor;              // the task context the user drifted away from
    Date leftAt;                     // when the user left it
    std::optional<Date> focusEnd;    // the end of the running focus session
    bool canLink = false;            // the foreground window may be declared part of the task
    friend bool operator==(const Breadcrumb&, const Breadcrumb&) = default;
};

// ---- resume question -------------------------------------------------------------------------

namespace questionReason {
// A meeting is about to start.
struct Meeting {
    std::string title;
    Date start;
    friend bool operator==(const Meeting&, const Meeting&) = default;
};
// A focus session of that many minutes ended.
struct FocusEnd {
    std::int64_t minutes = 0;
    friend bool operator==(const FocusEnd&, const FocusEnd&) = default;
};
// The user is leaving deep work, or asked for a note with the shortcut.
struct Leaving {
    friend bool operator==(const Leaving&, const Leaving&) = default;
};
// The day's last question.
struct Evening {
    friend bool operator==(const Evening&, const Evening&) = default;
};
} // namespace questionReason

using QuestionReason =
    std::variant<questionReason::Meeting, questionReason::FocusEnd, questionReason::Leaving, questionReason::Evening>;

// The one-line question where the user was in the task.
// GCC 12 at -O2 takes the move of a reason holding a Meeting for a read of an uninitialised
// FocusEnd: the branch of the variant's move for that other alternative, which never runs, is
// inlined into this struct's move (a false positive of -Wmaybe-uninitialized through
// std::variant, still open in GCC). The warning is silenced for this struct's own members only.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
struct ResumeQuestion {
    ContextInfo context;  // the task the note is about
    QuestionReason reason;
    friend bool operator==(const ResumeQuestion&, const ResumeQuestion&) = default;
};
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// ---- resume offer ----------------------------------------------------------------------------

enum class OfferReason { returned, afterCall, afterMeeting };

// The offer to resume a task with its note and workspace.
struct ResumeOffer {
    ContextInfo context;
    std::optional<std::string> note;
    Date writtenAt;
    WorkspaceSnapshot snapshot;  // captured with the note
    bool canRestore = false;     // only then is "Restore Workspace" offered
    OfferReason reason = OfferReason::returned;
    friend bool operator==(const ResumeOffer&, const ResumeOffer&) = default;
};

// ---- toast -----------------------------------------------------------------------------------

// A short confirmation.
struct NotchToast {
    std::string symbol;  // the name of a symbol image
    std::string title;
    std::optional<std::string> detail;
    friend bool operator==(const NotchToast&, const NotchToast&) = default;
};

// ---- task switcher ---------------------------------------------------------------------------

// A task row, identified by its context's key.
struct SwitcherTask {
    ContextInfo context;
    std::optional<std::string> note;  // the task's resume note
    std::optional<Date> lastSeen;
    double focusToday = 0;            // seconds of focus on the task today
    bool canRestore = false;          // a stored workspace can be restored
    const ContextKey& id() const { return context.key; }
    friend bool operator==(const SwitcherTask&, const SwitcherTask&) = default;
};

// A project row, identified by its key.
struct SwitcherProject {
    std::string name;     // shown
    std::string key;      // what project actions carry
    ContextInfo lastTask; // the project's most recent task
    std::optional<std::string> note;
    double focusToday = 0;  // seconds
    bool canRestore = false;
    const std::string& id() const { return key; }
    friend bool operator==(const SwitcherProject&, const SwitcherProject&) = default;
};

// The running focus session.
struct FocusStatus {
    Date start;
    Date end;
    bool cappedByMeeting = false;  // its end was moved to come before the next meeting
    friend bool operator==(const FocusStatus&, const FocusStatus&) = default;
};

// The hover task switcher.
struct TaskSwitcher {
    struct NextMeeting {
        std::string title;
        Date start;
        friend bool operator==(const NextMeeting&, const NextMeeting&) = default;
    };

    std::optional<SwitcherTask> current;
    std::optional<std::string> currentProject;
    std::vector<SwitcherProject> projects;
    std::vector<SwitcherTask> recent;
    std::optional<NextMeeting> nextMeeting;
    std::optional<FocusStatus> focus;  // the running focus session
    std::int64_t focusMinutes = 0;     // offered for a new focus session
    std::int64_t parkedCount = 0;      // open parked thoughts
    bool isPinned = false;             // the current task was pinned by the user
    bool isDayTask = false;            // the current task is one of today's planned tasks
    friend bool operator==(const TaskSwitcher&, const TaskSwitcher&) = default;
};

// ---- morning recap ---------------------------------------------------------------------------

// The recap of the previous day.
struct MorningRecap {
    Date day;                            // the day recapped
    std::optional<ContextInfo> context;  // the task of that day's last session
    std::optional<std::string> note;
    std::string summary;                 // the one-sentence recap
    bool summaryIsAI = false;            // written by the on-device language model
    WorkspaceSnapshot snapshot;
    bool canRestore = false;
    friend bool operator==(const MorningRecap&, const MorningRecap&) = default;
};

// ---- parking ---------------------------------------------------------------------------------

// The field to park a thought.
struct ParkPrompt {
    std::optional<ContextInfo> context;  // the task the user stays on while parking
    friend bool operator==(const ParkPrompt&, const ParkPrompt&) = default;
};

// The digest of parked thoughts.
struct ParkedDigest {
    enum class Moment { afterFocus, evening };

    // Identified by its id.
    struct Item {
        Uuid id;  // the parked thought's identifier
        std::string text;
        bool isDone = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    Moment moment = Moment::afterFocus;
    std::vector<Item> items;
    friend bool operator==(const ParkedDigest&, const ParkedDigest&) = default;
};

// ---- day plan --------------------------------------------------------------------------------

// The morning day plan.
struct DayPlan {
    // Identified by its id.
    struct Item {
        std::string id;  // the candidate task's identifier, carried by toggleDayTask
        std::string title;
        std::string subtitle;
        std::optional<std::string> bundleID;  // the application whose icon the row shows
        bool isPicked = false;
        friend bool operator==(const Item&, const Item&) = default;
    };

    std::vector<Item> items;

    // The card disables unpicked rows above 2 and its start button at 0.
    std::int64_t pickedCount() const;

    friend bool operator==(const DayPlan&, const DayPlan&) = default;
};

// ---- the content -----------------------------------------------------------------------------

// The offer to switch to gentler reminders; it carries nothing.
struct GentleSuggestion {
    friend bool operator==(const GentleSuggestion&, const GentleSuggestion&) = default;
};

// What the expanded notch shows, one case per card, in this order: breadcrumb, question,
// resumeOffer, toast, switcher, morning, park, parked, dayPlan, week, gentleSuggestion.
using NotchContent = std::variant<Breadcrumb, ResumeQuestion, ResumeOffer, NotchToast, TaskSwitcher, MorningRecap,
                                  ParkPrompt, ParkedDigest, DayPlan, WeekSummary, GentleSuggestion>;

// "breadcrumb", "question", ...: the case's name, for logs.
std::string_view caseName(const NotchContent& content);

// ---- beside the closed notch -----------------------------------------------------------------

namespace compactActivity {
// A focus session runs; bundleID is the application of the focused task.
struct Focus {
    Date start;
    Date end;
    std::string bundleID;
    friend bool operator==(const Focus&, const Focus&) = default;
};
// A meeting is coming.
struct Meeting {
    std::string title;
    Date start;
    friend bool operator==(const Meeting&, const Meeting&) = default;
};
// A drift reminder is pending; bundleID is the application of the task to go back to.
struct Drift {
    std::string bundleID;
    friend bool operator==(const Drift&, const Drift&) = default;
};
} // namespace compactActivity

using CompactActivity = std::variant<compactActivity::Focus, compactActivity::Meeting, compactActivity::Drift>;

// ---- the notch's small enumerations ----------------------------------------------------------

// The last transition of the notch content.
enum class NotchChange { opening, closing, swap, update };

// The surface's look on a screen: hugging the camera housing, a pill below the top panel of a
// notched screen, an island in the top panel of a screen without one, or that island with the
// pill look.
enum class NotchStyle { notch, pill, island, glassIsland };

// The feedback cues the controller plays.
enum class NotchHaptic { open, confirm, tick };

// "notch", "pill", "island", "glassIsland".
std::string_view name(NotchStyle style);

} // namespace quenlot
