#pragma once

// Starting applications and handing them files and pages, through their desktop entries (GIO)
// and never through a shell: the argument vector comes from the entry's Exec field codes, or
// the entry is activated over D-Bus when it asks for that. The Linux workspace delegates its
// launch, open and openURL to this class.
//
// Only two kinds of address ever reach an application: file URLs of existing regular files and
// http or https URLs (openURL also takes mailto and the settings pages the program opens). Any
// other address is refused and logged, and then nothing is started at all.
//
// The launcher always starts the application; bringing a running one forward instead, and
// keeping the user's front window in front when `activates` is false, are the workspace's
// business, since only it knows the windows.
#ifndef Q_MOC_RUN
#include "platform/Async.h"
#endif
#include "platform/Log.h"
#include "platform/SerialWorker.h"
#include "platform/Workspace.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

namespace LaunchLogText {
// Default level: the reason (one of the texts below) and the address, private.
inline constexpr std::string_view refused = "Ouverture refusée (%s) : %{private}s";
inline constexpr StaticText unreadableAddress{"adresse illisible"};
inline constexpr StaticText schemeNotAllowed{"schéma non permis"};
inline constexpr StaticText notARegularFile{"pas un fichier ordinaire existant"};
inline constexpr StaticText notAFolder{"pas un dossier existant"};
inline constexpr StaticText notALocalFile{"fichier d'une autre machine"};
inline constexpr StaticText missingHost{"adresse sans hôte"};
} // namespace LaunchLogText

class DesktopLauncher {
public:
    // The settings addresses that openURL hands to their default handler (exact text).
    static const std::set<std::string>& programSettingsPages();

    // `scheduler` is the GUI thread's; launches run one after another on a worker of their own
    // (a file check may block on a dead mount, a D-Bus activation takes its time), and a launch
    // that has not answered within `deadline` seconds counts as failed.
    DesktopLauncher(Scheduler& scheduler, Logger logger, Duration deadline = 30,
                    std::set<std::string> settingsPages = programSettingsPages());
    ~DesktopLauncher();
    DesktopLauncher(const DesktopLauncher&) = delete;
    DesktopLauncher& operator=(const DesktopLauncher&) = delete;

    // Told the process of a program the launcher spawns, on the launcher's worker, as soon as
    // it runs (before it can show a window). An application started over D-Bus has none.
    using ProcessStarted = std::function<void(std::int32_t pid)>;

    // Where the workspace found an application's desktop entry (its id without ".desktop"),
    // asked on the launcher's worker; `known` is false until it has read the entries.
    struct EntryFile {
        bool known = false;
        std::optional<std::filesystem::path> file;
    };
    using EntryFiles = std::function<EntryFile(const std::string& id)>;
    // Once known, an application's entry is the one found there, opened only while it is still a
    // regular file of a bounded size, and an id without one is not found: GIO's own search of the
    // folders opens whatever has the id's name, a named pipe included, and waits on it for good.
    // Set it before the first launch; until then, and without it, GIO searches.
    void setEntryFiles(EntryFiles files);

    // Starts the application of that desktop-entry id (with or without ".desktop").
    Task<LaunchResult> launch(std::string bundleID, bool activates, ProcessStarted started = {});
    // Hands the URLs to the application in one request; refused as a whole when one of them is
    // not allowed, so that what the caller hears is what happened.
    Task<LaunchResult> open(std::vector<std::string> urls, std::string bundleID, bool activates,
                            ProcessStarted started = {});
    // Opens an http, https or mailto URL, or one of the settings pages, with the user's default
    // handler for it.
    Task<bool> openURL(std::string url);

private:
    struct Shared;
    std::shared_ptr<const Shared> shared_;
    SerialWorker worker_;
    Duration deadline_;
};

} // namespace platform
