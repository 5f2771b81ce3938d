#pragma once

// A small client of AT-SPI 2's D-Bus protocol: the applications registered on the session's
// accessibility bus, their objects' children, roles, states and names, and documents'
// attributes. Every call has its own time-out of at most half a second, cut shorter by the
// caller's budget, so neither D-Bus's default of 25 s nor a hung application can hold a caller.
//
// Safe from any thread: QtDBus connections are, and our own state is under a mutex.
#include "platform/Clock.h"

#include <QDBusConnection>
#include <QString>
#include <QVariantList>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QDBusMessage;

namespace platform::atspi {

inline constexpr int callTimeoutMs = 500;
// The longest text (in UTF-8 bytes) taken from another application: names and document
// attributes are cut there, as window titles read from the X server are.
inline constexpr std::size_t maxTextBytes = 32 * 1024;
// The largest message read from the accessibility bus. A larger one ends the connection as soon
// as its header is read (the next call connects again), instead of being read whole: 16 MB cost
// about 0.4 s of QtDBus's thread. A tree 100,000 wide answers its children in about 6 MB.
inline constexpr long largestMessage = 8L * 1024 * 1024;
// An application that failed so is asked again only after this pause, doubled at each further
// failure up to the longest; at once when its window comes to the front. Its answers in between
// do not shorten the pauses: only as long a time without failing does.
inline constexpr double firstPause = 2.0;
inline constexpr double longestPause = 64.0;

// Time left for one piece of work; each call takes at most half a second of it.
class Budget {
public:
    Budget(const Clock& clock, double seconds) : clock_(clock), end_(clock.monotonic() + seconds) {}
    bool expired() const { return remainingMs() <= 0; }
    int remainingMs() const;
    // The time-out of the next call.
    int callTimeout() const;

private:
    const Clock& clock_;
    double end_;
};

// An accessible object: the bus name of its application and its object path.
struct ObjectRef {
    QString service;
    QString path;

    bool isNull() const;
    friend bool operator==(const ObjectRef&, const ObjectRef&) = default;
};

// State bits (AT-SPI's state numbers) of one object.
struct States {
    std::uint64_t bits = 0;
    bool has(int state) const { return state >= 0 && state < 64 && (bits >> state) & 1U; }
};

class AccessibilityBus {
public:
    explicit AccessibilityBus(const Clock& clock);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    const Clock& clock() const { return clock_; }

    // Connected, or connected now; false when the bus cannot be found or reached.
    bool reachable(const Budget& budget);

    // The root objects of the registered applications. The list is kept until the registry says
    // an application joined or left; without that word (it could not be watched) it is asked for
    // each time.
    std::vector<ObjectRef> applications(const Budget& budget);
    // The applications of a process: looked for in the kept list, then once in a fresh one, so an
    // application that joined a moment ago is never missed. A process found in neither is not
    // looked for again until an application joins or leaves.
    std::vector<ObjectRef> applicationsOf(std::int32_t pid, const Budget& budget);
    // The process behind an application's bus name (remembered: a bus name is never reused).
    std::optional<std::int32_t> processOf(const QString& service, const Budget& budget);

    std::vector<ObjectRef> children(const ObjectRef& object, const Budget& budget);
    std::optional<std::uint32_t> role(const ObjectRef& object, const Budget& budget);
    std::optional<States> states(const ObjectRef& object, const Budget& budget);
    // NFC, as every text of another application is compared in that form.
    std::optional<std::string> name(const ObjectRef& object, const Budget& budget);
    // The name of a registered application, asked once and kept while it stays on the bus.
    std::optional<std::string> applicationName(const ObjectRef& application, const Budget& budget);
    // A document's attributes ("DocURL", "URI", ...), values in NFC; empty when it has none.
    std::map<std::string, std::string> documentAttributes(const ObjectRef& document, const Budget& budget);

    // The objects the object stands in these relations to (AT-SPI's relation types).
    std::vector<ObjectRef> relationTargets(const ObjectRef& object, const std::set<std::uint32_t>& types,
                                           const Budget& budget);
    // Selects the object's child at `index` (a tab of a tab list); true when the application did.
    bool selectChild(const ObjectRef& object, int index, const Budget& budget);
    // Performs the object's action at `index`; true when the application did.
    bool doAction(const ObjectRef& object, int index, const Budget& budget);

    // org.a11y.Status.IsEnabled on the session bus: whether applications are asked to expose
    // their accessible objects (the desktop's "assistive technologies" switch).
    std::optional<bool> isEnabled(const Budget& budget);

    // A window of the process came to the front: its applications that are left alone for a
    // while are asked again at once.
    void cameToFront(std::int32_t pid);

    // The session bus came back on `bus`: the accessibility bus is looked up and its switch
    // read there from now on.
    void useSessionBus(const QDBusConnection& bus);

private:
    QDBusConnection sessionBus();
    std::optional<QDBusConnection> connection(const Budget& budget);
    std::optional<QString> busAddress(const Budget& budget);
    std::optional<QDBusMessage> call(const ObjectRef& object, const QString& interface, const QString& method,
                                     const QVariantList& arguments, const Budget& budget);
    // Asks the registry for its applications and keeps the answer.
    std::optional<std::vector<ObjectRef>> fetchApplications(const Budget& budget);
    bool watchRegistry(const QDBusConnection& bus);
    // Whether the application is left alone now; a call to it that did not answer.
    bool pausedNow(const QString& service);
    void callFailed(const QString& service, const QDBusMessage& reply, int timeoutMs, bool connected,
                    const Budget& budget);

    const Clock& clock_;
    std::mutex sessionMutex_;
    QDBusConnection session_;
    std::mutex mutex_;
    std::condition_variable connected_;
    std::optional<QString> connectionName_;
    bool connecting_ = false;
    std::optional<double> lastFailedAttempt_;
    std::map<QString, std::int32_t> processes_;

    // Counts the registry's word that applications joined or left; bumped on a thread of its own.
    class Watcher;
    std::unique_ptr<Watcher> watcher_;
    bool watching_ = false;
    std::optional<std::vector<ObjectRef>> kept_;
    std::uint64_t keptAt_ = 0;
    // Processes with no application in the list as it stood at absentAt_.
    std::set<std::int32_t> absent_;
    std::uint64_t absentAt_ = 0;

    // The applications left alone, by bus name, and the names of registered applications; both
    // for the bus whose server is serverID_, and kept across a connection of ours that ended.
    struct Pause {
        int failures = 0;
        double until = 0;
        std::optional<std::int32_t> pid;
    };
    std::map<QString, Pause> paused_;
    std::map<QString, std::string> applicationNames_;
    QString serverID_;
    // A call on the connection ran out of time: its answer may still come, and end the connection.
    bool lateAnswerUnderway_ = false;
};

} // namespace platform::atspi
