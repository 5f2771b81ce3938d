#pragma once

// Everything a card, or the notch controller, reports back to the application model. The
// dispatcher acts on the case and its payload only. Actions are messages, not state: they have
// no equality.
#include "ContextCore/Activity.h"
#include "ContextCore/Uuid.h"

#include <string>
#include <string_view>
#include <variant>

namespace quenlot {

namespace action {
// The question card's field is submitted with Return.
struct SubmitNote { std::string text; };
// A task row of the switcher is chosen.
struct SwitchTo { ContextKey key; };
// A task row's "Restore Workspace" is chosen.
struct RestoreTask { ContextKey key; };
// A project row of the switcher is chosen; carries SwitcherProject::key.
struct SwitchToProject { std::string projectKey; };
// A project row's "Restore Workspace" is chosen.
struct RestoreProject { std::string projectKey; };
// A task row's "Pin as My Task" is chosen.
struct Pin { ContextKey key; };
// A project row's "Pin as My Task" is chosen.
struct PinProject { std::string projectKey; };
// The park card's field is submitted with Return.
struct SubmitPark { std::string text; };
// A digest item is ticked or unticked.
struct ToggleThought { Uuid id; };
// A day-plan row is picked or unpicked; carries DayPlan::Item::id.
struct ToggleDayTask { std::string id; };
// "Go Back" on the breadcrumb, the resume offer or the morning recap.
struct GoBack {};
// "Not Now" on the breadcrumb.
struct Snooze {};
// The question or park card is clicked while it does not take typing.
struct ActivateInput {};
// Escape in the question or park card.
struct DismissQuestion {};
// "Restore Workspace" on the resume offer or the morning recap.
struct RestoreWorkspace {};
// A card closed without further action: "Dismiss", "Later", "Not Today", "Keep As Is",
// "Have a Good Weekend".
struct Acknowledge {};
// The switcher's focus button while no session runs.
struct StartFocus {};
// The switcher's focus button while a session runs.
struct StopFocus {};
// "Switch to Gentle" on the gentle suggestion.
struct AcceptGentle {};
// "Unpin" for the pinned current task.
struct Unpin {};
// "Not a Task" for the switcher's current task.
struct NotATask {};
// "Part of My Task" on the breadcrumb.
struct PartOfTask {};
// "Start My Day" on the day plan.
struct ConfirmDay {};
// Sent by the controller: the countdown ran out, the pointer left the switcher, or the card's
// screen went away.
struct TimedOut {};
} // namespace action

using NotchAction =
    std::variant<action::SubmitNote, action::SwitchTo, action::RestoreTask, action::SwitchToProject,
                 action::RestoreProject, action::Pin, action::PinProject, action::SubmitPark, action::ToggleThought,
                 action::ToggleDayTask, action::GoBack, action::Snooze, action::ActivateInput,
                 action::DismissQuestion, action::RestoreWorkspace, action::Acknowledge, action::StartFocus,
                 action::StopFocus, action::AcceptGentle, action::Unpin, action::NotATask, action::PartOfTask,
                 action::ConfirmDay, action::TimedOut>;

// "submitNote", "switchTo", ...: the case's name, for logs.
std::string_view caseName(const NotchAction& action);

// The titles of the buttons that send the actions above, as the user reads them.
namespace buttonTitle {
inline constexpr std::string_view restoreWorkspace = "Restore Workspace";  // restoreTask, restoreProject, restoreWorkspace
inline constexpr std::string_view pinAsMyTask = "Pin as My Task";          // pin, pinProject
inline constexpr std::string_view goBack = "Go Back";                      // goBack
inline constexpr std::string_view notNow = "Not Now";                      // snooze
inline constexpr std::string_view dismiss = "Dismiss";                     // acknowledge: resume offer, morning recap
inline constexpr std::string_view later = "Later";                         // acknowledge: parked digest
inline constexpr std::string_view notToday = "Not Today";                  // acknowledge: day plan
inline constexpr std::string_view keepAsIs = "Keep As Is";                 // acknowledge: gentle suggestion
inline constexpr std::string_view haveAGoodWeekend = "Have a Good Weekend";  // acknowledge: week review
inline constexpr std::string_view switchToGentle = "Switch to Gentle";     // acceptGentle
inline constexpr std::string_view unpin = "Unpin";                         // unpin
inline constexpr std::string_view notATask = "Not a Task";                 // notATask
inline constexpr std::string_view partOfMyTask = "Part of My Task";        // partOfTask
inline constexpr std::string_view startMyDay = "Start My Day";             // confirmDay
} // namespace buttonTitle

} // namespace quenlot
