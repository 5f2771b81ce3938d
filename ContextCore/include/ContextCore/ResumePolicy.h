#pragma once

// When to capture where the user was, when to ask about it and when to offer it back.
#include "ContextCore/Activity.h"
#include "ContextCore/ActivityTimeline.h"
#include "ContextCore/Date.h"
#include "ContextCore/FocusTracker.h"
#include "ContextCore/Thresholds.h"

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quenlot {

// The end of a deep-focus session asks for a snapshot at once and for a note once the user
// has been away for leavePromptDelay of active time; coming back to a context with an
// unreturned note after returnMinAway of wall-clock time offers it back.
struct ResumePolicy {
    // The question prepared when a deep-focus session ended; the policy's own bookkeeping.
    struct PendingQuestion {
        ContextInfo context;
        Date leftAt;
        std::vector<std::string> titles;
        friend bool operator==(const PendingQuestion&, const PendingQuestion&) = default;
    };

    struct TakeSnapshot {
        ContextInfo context;
        Date leftAt;
        friend bool operator==(const TakeSnapshot&, const TakeSnapshot&) = default;
    };
    struct AskNote {
        ContextInfo context;
        std::vector<std::string> titlesSeen;
        friend bool operator==(const AskNote&, const AskNote&) = default;
    };
    struct CancelQuestion {
        ContextKey key;
        friend bool operator==(const CancelQuestion&, const CancelQuestion&) = default;
    };
    struct OfferResume {
        ContextKey key;
        // Wall-clock seconds.
        Duration awayFor = 0;
        friend bool operator==(const OfferResume&, const OfferResume&) = default;
    };
    using Output = std::variant<TakeSnapshot, AskNote, CancelQuestion, OfferResume>;

    std::optional<PendingQuestion> pendingQuestion;
    // Contexts with a saved note not yet offered back, with the note's date. Set by the
    // application from its store.
    std::map<ContextKey, Date> unreturnedNotes;
    // When the user last left each context (wall clock); entries are never removed.
    std::map<ContextKey, Date> lastLeft;

    // A focus session ended; empty, or one TakeSnapshot when it was a deep-focus session.
    std::vector<Output> left(const FocusSession& session, Date leftAt, const Thresholds& thresholds,
                             Duration activeDuration);
    // The foreground changed from `previous` (none for the first context) to `key`. Up to
    // two outputs: CancelQuestion, then OfferResume.
    std::vector<Output> contextChanged(const std::optional<ContextKey>& previous, const ContextKey& key, Date now,
                                       const Thresholds& thresholds);
    // Empty, or one AskNote when the pending question is due and the system is not paused.
    std::vector<Output> tick(Date now, const ActivityTimeline& timeline, const Thresholds& thresholds, bool paused);
    // Moves the dates read from the clock by `by` (it was set back); the notes' dates are the
    // store's.
    void shift(Duration by);

    friend bool operator==(const ResumePolicy&, const ResumePolicy&) = default;
};

} // namespace quenlot
