#include "ContextCore/EngineDecision.h"

#include "ContextCore/Json.h"
#include "ContextCore/Overloaded.h"

namespace quenlot {

std::string_view caseName(const EngineDecision& d) {
    return std::visit(Overloaded{
                          [](const decision::AnchorChanged&) { return "anchorChanged"; },
                          [](const decision::DriftHint&) { return "driftHint"; },
                          [](const decision::ShowBreadcrumb&) { return "showBreadcrumb"; },
                          [](const decision::ReturnedToAnchor&) { return "returnedToAnchor"; },
                          [](const decision::FocusSessionEnded&) { return "focusSessionEnded"; },
                          [](const decision::TakeSnapshot&) { return "takeSnapshot"; },
                          [](const decision::AskResumeNote&) { return "askResumeNote"; },
                          [](const decision::CancelResumeNote&) { return "cancelResumeNote"; },
                          [](const decision::OfferResume&) { return "offerResume"; },
                          [](const decision::AnchorCleared&) { return "anchorCleared"; },
                      },
                      d);
}

Json describe(const EngineDecision& d) {
    Json j{{"decision", std::string(caseName(d))}};
    std::visit(Overloaded{
                   [&](const decision::AnchorChanged& x) { j["context"] = x.context; },
                   [&](const decision::DriftHint& x) {
                       j["anchor"] = x.anchor;
                       j["leftAt"] = x.leftAt;
                   },
                   [&](const decision::ShowBreadcrumb& x) {
                       j["anchor"] = x.anchor;
                       j["leftAt"] = x.leftAt;
                   },
                   [&](const decision::ReturnedToAnchor& x) {
                       j["anchor"] = x.anchor;
                       j["leftAt"] = x.leftAt;
                       j["afterDrift"] = x.afterDrift;
                   },
                   [&](const decision::FocusSessionEnded& x) {
                       j["context"] = x.context;
                       j["start"] = x.start;
                       j["activeDuration"] = x.activeDuration;
                   },
                   [&](const decision::TakeSnapshot& x) {
                       j["context"] = x.context;
                       j["leftAt"] = x.leftAt;
                   },
                   [&](const decision::AskResumeNote& x) {
                       j["context"] = x.context;
                       j["titlesSeen"] = x.titlesSeen;
                   },
                   [&](const decision::CancelResumeNote& x) { j["key"] = x.key; },
                   [&](const decision::OfferResume& x) {
                       j["key"] = x.key;
                       j["awayFor"] = x.awayFor;
                   },
                   [](const decision::AnchorCleared&) {},
               },
               d);
    return j;
}

} // namespace quenlot
