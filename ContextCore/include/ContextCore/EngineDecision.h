#pragma once

// The engine's only output: what the application should do, applied in order.
#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quenlot {

namespace decision {

// The anchor (the task in hand) is now this context.
struct AnchorChanged {
    ContextInfo context;
    friend bool operator==(const AnchorChanged&, const AnchorChanged&) = default;
};
// The user has drifted from the anchor since leftAt: a gentle hint.
struct DriftHint {
    ContextInfo anchor;
    Date leftAt;
    friend bool operator==(const DriftHint&, const DriftHint&) = default;
};
// A reminder card that leads back to the anchor.
struct ShowBreadcrumb {
    ContextInfo anchor;
    Date leftAt;
    friend bool operator==(const ShowBreadcrumb&, const ShowBreadcrumb&) = default;
};
// Back on the anchor; afterDrift tells whether a hint or reminder was given meanwhile.
struct ReturnedToAnchor {
    ContextInfo anchor;
    Date leftAt;
    bool afterDrift = false;
    friend bool operator==(const ReturnedToAnchor&, const ReturnedToAnchor&) = default;
};
// A focus session of a task candidate that had reached the anchor length ended.
struct FocusSessionEnded {
    ContextInfo context;
    Date start;
    Duration activeDuration = 0;
    friend bool operator==(const FocusSessionEnded&, const FocusSessionEnded&) = default;
};
// Capture the workspace of a deep-focus context just left.
struct TakeSnapshot {
    ContextInfo context;
    Date leftAt;
    friend bool operator==(const TakeSnapshot&, const TakeSnapshot&) = default;
};
// Ask where the user was in this context.
struct AskResumeNote {
    ContextInfo context;
    std::vector<std::string> titlesSeen;
    friend bool operator==(const AskResumeNote&, const AskResumeNote&) = default;
};
// The user came back before being asked: drop the question.
struct CancelResumeNote {
    ContextKey key;
    friend bool operator==(const CancelResumeNote&, const CancelResumeNote&) = default;
};
// Offer the saved note of this context again.
struct OfferResume {
    ContextKey key;
    Duration awayFor = 0;
    friend bool operator==(const OfferResume&, const OfferResume&) = default;
};
// There is no anchor any more.
struct AnchorCleared {
    friend bool operator==(const AnchorCleared&, const AnchorCleared&) = default;
};

} // namespace decision

using EngineDecision =
    std::variant<decision::AnchorChanged, decision::DriftHint, decision::ShowBreadcrumb, decision::ReturnedToAnchor,
                 decision::FocusSessionEnded, decision::TakeSnapshot, decision::AskResumeNote,
                 decision::CancelResumeNote, decision::OfferResume, decision::AnchorCleared>;

// "anchorChanged", "driftHint", ...: the case's name as logs and tools print it.
std::string_view caseName(const EngineDecision& d);

// {"decision": "<case>", ...payload under its labels}; unlabelled contexts go under
// "context", keys under "key".
Json describe(const EngineDecision& d);

} // namespace quenlot
