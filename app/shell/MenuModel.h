#pragma once

// The tray menu as plain values: what the menu shows, in order, for one state of the model.
// Nothing here touches a widget, so the whole table of states can be checked without a
// desktop; TrayMenu turns the entries into a QMenu and runs their commands.
#include "model/ModelTypes.h"

#include "storage/Records.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Date.h"
#include "ContextCore/Uuid.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace quenlot {

namespace menuCommand {
struct CheckForUpdates { friend bool operator==(const CheckForUpdates&, const CheckForUpdates&) = default; };
struct GrantAccessibility { friend bool operator==(const GrantAccessibility&, const GrantAccessibility&) = default; };
struct GoBackToAnchor { friend bool operator==(const GoBackToAnchor&, const GoBackToAnchor&) = default; };
struct Unpin { friend bool operator==(const Unpin&, const Unpin&) = default; };
struct ResumeNow { friend bool operator==(const ResumeNow&, const ResumeNow&) = default; };
struct PauseForAnHour { friend bool operator==(const PauseForAnHour&, const PauseForAnHour&) = default; };
struct StopFocus { friend bool operator==(const StopFocus&, const StopFocus&) = default; };
struct StartFocus {
    int minutes = 0;
    friend bool operator==(const StartFocus&, const StartFocus&) = default;
};
struct WhereWasI { friend bool operator==(const WhereWasI&, const WhereWasI&) = default; };
struct ParkThought { friend bool operator==(const ParkThought&, const ParkThought&) = default; };
struct PlanMyDay { friend bool operator==(const PlanMyDay&, const PlanMyDay&) = default; };
struct MyWeek { friend bool operator==(const MyWeek&, const MyWeek&) = default; };
struct MarkThoughtDone {
    Uuid uuid;
    friend bool operator==(const MarkThoughtDone&, const MarkThoughtDone&) = default;
};
// Selects the section, then opens the history window.
struct OpenHistory {
    HistorySection section = HistorySection::today;
    friend bool operator==(const OpenHistory&, const OpenHistory&) = default;
};
struct OpenSettings { friend bool operator==(const OpenSettings&, const OpenSettings&) = default; };
struct Quit { friend bool operator==(const Quit&, const Quit&) = default; };
} // namespace menuCommand

using MenuCommand =
    std::variant<menuCommand::CheckForUpdates, menuCommand::GrantAccessibility, menuCommand::GoBackToAnchor,
                 menuCommand::Unpin, menuCommand::ResumeNow, menuCommand::PauseForAnHour, menuCommand::StopFocus,
                 menuCommand::StartFocus, menuCommand::WhereWasI, menuCommand::ParkThought, menuCommand::PlanMyDay,
                 menuCommand::MyWeek, menuCommand::MarkThoughtDone, menuCommand::OpenHistory,
                 menuCommand::OpenSettings, menuCommand::Quit>;

struct MenuEntry {
    enum class Kind {
        action,    // chosen, it runs `command`
        text,      // a disabled line of text
        divider,
        submenu,   // `children` below `title`
    };
    Kind kind = Kind::action;
    QString title;
    // A second line under the title; the tray folds it into the title.
    QString subtitle;
    // A symbol name of the icon table; empty for none.
    QString symbol;
    // The application whose icon stands before the title (the anchor's); empty for none.
    std::string iconBundleID;
    // The keys of a global shortcut, shown for information: the shortcut itself acts.
    QString shortcut;
    std::optional<MenuCommand> command;
    std::vector<MenuEntry> children;
};

// What the menu reads, gathered when it is built.
struct MenuState {
    Date now;
    // A downloaded update waiting to be installed.
    std::optional<std::string> pendingVersion;
    bool accessibilityTrusted = true;
    // What the user saves may not reach the disk (the store could not open or write its file).
    bool storageFailing = false;
    std::optional<ContextInfo> anchor;
    std::optional<Date> anchorSince;
    bool isPinned = false;
    std::optional<Date> pausedUntil;
    std::optional<std::int64_t> focusMinutesLeft;
    // The oldest thoughts not done yet, oldest first: at least the menu's first few.
    std::vector<ParkedThought> openThoughts;
    // How many thoughts are not done in all.
    std::int64_t openThoughtCount = 0;
    // The newest records that have a note, newest first.
    std::vector<ResumeRecord> recentNotes;
    // The keys the user recorded, by shortcut name; a name without keys shows none.
    std::map<std::string, QString, std::less<>> shortcutKeys;
    std::string shortVersion = "1.0";
    std::string appDisplayName = "Quenlot";
};

// How times are written; the system's by default, fixed ones in tests.
struct MenuFormats {
    // The hour and minute of a date, in the user's locale and time zone.
    std::function<QString(Date)> timeOfDay;
    // A past date relative to now, with full unit names ("2 hours ago").
    std::function<QString(Date date, Date now)> relative;
    static MenuFormats system();
};

// At most this many thoughts and notes are listed.
inline constexpr std::size_t menuThoughtLimit = 8;
inline constexpr std::size_t menuNoteLimit = 5;

std::vector<MenuEntry> buildMenu(const MenuState& state, const MenuFormats& formats);

// A text longer than n user-perceived characters becomes its first a, "…" and its last b.
QString shorten(const QString& text, int n, int a, int b);

// An elapsed time in hours and minutes with short unit names, zero units left out ("1 min",
// "2 hr, 5 min"); at least a minute.
QString anchorDurationText(Duration elapsed);

// The text an entry shows where a menu has one line per entry: its subtitle folded in, and
// every "&" kept literal instead of marking a mnemonic.
QString menuLabel(const MenuEntry& entry);

} // namespace quenlot
