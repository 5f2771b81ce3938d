#pragma once

// The software updater: checks the feed, offers what is newer, downloads it over HTTPS,
// verifies it (SHA-256, then the Ed25519 signature of the release key) before anything is
// unpacked, unpacks it beside the running copy with every entry checked, swaps it in and
// relaunches. It only ever talks to the user through its UserDriver and asks the program
// through its UpdaterDelegate (UpdaterCallbacks.h).
//
// Checks: the program asks for one at launch (`checkForUpdatesInBackground`); with automatic
// checks allowed, the updater checks again once six hours have passed since the last check,
// counted on the monotonic clock, or on the wall clock when that shows six hours gone (the
// monotonic clock stands still while the computer sleeps). It looks again every ten minutes.
//
// Requests carry the delegate's feed parameters in the query, a User-Agent
// "Quenlot/<version>", and nothing else: no cookies, no cache, no system profile.

#include "platform/Log.h"
#include "platform/Scheduler.h"
#include "platform/UserDefaults.h"

#include "update/Installer.h"
#include "update/UpdaterCallbacks.h"
#include "update/UpdaterSettings.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace quenlot::update {

// What the updater needs of the program around it.
struct UpdaterHost {
    // Its cadence and its deferred work; the owner's, outliving the updater.
    platform::Scheduler& scheduler;
    // Where the updater keeps its last check date and the permission answer.
    platform::UserDefaults& defaults;
    // Downloads go here (standardCacheFolder): made with mode 0700 when needed.
    std::filesystem::path cacheFolder;
    // Starts the new copy's program and ends this process; false when it could not be started.
    // The application passes relaunchDetached; tests pass their own.
    std::function<bool(const std::filesystem::path& executable)> relaunch;
    // Background checks that fail are logged here (the other failures reach the user driver);
    // the application passes Log::updates().
    platform::Logger logger;
};

// Starts `executable` as a process of its own and asks the application to quit. The new copy
// finds this process's id in `handoverVariable` and waits for it to end before it claims the
// program's name and lock, which this copy holds until it is gone.
bool relaunchDetached(const std::filesystem::path& executable);
inline constexpr const char* handoverVariable = "QUENLOT_HANDOVER_FROM";

class SoftwareUpdater {
public:
    // The user-defaults keys of the updater's own state.
    static constexpr std::string_view lastCheckDateKey = "updaterLastCheckDate";
    static constexpr std::string_view automaticChecksKey = "updaterAutomaticChecks";
    static constexpr std::string_view sendsSystemProfileKey = "updaterSendsSystemProfile";

    static constexpr double checkInterval = 6 * 3600.0;
    static constexpr double reevaluationInterval = 600.0;
    // A request that receives nothing for this long fails.
    static constexpr double stallTimeout = 60.0;

    // Makes nothing happen yet: no request, no file, no timer.
    SoftwareUpdater(UpdaterSettings settings, Installation installation, UpdaterHost host, UserDriver& driver,
                    UpdaterDelegate& delegate);
    ~SoftwareUpdater();
    SoftwareUpdater(const SoftwareUpdater&) = delete;
    SoftwareUpdater& operator=(const SoftwareUpdater&) = delete;

    // Checks the setup, tidies what an unfinished update left, asks the permission question
    // while no answer is stored, starts the automatic checks when allowed, and tells the driver
    // (after the work in hand) when this process was started by an update. Sends nothing.
    // None on success; a second call does nothing.
    std::optional<UpdateError> start();
    bool isStarted() const { return started_; }

    // The answer to the permission question.
    static Permission permission(bool automaticChecks, bool sendSystemProfile) {
        return Permission{automaticChecks, sendSystemProfile};
    }

    // When the last check began; stored, so it survives restarts.
    std::optional<Date> lastUpdateCheckDate() const;

    // A check that shows nothing unless it finds an update. Ignored while an update session is
    // under way, and before start.
    void checkForUpdatesInBackground();
    // A check asked for by the user: it reports its start, its outcome and its errors. While
    // an update is being offered, downloaded or installed it brings that into focus instead.
    void checkForUpdates();

    const Installation& installation() const { return installation_; }

private:
    enum class Stage {
        checking,
        awaitingChoice,
        downloading,
        extracting,
        awaitingInstallChoice,
        installing,
        installed,
        awaitingAcknowledgement
    };
    struct Session;
    struct Link;

    void beginCheck(CheckKind kind);
    void feedFinished(std::uint64_t id);
    void takeChoice(std::uint64_t id, Stage asked, std::optional<UserChoice> choice);
    void takePermission(std::optional<Permission> permission);
    void cancelSession(std::uint64_t id);
    void acknowledge(std::uint64_t id);
    void startDownload();
    void downloadData();
    void downloadFinished();
    void extractStep(std::uint64_t id);
    void install();
    void fail(UpdateError error);
    void endSession(bool tellDriver);
    void releaseTransfer();
    void removeFiles();
    void armStallTimer();
    void evaluateSchedule();
    void startCadence();

    QNetworkRequest makeRequest(const QUrl& url) const;
    QNetworkReply* get(const QNetworkRequest& request);

    // Actions for the driver: they act after the work in hand, for the session they were given
    // for, and only while the updater exists.
    CancelAction cancelAction();
    Acknowledgement acknowledgement();
    ChoiceReply choiceReply(Stage asked);

    UpdaterSettings settings_;
    Installation installation_;
    UpdaterHost host_;
    UserDriver& driver_;
    UpdaterDelegate& delegate_;
    std::unique_ptr<QNetworkAccessManager> network_;
    QObject context_;  // receiver of the network's signals; they stop when the updater goes
    std::shared_ptr<Link> link_;
    std::unique_ptr<Session> session_;
    std::uint64_t nextSessionId_ = 1;
    bool started_ = false;
    // The copy was replaced: this process runs the old version until it ends, and never
    // checks again (it would find the update it has just installed).
    bool replaced_ = false;
    Permission permission_{};
    double lastCheckMonotonic_ = 0;  // the cadence counts from start at the latest
    platform::Timer cadence_;
};

} // namespace quenlot::update
