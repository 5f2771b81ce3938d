#include "shell/ShellActions.h"

#include "shell/ShellWindows.h"

#include "model/AppModel.h"

#include <type_traits>

namespace quenlot {

ShellActions::ShellActions(AppModel& model, ShellWindows& windows, Hooks hooks)
    : model_(model), windows_(windows), hooks_(std::move(hooks)) {}

void ShellActions::perform(const MenuCommand& command) {
    std::visit(
        [this](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, menuCommand::CheckForUpdates>) {
                hooks_.checkForUpdates();
            } else if constexpr (std::is_same_v<C, menuCommand::GrantAccessibility>) {
                hooks_.openAccessibilitySettings();
            } else if constexpr (std::is_same_v<C, menuCommand::GoBackToAnchor>) {
                goBackToAnchor();
            } else if constexpr (std::is_same_v<C, menuCommand::Unpin>) {
                model_.unpin(true);
            } else if constexpr (std::is_same_v<C, menuCommand::ResumeNow>) {
                model_.pause(std::nullopt);
            } else if constexpr (std::is_same_v<C, menuCommand::PauseForAnHour>) {
                model_.pause(model_.clock().now() + 3600);
            } else if constexpr (std::is_same_v<C, menuCommand::StopFocus>) {
                stopFocusSession();
            } else if constexpr (std::is_same_v<C, menuCommand::StartFocus>) {
                startFocusSession(c.minutes);
            } else if constexpr (std::is_same_v<C, menuCommand::WhereWasI>) {
                askResumeNoteNow();
            } else if constexpr (std::is_same_v<C, menuCommand::ParkThought>) {
                openParkPrompt();
            } else if constexpr (std::is_same_v<C, menuCommand::PlanMyDay>) {
                showDayPlan();
            } else if constexpr (std::is_same_v<C, menuCommand::MyWeek>) {
                showWeekReview();
            } else if constexpr (std::is_same_v<C, menuCommand::MarkThoughtDone>) {
                model_.store().setThoughtDone(c.uuid, true, model_.clock().now());
            } else if constexpr (std::is_same_v<C, menuCommand::OpenHistory>) {
                openWindow(windowID::history, c.section);
            } else if constexpr (std::is_same_v<C, menuCommand::OpenSettings>) {
                openWindow(windowID::settings);
            } else if constexpr (std::is_same_v<C, menuCommand::Quit>) {
                hooks_.quit();
            }
        },
        command);
}

void ShellActions::openWindow(std::string_view id, std::optional<HistorySection> section) {
    if (section) model_.setHistorySection(*section);
    windows_.open(id);
}

void ShellActions::openURL(const std::string& url) { hooks_.openURL(url); }

FocusStart ShellActions::startFocusSession(std::optional<int> minutes) { return model_.startFocusSession(minutes); }

bool ShellActions::stopFocusSession() {
    if (!model_.focusSession()) return false;
    model_.stopFocusSession();
    return true;
}

bool ShellActions::parkThought(const std::string& text) { return model_.parkThought(text); }

StoreProblem ShellActions::storeProblem() const { return model_.store().problem(); }

bool ShellActions::askResumeNoteNow() { return model_.askResumeNoteNow(); }

void ShellActions::openParkPrompt() { model_.openParkPrompt(); }

// Asked by the user: no date.
void ShellActions::showDayPlan() { model_.showDayPlan(std::nullopt); }

void ShellActions::showWeekReview() { model_.showWeekReview(std::nullopt); }

void ShellActions::goBackToAnchor() { model_.goBackToAnchor(); }

} // namespace quenlot
