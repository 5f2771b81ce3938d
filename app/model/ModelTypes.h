#pragma once

// The small values that belong to the application model: the running focus session, the call
// or meeting that took the user away, a workspace waiting for its note, window requests, the
// onboarding tour, the panes and sections the windows select, and the model's fixed tables
// (the global shortcut names, the call applications).
#include "storage/Records.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"
#include "ContextCore/Uuid.h"
#include "ContextCore/WorkingSet.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

namespace quenlot {

// The focus session the user started, with the journal line that records it.
struct FocusSessionState {
    ContextInfo context;
    Date start;
    Date end;
    // The end was moved earlier so that the session ends before the next meeting.
    bool cappedByMeeting = false;
    // Kept up to date while the session runs.
    JournalEntry entry;

    // Two states are the same session only when they hold the same journal row: the entry's
    // duration grows while the session runs and tells observers nothing.
    friend bool operator==(const FocusSessionState& a, const FocusSessionState& b) {
        return a.context == b.context && a.start == b.start && a.end == b.end &&
               a.cappedByMeeting == b.cappedByMeeting && a.entry.id == b.entry.id;
    }
};

// The call or meeting that took the user away from a task; at most one at a time.
struct Interruption {
    struct Meeting {
        Date end;
    };
    struct Call {};
    using Reason = std::variant<Meeting, Call>;

    ContextInfo context;
    // The workspace captured when it began, once the capture has finished.
    std::optional<WorkspaceSnapshot> snapshot;
    Reason reason;
    // Tells this interruption from a later one, for the capture started with it.
    std::uint64_t token = 0;
};

// A workspace captured when the user left a context, waiting for the note of that context.
struct PendingSnapshot {
    WorkspaceSnapshot snapshot;
    Date leftAt;
};

// The model's request to open a window. Every request has a fresh token, so asking twice for
// the same window is two changes.
struct WindowRequest {
    // "settings", "history", "onboarding", "whatsNew" or "update".
    std::string id;
    Uuid token;
    friend bool operator==(const WindowRequest&, const WindowRequest&) = default;
};

// The onboarding tour's checklist.
struct TourProgress {
    bool hovered = false;
    bool pinned = false;
    bool parked = false;
    friend bool operator==(const TourProgress&, const TourProgress&) = default;
};

// "Not now" answers of one day and whether gentler reminders were offered that day. No
// equality: every write is news to its observers.
struct DismissalsToday {
    Date day = Date::distantPast();
    int count = 0;
    bool suggested = false;
};

// The panes of the settings window, in sidebar order.
enum class SettingsPane { general, reminders, resume, day, privacy, about };
// The sections of the history window.
enum class HistorySection { today, notes, parked };

std::string_view rawValue(SettingsPane pane);
std::string_view rawValue(HistorySection section);

// Names that a property type needs in one piece.
using MaybeDate = std::optional<Date>;
using MaybeContext = std::optional<ContextInfo>;
using MaybeFocusSession = std::optional<FocusSessionState>;
using MaybeMinutes = std::optional<std::int64_t>;
using MaybeWindowRequest = std::optional<WindowRequest>;
using MaybeSettingsPane = std::optional<SettingsPane>;
using MaybeHistorySection = std::optional<HistorySection>;
using ActivityEvents = std::vector<ActivityEvent>;
using LearnedLinks = std::vector<WorkingSet::LinkedTask>;

// A global shortcut the user can record, with the keys it has until then (Qt's portable key
// sequence text; none for a shortcut without a default).
struct ShortcutName {
    std::string_view name;
    std::optional<std::string_view> defaultKeys;
};

namespace Shortcuts {
// Write a resume note now.
inline constexpr ShortcutName askResumeNote{"askResumeNote", "Alt+Meta+J"};
// Park a passing thought.
inline constexpr ShortcutName parkThought{"parkThought", "Alt+Meta+K"};
// Start or stop a focus session.
inline constexpr ShortcutName toggleFocus{"toggleFocus", std::nullopt};

inline constexpr std::array<ShortcutName, 3> all{askResumeNote, parkThought, toggleFocus};
} // namespace Shortcuts

// The applications the user sits in during a call or a meeting.
const std::unordered_set<std::string>& callAppBundleIDs();

} // namespace quenlot
