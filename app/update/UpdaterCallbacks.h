#pragma once

// What the updater tells the program and what it asks of it. The program gives the updater a
// user driver (everything the user may see: questions, progress, outcomes) and a delegate (the
// parameters of each check and the end of each check). Every call arrives on the thread that
// owns the updater (the GUI thread), and the actions handed out must be called there too.
//
// The actions never act inside the call that answers them: the updater takes the answer up
// after the work in hand, so a driver may answer from within the callback that asked.
#include <QUrl>

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quenlot::update {

class SoftwareUpdater;

// One offered update, as the feed lists it.
struct UpdateItem {
    std::string version;         // compared with the running version; part of the signed data
    std::string displayVersion;  // shown to the user
    QUrl url;                    // HTTPS only
    std::uint64_t length = 0;    // exact size of the archive in bytes
    std::array<std::uint8_t, 32> sha256{};
    std::array<std::uint8_t, 64> signature{};

    friend bool operator==(const UpdateItem&, const UpdateItem&) = default;
};

// The user's answer to an offered update or to the question before installing. Skipping a
// version is not offered: the program never lets the user do so.
enum class UserChoice { install, dismiss };

enum class CheckKind { background, user };

struct UpdateFoundState {
    bool userInitiated = false;  // the check that found it was asked for by the user
};

// The answer to the permission question: whether the updater may check on its own every six
// hours, and whether it may send a system profile (it never does: the flag only reaches the
// delegate).
struct Permission {
    bool automaticChecks = false;
    bool sendSystemProfile = false;
    friend bool operator==(const Permission&, const Permission&) = default;
};

// What goes with every check: `key`=`value` in the feed address's query; the display pair
// says to the user what is sent.
struct FeedParameter {
    std::string key;
    std::string value;
    std::string displayKey;
    std::string displayValue;
};

struct UpdateError {
    enum class Kind {
        configuration,   // the updater cannot start
        noUpdate,        // a check found nothing newer (the up-to-date answer)
        network,         // the server could not be reached or the connection broke
        insecure,        // TLS failed, or an address or redirect was not HTTPS
        server,          // an HTTP status other than 200
        timeout,         // no data for too long
        feed,            // the feed is not one we can read
        oversize,        // more bytes than announced
        truncated,       // fewer bytes than announced
        checksum,        // SHA-256 differs from the feed's
        signature,       // the Ed25519 signature does not verify with our key
        archive,         // an entry that could leave its folder, a special file, a damaged archive
        install,         // writing the new copy or putting it in place failed
        relaunch,        // the new copy is in place but could not be started
        cancelled,       // the user stopped a check (given to the delegate only)
    };
    Kind kind = Kind::network;
    // The user-facing description. It never holds an address, so the query with the daily
    // identifier cannot reach a log through it.
    std::string message;
};

// A question that must be answered once. Dropping it unanswered is an answer too: the updater
// hears "no answer" (a dropped choice counts as dismiss), so it never waits for a reply that
// can no longer come. Answering again does nothing.
template <class T>
class Reply {
public:
    using Handler = std::function<void(std::optional<T>)>;

    Reply() = default;
    explicit Reply(Handler handler) : handler_(std::move(handler)) {}
    Reply(const Reply&) = delete;
    Reply& operator=(const Reply&) = delete;
    Reply(Reply&& other) noexcept : handler_(std::exchange(other.handler_, nullptr)) {}
    Reply& operator=(Reply&& other) noexcept {
        if (this != &other) {
            drop();
            handler_ = std::exchange(other.handler_, nullptr);
        }
        return *this;
    }
    ~Reply() { drop(); }

    void operator()(T answer) {
        if (auto handler = std::exchange(handler_, nullptr)) handler(std::move(answer));
    }
    bool isPending() const { return static_cast<bool>(handler_); }

private:
    void drop() {
        if (auto handler = std::exchange(handler_, nullptr)) handler(std::nullopt);
    }
    Handler handler_;
};

using ChoiceReply = Reply<UserChoice>;
using PermissionReply = Reply<Permission>;

// Acknowledges an outcome shown to the user; dropping it acknowledges too.
class Acknowledgement {
public:
    Acknowledgement() = default;
    explicit Acknowledgement(std::function<void()> handler) : handler_(std::move(handler)) {}
    Acknowledgement(const Acknowledgement&) = delete;
    Acknowledgement& operator=(const Acknowledgement&) = delete;
    Acknowledgement(Acknowledgement&& other) noexcept : handler_(std::exchange(other.handler_, nullptr)) {}
    Acknowledgement& operator=(Acknowledgement&& other) noexcept {
        if (this != &other) {
            (*this)();
            handler_ = std::exchange(other.handler_, nullptr);
        }
        return *this;
    }
    ~Acknowledgement() { (*this)(); }

    void operator()() {
        if (auto handler = std::exchange(handler_, nullptr)) handler();
    }

private:
    std::function<void()> handler_;
};

// Stops the running check, download or extraction; does nothing once that step is over.
// Dropping it cancels nothing.
using CancelAction = std::function<void()>;
// The updater never waits for the application to end before installing, so there is nothing
// to retry; the action given with `installing` is empty.
using RetryAction = std::function<void()>;

// Everything the user may see of an update, in the order a full update goes:
//   userCheckStarted (user checks only), updateFound, downloadStarted, downloadLengthAnnounced,
//   downloadDataReceived..., extractionStarted, extractionProgress..., readyToInstallAndRelaunch,
//   installing, then the program is relaunched; in the new process updateInstalledAndRelaunched.
// A session ends with dismissUpdateInstallation, except a background check that found nothing
// or failed (those show nothing), and a successful installation (the process ends).
class UserDriver {
public:
    virtual ~UserDriver() = default;

    // Asked once, at start, until an answer is stored.
    virtual void permissionRequested(PermissionReply reply) = 0;
    virtual void userCheckStarted(CancelAction cancel) = 0;
    // Answer install to download it, dismiss to decide later.
    virtual void updateFound(const UpdateItem& item, UpdateFoundState state, ChoiceReply reply) = 0;
    // A user check found nothing newer; `error.kind` is noUpdate.
    virtual void noUpdateFound(const UpdateError& error, Acknowledgement acknowledgement) = 0;
    // A user check failed, or a download, verification, extraction or installation did.
    // Nothing was installed.
    virtual void updaterError(const UpdateError& error, Acknowledgement acknowledgement) = 0;
    virtual void downloadStarted(CancelAction cancel) = 0;
    virtual void downloadLengthAnnounced(std::uint64_t bytes) = 0;
    // Never more than announced in all: a download that runs over fails.
    virtual void downloadDataReceived(std::uint64_t bytes) = 0;
    virtual void extractionStarted() = 0;
    virtual void extractionProgress(double progress) = 0;
    // The archive is verified and unpacked beside the running copy. Install replaces the copy
    // and relaunches; dismiss throws the unpacked copy away.
    virtual void readyToInstallAndRelaunch(ChoiceReply reply) = 0;
    virtual void installing(bool applicationTerminated, RetryAction retryTerminatingApplication) = 0;
    // In the new process, after start: this process was started by an update.
    virtual void updateInstalledAndRelaunched(bool relaunched, Acknowledgement acknowledgement) = 0;
    // The user asked for a check while an update session is under way.
    virtual void showUpdateInFocus() = 0;
    virtual void dismissUpdateInstallation() = 0;
};

class UpdaterDelegate {
public:
    virtual ~UpdaterDelegate() = default;

    // Asked once per check, just before the feed is fetched.
    virtual std::vector<FeedParameter> feedParameters(const SoftwareUpdater& updater, bool sendingSystemProfile) = 0;
    // Once per check, as soon as its outcome is known (an update found, none, an error, or the
    // check cancelled), after lastUpdateCheckDate has moved. `error` is none when the feed was
    // read (whether or not it offered an update).
    virtual void updateCycleFinished(const SoftwareUpdater& updater, CheckKind kind,
                                     const std::optional<UpdateError>& error) = 0;
};

} // namespace quenlot::update
