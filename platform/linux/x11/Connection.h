#pragma once

// The connection to the X server shared by the desktop services: the atoms, requests whose
// answers are awaited for a bounded time, and an event thread that keeps the desktop's state
// (the managed windows with their processes, the active window) and tells the listeners.
//
// Two client connections make it: events arrive on one, which only the event thread reads;
// requests and their answers travel on the other, so that whoever awaits an answer reads it
// off the socket itself as soon as it comes, without waking the event thread or waiting for it
// to hand the answer over.
#include "platform/Geometry.h"
#include "platform/Log.h"
#include "platform/linux/X11Desktop.h"

#include <xcb/xcb.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace platform::x11 {

struct FreeDeleter {
    void operator()(void* p) const noexcept { std::free(p); }
};
// A reply of the server, freed with it.
template <class T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// How long one operation may still wait for the server, shared by all the replies it awaits. It
// is spent by the pauses between looks at the connection rather than read off a clock.
class ReplyBudget {
public:
    static constexpr std::chrono::microseconds standard = std::chrono::milliseconds(500);
    explicit ReplyBudget(std::chrono::microseconds total = standard) : left_(total), none_(total.count() == 0) {}
    // A budget of nothing takes no answer at all, not even one already there: a server that
    // never answers in time, for the tests.
    bool isNone() const { return none_; }
    // False once the budget cannot pay for `pause`.
    bool spend(std::chrono::microseconds pause) {
        if (pause > left_) return false;
        left_ -= pause;
        return true;
    }
    // A reply is no longer waited for.
    void giveUp() { ++missed_; }
    // Some reply was given up on: what was read with it may be incomplete.
    bool ranOut() const { return missed_ > 0; }
    // How many replies were given up on: one that did not come in time, told from an error.
    std::size_t missed() const { return missed_; }

private:
    std::chrono::microseconds left_;
    bool none_;
    std::size_t missed_ = 0;
};

struct Atoms {
    xcb_atom_t utf8String = XCB_NONE;
    xcb_atom_t compoundText = XCB_NONE;
    xcb_atom_t netActiveWindow = XCB_NONE;
    xcb_atom_t netClientList = XCB_NONE;
    xcb_atom_t netClientListStacking = XCB_NONE;
    xcb_atom_t netWmPid = XCB_NONE;
    xcb_atom_t netWmName = XCB_NONE;
    xcb_atom_t netWmState = XCB_NONE;
    xcb_atom_t netWmStateHidden = XCB_NONE;
    xcb_atom_t netWmStateFullscreen = XCB_NONE;
    xcb_atom_t netSupported = XCB_NONE;
    xcb_atom_t netWmStateSkipTaskbar = XCB_NONE;
    xcb_atom_t netWmWindowType = XCB_NONE;
    xcb_atom_t netWmWindowTypeNormal = XCB_NONE;
    xcb_atom_t netWmWindowTypeDialog = XCB_NONE;
    xcb_atom_t netFrameExtents = XCB_NONE;
    xcb_atom_t netMoveResizeWindow = XCB_NONE;
    xcb_atom_t netWorkarea = XCB_NONE;
    xcb_atom_t netWmStrut = XCB_NONE;
    xcb_atom_t netWmStrutPartial = XCB_NONE;
    xcb_atom_t netCurrentDesktop = XCB_NONE;
    xcb_atom_t gtkApplicationId = XCB_NONE;
    xcb_atom_t kdeNetWmDesktopFile = XCB_NONE;
    xcb_atom_t edid = XCB_NONE;
    xcb_atom_t wake = XCB_NONE;
};

// A window in _NET_CLIENT_LIST.
struct ClientWindow {
    xcb_window_t window = XCB_NONE;
    std::int32_t pid = 0;          // 0 when the window does not tell
    std::uint64_t lastActive = 0;  // when it was last the active window (a serial; 0: never seen active)
};

struct DesktopState {
    std::vector<ClientWindow> clients;  // in _NET_CLIENT_LIST order
    xcb_window_t active = XCB_NONE;     // the last window other than None the manager made active
    std::int32_t activePid = 0;
};

// Told from the event thread, in the order things happened; implementations only note or post.
class DesktopListener {
public:
    virtual ~DesktopListener() = default;
    virtual void activeWindowChanged(xcb_window_t /*window*/, std::int32_t /*pid*/, std::int32_t /*previousPid*/) {}
    virtual void clientAdded(xcb_window_t /*window*/, std::int32_t /*pid*/) {}
    virtual void clientRemoved(xcb_window_t /*window*/, std::int32_t /*pid*/, bool /*lastOfProcess*/) {}
    // A property of a window other than the root, when its changes are watched.
    virtual void propertyChanged(xcb_window_t /*window*/, xcb_atom_t /*property*/) {}
    virtual void screenLayoutChanged() {}
    virtual void pointerMovedTo(Point /*position*/) {}
};

