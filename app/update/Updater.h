#pragma once

// The program's side of the software updater: it starts the updater, plays its user driver and
// its delegate, and turns every call of the updater into one observable phase plus the pending
// version and the last check date. The menu, the About pane and the update window only read
// these and call `checkForUpdates`; the update window answers the updater through `answer` and
// `cancel`. The bridge shows no window itself: an update found calls `onShowWindow`.
#ifndef Q_MOC_RUN
#include "model/ShellServices.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include "update/SoftwareUpdater.h"
#include "update/UpdaterCallbacks.h"
#endif

#include <QDateTime>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace quenlot::update {

// The updater as the bridge drives it; the program's is the SoftwareUpdater, tests use their own.
class UpdateFramework {
public:
    virtual ~UpdateFramework() = default;
    // None on success.
    virtual std::optional<UpdateError> start() = 0;
    virtual std::optional<Date> lastUpdateCheckDate() const = 0;
    virtual void checkForUpdatesInBackground() = 0;
    virtual void checkForUpdates() = 0;
};

// Makes the framework with the bridge as its driver and delegate. The program passes none when
// its build sets no feed: then nothing is ever created and nothing is ever sent.
using UpdateFrameworkFactory = std::function<std::unique_ptr<UpdateFramework>(UserDriver&, UpdaterDelegate&)>;

// The program's framework: the software updater with the build's feed for the installed copy.
// None (the program runs without updates, and `logger` says why) when the build sets no feed,
// when the running copy is not one that may replace itself (no self-update marker beside its
// bin/ folder: a copy the system's packages installed is never touched), or without a cache
// folder.
UpdateFrameworkFactory softwareUpdaterFactory(platform::Scheduler& scheduler, platform::UserDefaults& defaults,
                                              std::string_view bundleIdentifier, std::string version,
                                              const platform::Logger& logger);

// Where the update process stands.
struct UpdatePhase {
    enum class Kind { available, downloading, extracting, failed, idle, checking, installing, upToDate };
    Kind kind = Kind::idle;
    std::string text;                 // the version (available) or the message (failed)
    std::optional<double> progress;   // downloading (none while the size is unknown), extracting

    static UpdatePhase available(std::string version) { return {Kind::available, std::move(version), {}}; }
    static UpdatePhase downloading(std::optional<double> progress) { return {Kind::downloading, {}, progress}; }
    static UpdatePhase extracting(double progress) { return {Kind::extracting, {}, progress}; }
    static UpdatePhase failed(std::string message) { return {Kind::failed, std::move(message), {}}; }
    static UpdatePhase of(Kind kind) { return {kind, {}, {}}; }

    friend bool operator==(const UpdatePhase&, const UpdatePhase&) = default;
};

// "available", "downloading", ...: the phase's name, as the views read it.
QString phaseName(UpdatePhase::Kind kind);

class Updater final : public QObject, public AppUpdater, public UserDriver, public UpdaterDelegate {
    Q_OBJECT
    Q_PROPERTY(QString phase READ phaseName NOTIFY phaseChanged)
    // The version while available; the message while failed; empty otherwise.
    Q_PROPERTY(QString phaseText READ phaseText NOTIFY phaseChanged)
    // 0 to 1 while downloading or extracting; -1 while the size of a download is unknown.
    Q_PROPERTY(double progress READ progress NOTIFY phaseChanged)
    Q_PROPERTY(QString pendingVersion READ pendingVersionText NOTIFY pendingVersionChanged)
    Q_PROPERTY(QDateTime lastCheckDate READ lastCheckDateTime NOTIFY lastCheckDateChanged)
    // Whether the updater runs: the About pane shows its update controls only then.
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY runningChanged)
    // Whether a question about an update waits for its answer, and a step can be cancelled.
    Q_PROPERTY(bool canAnswer READ canAnswer NOTIFY actionsChanged)
    Q_PROPERTY(bool canCancel READ canCancel NOTIFY actionsChanged)

