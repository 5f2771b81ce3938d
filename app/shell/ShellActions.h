#pragma once

// What the menu, the intents and the command line ask of the application: model operations
// and windows, in one place, so that each caller only says which.
#include "model/FocusStart.h"
#include "shell/MenuModel.h"
#include "storage/Store.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

class AppModel;
class ShellWindows;

class ShellActions {
public:
    // What lies outside the model: the updater's command, the system's accessibility
    // settings, and ending the application.
    struct Hooks {
        std::function<void()> checkForUpdates = [] {};
        std::function<void()> openAccessibilitySettings = [] {};
        std::function<void()> quit = [] {};
        // Hands an address of the application's own scheme to the application delegate.
        std::function<void(const std::string&)> openURL = [](const std::string&) {};
    };

    ShellActions(AppModel& model, ShellWindows& windows, Hooks hooks);

    void perform(const MenuCommand& command);

    // Opens a window, selecting the history window's section first when one is given.
    void openWindow(std::string_view id, std::optional<HistorySection> section = std::nullopt);
    // An address the desktop asked the application to open ("quenlot://history").
    void openURL(const std::string& url);

    FocusStart startFocusSession(std::optional<int> minutes);
    // False when no focus session runs.
    bool stopFocusSession();
    // Parks a thought without a card; the model trims it and ignores a blank one. False when
    // nothing was parked or the thought did not reach the store's file.
    bool parkThought(const std::string& text);
    // Why what is saved may not reach the store's file (none when it does).
    StoreProblem storeProblem() const;
    // False when nothing was asked: no task is in front.
    bool askResumeNoteNow();
    void openParkPrompt();
    void showDayPlan();
    void showWeekReview();
    void goBackToAnchor();

    AppModel& model() const { return model_; }

private:
    AppModel& model_;
    ShellWindows& windows_;
    Hooks hooks_;
};

} // namespace quenlot