// The state of a window as the manager marks it.
struct WindowFlags {
    bool minimized = false;
    bool normal = true;  // a normal or dialog window (no type counts as normal)
    bool skipTaskbar = false;
    bool fullScreen = false;
};

// For tests: what the event thread does, told on that thread as it goes.
class EventThreadProbe {
public:
    virtual ~EventThreadProbe() = default;
    // It woke for events and took those already come, before any pause for the rest of a burst.
    virtual void woke() {}
    // A look at the window list has the list; the windows' processes are still to be read.
    virtual void listRead() {}
    // A look at the window list ended: whole, or not (it is owed, and taken again).
    virtual void lookEnded(bool /*whole*/) {}
    // The active window was read.
    virtual void activeRead() {}
};

class Connection {
public:
    // Logs and gives nothing when the display cannot be reached or does not answer.
    static std::shared_ptr<Connection> open(Logger logger, const std::string& display);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // The connection for requests (their events, if any, are not read).
    xcb_connection_t* xcb() const { return r_; }
    xcb_window_t root() const { return root_; }
    const Atoms& atoms() const { return atoms_; }
    const Logger& logger() const { return logger_; }
    bool isBroken() const { return xcb_connection_has_error(c_) != 0 || xcb_connection_has_error(r_) != 0; }
    // The first event number of RandR, none without it.
    std::optional<std::uint8_t> randrFirstEvent() const { return randrFirstEvent_; }
    bool hasMonitors() const { return hasMonitors_; }
    // How long one look at the window list may wait for the server: a look that runs out (a
    // loaded machine) is taken again a little later, until one is whole. Tests shorten it.
    void setClientListBudget(std::chrono::microseconds budget) { clientListBudget_ = budget; }
    // How long after a look that was not whole the list is looked at again, unless an event
    // comes first. Tests lengthen it.
    void setClientListRetry(std::chrono::milliseconds retry) { clientListRetry_ = retry; }
    // Told from the event thread from now on; none: nothing is told. A call in progress is not
    // waited for: the caller keeps the probe alive as long as the connection.
    void setProbe(EventThreadProbe* probe) { probe_ = probe; }

    // Waits for the answer to a request already made, within what is left of `budget`.
    template <class R, class Cookie>
    Reply<R> reply(Cookie cookie, ReplyBudget& budget) const {
        return Reply<R>(static_cast<R*>(awaitReply(cookie.sequence, budget)));
    }
    void flush() const { xcb_flush(r_); }

    xcb_get_property_cookie_t requestProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type = XCB_ATOM_ANY, std::uint32_t words = 8192) const {
        return xcb_get_property(r_, 0, window, property, type, 0, words);
    }
    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t property, ReplyBudget& budget,
                                             xcb_atom_t type = XCB_ATOM_ANY) const {
        return reply<xcb_get_property_reply_t>(requestProperty(window, property, type), budget);
    }
    // A window's title: _NET_WM_NAME, else WM_NAME, in NFC. Asked and answered apart, so that
    // a caller's other questions travel in the same trip to the server.
    struct TitleRequest {
        xcb_get_property_cookie_t net, wm;
    };
    TitleRequest requestTitle(xcb_window_t window) const;
    std::optional<std::string> title(const TitleRequest& asked, ReplyBudget& budget) const;
    std::optional<std::string> title(xcb_window_t window, ReplyBudget& budget) const {
        return title(requestTitle(window), budget);
    }
    // The manager's marks of a window; none when they cannot be read.
    struct FlagsRequest {
        xcb_get_property_cookie_t state, type;
    };
    FlagsRequest requestFlags(xcb_window_t window) const;
    std::optional<WindowFlags> flags(const FlagsRequest& asked, ReplyBudget& budget) const;
    // Those of each window, in order.
    std::vector<std::optional<WindowFlags>> flags(const std::vector<xcb_window_t>& windows, ReplyBudget& budget) const;
    // Sends a client message to the root window, as pagers and taskbars ask the manager.
    void sendToManager(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) const;
    // Whether the window manager marks full-screen windows; none when it cannot be read.
    std::optional<bool> managerMarksFullScreen(ReplyBudget& budget) const;
    // Whether the window still exists.
    bool exists(xcb_window_t window, ReplyBudget& budget) const;

    DesktopState state() const;
    // The process of a window: from the state when it is managed, else from _NET_WM_PID, else
    // from the X-Resource extension when the window's client is local.
    std::int32_t pidOf(xcb_window_t window, ReplyBudget& budget) const;

    // Listeners are told from the event thread; removing one waits for a call in progress.
    void addListener(DesktopListener* listener);
    void removeListener(DesktopListener* listener);
    // Property changes of a window other than the root, counted per caller.
    void watchProperties(xcb_window_t window);
    void unwatchProperties(xcb_window_t window);
    // Raw pointer motion on the root window (XInput 2), reported as pointer positions.
    void setPointerTracking(bool on);
    std::optional<Point> pointer(ReplyBudget& budget) const;