public:
    // The key of the identifier of the day in the user defaults.
    static constexpr std::string_view dailyIDKey = "updateCheckDailyID";

    Updater(UpdateFrameworkFactory factory, platform::UserDefaults& defaults, const platform::Clock& clock,
            platform::Logger logger, QObject* parent = nullptr);
    ~Updater() override;

    // Starts the framework once and asks it for one background check. Without a factory (no
    // feed), or when the framework fails to start (logged), the program goes on without updates.
    void start() override;

    // When an update waits for its answer, brings the window up again; otherwise asks the
    // framework for a check started by the user. Does nothing while the framework is not running.
    Q_INVOKABLE void checkForUpdates();
    // The update window's answer to the pending question; a second answer does nothing.
    Q_INVOKABLE void answer(bool install);
    void answer(UserChoice choice);
    // Stops the running user check or download; does nothing when there is none.
    Q_INVOKABLE void cancel();

    const UpdatePhase& phase() const { return phase_; }
    const std::optional<std::string>& pendingVersion() const { return pendingVersion_; }
    const std::optional<Date>& lastCheckDate() const { return lastCheckDate_; }
    bool isRunning() const { return framework_ != nullptr; }
    bool canAnswer() const { return reply_.isPending(); }
    bool canCancel() const { return static_cast<bool>(cancel_); }

    // The identifier of the day: the stored one while it belongs to today's UTC day, else a new
    // one, stored.
    std::string dailyIdentifier();

    // ---- the framework's calls ----
    void permissionRequested(PermissionReply reply) override;
    void userCheckStarted(CancelAction cancel) override;
    void updateFound(const UpdateItem& item, UpdateFoundState state, ChoiceReply reply) override;
    void noUpdateFound(const UpdateError& error, Acknowledgement acknowledgement) override;
    void updaterError(const UpdateError& error, Acknowledgement acknowledgement) override;
    void downloadStarted(CancelAction cancel) override;
    void downloadLengthAnnounced(std::uint64_t bytes) override;
    void downloadDataReceived(std::uint64_t bytes) override;
    void extractionStarted() override;
    void extractionProgress(double progress) override;
    void readyToInstallAndRelaunch(ChoiceReply reply) override;
    void installing(bool applicationTerminated, RetryAction retryTerminatingApplication) override;
    void updateInstalledAndRelaunched(bool relaunched, Acknowledgement acknowledgement) override;
    void showUpdateInFocus() override;
    void dismissUpdateInstallation() override;
    std::vector<FeedParameter> feedParameters(const SoftwareUpdater& updater, bool sendingSystemProfile) override;
    void updateCycleFinished(const SoftwareUpdater& updater, CheckKind kind,
                             const std::optional<UpdateError>& error) override;

    // The feed parameters, built for every check whatever the system-profile flag says.
    std::vector<FeedParameter> feedParameters();
    // What the framework reports at the end of every check.
    void updateCycleFinished();

signals:
    void phaseChanged();
    void pendingVersionChanged();
    void lastCheckDateChanged();
    void runningChanged();
    void actionsChanged();

private:
    QString phaseName() const;
    QString phaseText() const;
    double progress() const;
    QString pendingVersionText() const;
    QDateTime lastCheckDateTime() const;

    void setPhase(UpdatePhase phase);
    void setPendingVersion(std::optional<std::string> version);
    void setLastCheckDate(std::optional<Date> date);
    void setReply(ChoiceReply reply);
    void setCancel(CancelAction cancel);
    void showWindow();

    UpdateFrameworkFactory factory_;
    platform::UserDefaults& defaults_;
    const platform::Clock& clock_;
    platform::Logger logger_;
    std::unique_ptr<UpdateFramework> framework_;

    UpdatePhase phase_;
    std::optional<std::string> pendingVersion_;
    std::optional<Date> lastCheckDate_;
    ChoiceReply reply_;
    CancelAction cancel_;
    std::uint64_t expectedLength_ = 0;
    std::uint64_t receivedLength_ = 0;

    // The version whose window the bridge last brought up unasked, and when: a background
    // check finding the same version again within a day is answered "later" without a window,
    // so a user who chose "Later" is not asked again at every check.
    std::optional<std::string> lastShownVersion_;
    Date lastShownAt_;
};

} // namespace quenlot::update