private:
    Connection(xcb_connection_t* events, xcb_connection_t* requests, int screen, Logger logger);
    bool setUp();
    void* awaitReply(unsigned int sequence, ReplyBudget& budget) const;
    // The answer to a request made on the event connection.
    void* awaitEventReply(unsigned int sequence, ReplyBudget& budget) const;
    // Until the event connection's requests so far are carried out.
    bool syncEvents(ReplyBudget& budget) const;
    // What the server says of a window's process.
    struct ProcessRead {
        enum class Outcome { read, gone, unanswered };
        Outcome outcome = Outcome::unanswered;
        std::int32_t pid = 0;  // when read: 0 when neither the window nor the server tells
    };
    std::vector<ProcessRead> readPids(const std::vector<xcb_window_t>& windows, ReplyBudget& budget) const;
    // The events the event connection takes for a window: its end while it is listed, its
    // property changes while they are watched. Called with watchMutex_ held.
    void selectLocked(xcb_window_t window);

    // Event thread.
    struct Batch {
        bool root = false;  // some property of the root window changed
        bool active = false;
        bool clients = false;
        bool screens = false;
        bool pointer = false;
        std::vector<xcb_window_t> ended;  // windows destroyed, or gone before their end was followed
    };
    void run(bool clientsOwed);
    // The next event; none when `retry` passed without one, or the connection broke.
    xcb_generic_event_t* nextEvent(std::optional<std::chrono::milliseconds> retry);
    void handle(const xcb_generic_event_t& event, Batch& batch);
    // False when the window list is owed (see refreshClients).
    bool finish(const Batch& batch);
    // False when the list, or a process of it, could not be read in time: it is read again.
    // Only the processes of windows new to the list, or in doubt, are asked for.
    bool refreshClients();
    // Listed windows that ended are in doubt: their ids may stand for other windows next.
    void doubt(std::vector<xcb_window_t> ended);
    void refreshActive();
    template <class F>
    void tell(F&& call) {
        std::lock_guard lock(listenersMutex_);
        for (auto* l : listeners_) call(*l);
    }

    std::atomic<std::chrono::microseconds> clientListBudget_{ReplyBudget::standard};
    std::atomic<std::chrono::milliseconds> clientListRetry_{std::chrono::milliseconds(250)};
    std::atomic<EventThreadProbe*> probe_{nullptr};
    template <class F>
    void probe(F&& call) {
        if (auto* p = probe_.load()) call(*p);
    }

    xcb_connection_t* c_;  // events
    xcb_connection_t* r_;  // requests
    int screenNumber_;
    xcb_window_t root_ = XCB_NONE;
    xcb_window_t wakeWindow_ = XCB_NONE;
    Logger logger_;
    Atoms atoms_;
    std::optional<std::uint8_t> randrFirstEvent_;
    bool hasMonitors_ = false;
    bool hasClientIds_ = false;
    std::optional<std::uint8_t> xinputOpcode_;

    mutable std::mutex stateMutex_;
    DesktopState state_;
    std::uint64_t activations_ = 0;
    // Listed windows whose process is asked for at the next look: new ones that got no answer in
    // time, ones that were not there when asked, and known ones whose id may stand for another
    // window now. Event thread only.
    std::set<xcb_window_t> unread_;

    std::mutex listenersMutex_;
    std::vector<DesktopListener*> listeners_;

    std::mutex watchMutex_;
    std::map<xcb_window_t, int> watched_;
    std::set<xcb_window_t> followed_;  // listed windows whose end is followed
    bool tracking_ = false;

    std::optional<Point> lastPointer_;  // event thread only

    mutable std::mutex supportedMutex_;
    mutable std::optional<bool> marksFullScreen_;  // from _NET_SUPPORTED, until it changes
    std::uint64_t supportedGeneration_ = 0;

    std::atomic<bool> stopping_{false};
    std::mutex exitMutex_;
    std::condition_variable exited_;
    bool threadDone_ = false;
    std::thread thread_;
};

} // namespace platform::x11
