#include "Connection.h"

#include "PropertyText.h"

#include <xcb/randr.h>
#include <xcb/res.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>

#include <poll.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <set>
#include <utility>

namespace platform::x11 {

namespace {

constexpr std::string_view unreachableText = "Affichage X %{public}s injoignable : ni fenêtres, ni applications, ni écrans";
constexpr std::string_view silentText = "L'affichage X %{public}s ne répond pas : ni fenêtres, ni applications, ni écrans";
constexpr std::string_view lostText = "Connexion à l'affichage X perdue : fenêtres, applications et écrans indisponibles";
constexpr std::string_view missingExtensionText = "Extension X %{public}s absente : %s";

// How long opening the display may take before it counts as unreachable (a display over the
// network whose host does not answer would otherwise hold the caller for minutes).
constexpr auto connectDeadline = std::chrono::seconds(5);
// How long the event thread has to leave once told to stop.
constexpr auto stopDeadline = std::chrono::seconds(1);
// How long the rest of a window manager's burst of changes is waited for.
constexpr auto burstPause = std::chrono::milliseconds(3);

// Pauses between looks at a pending reply: short at first, since the server usually answers
// within a fraction of a millisecond.
constexpr std::chrono::microseconds longestPause{1000};
std::chrono::microseconds nextPause(std::chrono::microseconds pause) {
    if (pause.count() == 0) return std::chrono::microseconds(20);
    return std::min(pause * 2, longestPause);
}

// Waits for the answer to a request made on `c`, within `budget`. `ownReader`: no other thread
// waits on the connection's socket, so a wake-up there means the answer (or part of it) came;
// else the event thread reads it and queues the answer, and only looks between pauses find it.
void* awaitOn(xcb_connection_t* c, unsigned int sequence, ReplyBudget& budget, bool ownReader) {
    xcb_flush(c);
    if (budget.isNone()) {
        budget.giveUp();
        xcb_discard_reply(c, sequence);
        return nullptr;
    }
    std::chrono::microseconds pause{0};
    for (;;) {
        void* answer = nullptr;
        xcb_generic_error_t* error = nullptr;
        // Reads what the socket holds unless another thread is reading it (then that thread
        // queues our reply for us).
        if (xcb_poll_for_reply(c, sequence, &answer, &error)) {
            std::free(error);
            // The errors of unchecked requests (a window already gone) come as events; on the
            // request connection nobody else takes them.
            if (ownReader) {
                while (auto* event = xcb_poll_for_queued_event(c)) std::free(event);
            }
            return answer;
        }
        if (xcb_connection_has_error(c)) return nullptr;
        // A reader of its own socket is woken by the answer itself: a short pause would only
        // wake it for nothing, once more for each doubling until the answer comes.
        pause = ownReader ? longestPause : nextPause(pause);
        if (!budget.spend(pause)) {
            budget.giveUp();
            xcb_discard_reply(c, sequence);
            return nullptr;
        }
        if (!ownReader) {
            std::this_thread::sleep_for(pause);
            continue;
        }
        // Another thread waiting for its own answer may read ours off the socket first; the
        // pause still ends the wait then.
        pollfd socket{xcb_get_file_descriptor(c), POLLIN, 0};
        const timespec timeout{0, static_cast<long>(pause.count()) * 1000};
        if (::ppoll(&socket, 1, &timeout, nullptr) > 0) pause = {};
    }
}

std::span<const std::uint32_t> words(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 32) return {};
    const auto* data = static_cast<const std::uint32_t*>(xcb_get_property_value(reply));
    return {data, static_cast<std::size_t>(xcb_get_property_value_length(reply)) / 4};
}

std::string_view bytes(const xcb_get_property_reply_t* reply) {
    if (!reply || reply->format != 8) return {};
    return {static_cast<const char*>(xcb_get_property_value(reply)),
            static_cast<std::size_t>(xcb_get_property_value_length(reply))};
}

// The connection attempt runs on its own thread, so that a display that never answers costs
// the caller no more than the deadline; a late connection is closed by that thread.
struct Attempt {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    bool abandoned = false;
    xcb_connection_t* connection = nullptr;
    int screen = 0;
};

xcb_connection_t* connectWithin(const std::string& display, int& screen) {
    auto attempt = std::make_shared<Attempt>();
    std::thread([attempt, display] {
        int s = 0;
        xcb_connection_t* c = xcb_connect(display.c_str(), &s);
        std::lock_guard lock(attempt->mutex);
        if (attempt->abandoned) {
            xcb_disconnect(c);
            return;
        }
        attempt->connection = c;
        attempt->screen = s;
        attempt->finished = true;
        attempt->done.notify_one();
    }).detach();
    std::unique_lock lock(attempt->mutex);
    if (!attempt->done.wait_for(lock, connectDeadline, [&] { return attempt->finished; })) {
        attempt->abandoned = true;
        return nullptr;
    }
    screen = attempt->screen;
    return attempt->connection;
}

} // namespace

std::optional<std::string> displayFailure(const std::string& name) {
    int screen = 0;
    xcb_connection_t* c = connectWithin(name, screen);
    if (!c) return "it did not answer within " + std::to_string(connectDeadline.count()) + " seconds";
    const int error = xcb_connection_has_error(c);
    xcb_disconnect(c);
    switch (error) {
    case 0:
        return std::nullopt;
    case XCB_CONN_ERROR:
        return std::string("no X server answers there, or it turned this user away");
    case XCB_CONN_CLOSED_PARSE_ERR:
        return std::string("this is not the name of a display");
    case XCB_CONN_CLOSED_INVALID_SCREEN:
        return std::string("its server has no such screen");
    case XCB_CONN_CLOSED_MEM_INSUFFICIENT:
        return std::string("out of memory");
    default:
        return "its server closed the connection (xcb error " + std::to_string(error) + ")";
    }
}

std::shared_ptr<Connection> openDisplay(Logger logger, const std::string& display) {
    return Connection::open(std::move(logger), display);
}

std::shared_ptr<Connection> Connection::open(Logger logger, const std::string& display) {
    std::string name = display;
    if (name.empty()) {
        if (const char* fromEnvironment = std::getenv("DISPLAY")) name = fromEnvironment;
    }
    if (name.empty()) {
        logger.error(unreachableText, std::string("(DISPLAY vide)"));
        return nullptr;
    }
    int screen = 0;
    xcb_connection_t* c = connectWithin(name, screen);
    xcb_connection_t* r = c && !xcb_connection_has_error(c) ? connectWithin(name, screen) : nullptr;
    if (!r || xcb_connection_has_error(r)) {
        if (r) xcb_disconnect(r);
        if (c) xcb_disconnect(c);
        logger.error(unreachableText, name);
        return nullptr;
    }
    std::shared_ptr<Connection> connection(new Connection(c, r, screen, logger));
    if (!connection->setUp()) {
        logger.error(silentText, name);
        return nullptr;
    }
    return connection;
}

Connection::Connection(xcb_connection_t* events, xcb_connection_t* requests, int screen, Logger logger)
    : c_(events), r_(requests), screenNumber_(screen), logger_(std::move(logger)) {}

Connection::~Connection() {
    if (thread_.joinable()) {
        stopping_ = true;
        // Wake the event thread with a message to our own window. A server that no longer
        // answers would never deliver it, so after a moment the socket is shut instead, which
        // ends the thread's wait with an error.
        xcb_client_message_event_t wake{};
        wake.response_type = XCB_CLIENT_MESSAGE;
        wake.format = 32;
        wake.window = wakeWindow_;
        wake.type = atoms_.wake;
        xcb_send_event(c_, 0, wakeWindow_, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&wake));
        xcb_flush(c_);
        {
            std::unique_lock lock(exitMutex_);
            if (!exited_.wait_for(lock, stopDeadline, [&] { return threadDone_; })) {
                ::shutdown(xcb_get_file_descriptor(c_), SHUT_RDWR);
            }
        }
        thread_.join();
    }
    xcb_disconnect(r_);
    xcb_disconnect(c_);
}

bool Connection::setUp() {
    auto screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
    for (int i = 0; screens.rem && i < screenNumber_; ++i) xcb_screen_next(&screens);
    if (!screens.rem) return false;
    root_ = screens.data->root;

    const std::pair<const char*, xcb_atom_t*> names[] = {
        {"UTF8_STRING", &atoms_.utf8String},
        {"COMPOUND_TEXT", &atoms_.compoundText},
        {"_NET_ACTIVE_WINDOW", &atoms_.netActiveWindow},
        {"_NET_CLIENT_LIST", &atoms_.netClientList},
        {"_NET_CLIENT_LIST_STACKING", &atoms_.netClientListStacking},
        {"_NET_WM_PID", &atoms_.netWmPid},
        {"_NET_WM_NAME", &atoms_.netWmName},
        {"_NET_WM_STATE", &atoms_.netWmState},
        {"_NET_WM_STATE_HIDDEN", &atoms_.netWmStateHidden},
        {"_NET_WM_STATE_FULLSCREEN", &atoms_.netWmStateFullscreen},
        {"_NET_SUPPORTED", &atoms_.netSupported},
        {"_NET_WM_STATE_SKIP_TASKBAR", &atoms_.netWmStateSkipTaskbar},
        {"_NET_WM_WINDOW_TYPE", &atoms_.netWmWindowType},
        {"_NET_WM_WINDOW_TYPE_NORMAL", &atoms_.netWmWindowTypeNormal},
        {"_NET_WM_WINDOW_TYPE_DIALOG", &atoms_.netWmWindowTypeDialog},
        {"_NET_FRAME_EXTENTS", &atoms_.netFrameExtents},
        {"_NET_MOVERESIZE_WINDOW", &atoms_.netMoveResizeWindow},
        {"_NET_WORKAREA", &atoms_.netWorkarea},
        {"_NET_WM_STRUT", &atoms_.netWmStrut},
        {"_NET_WM_STRUT_PARTIAL", &atoms_.netWmStrutPartial},
        {"_NET_CURRENT_DESKTOP", &atoms_.netCurrentDesktop},
        {"_GTK_APPLICATION_ID", &atoms_.gtkApplicationId},
        {"_KDE_NET_WM_DESKTOP_FILE", &atoms_.kdeNetWmDesktopFile},
        {"EDID", &atoms_.edid},
        {"_QUENLOT_WAKE", &atoms_.wake},
    };
    std::vector<xcb_intern_atom_cookie_t> cookies;
    for (const auto& [name, atom] : names) {
        cookies.push_back(xcb_intern_atom(r_, 0, static_cast<std::uint16_t>(std::strlen(name)), name));
    }
    // A server that answers the atoms is alive; it gets more time than a single operation here.
    ReplyBudget budget(std::chrono::seconds(2));
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        auto atom = reply<xcb_intern_atom_reply_t>(cookies[i], budget);
        if (!atom) return false;
        *names[i].second = atom->atom;
    }

    // An extension's version is told per client: both connections tell theirs.
    const auto* randr = xcb_get_extension_data(c_, &xcb_randr_id);
    const auto* requestsRandr = xcb_get_extension_data(r_, &xcb_randr_id);
    if (randr && randr->present && requestsRandr && requestsRandr->present) {
        auto version = reply<xcb_randr_query_version_reply_t>(xcb_randr_query_version(r_, 1, 5), budget);
        auto eventsVersion =
            Reply<xcb_randr_query_version_reply_t>(static_cast<xcb_randr_query_version_reply_t*>(
                awaitEventReply(xcb_randr_query_version(c_, 1, 5).sequence, budget)));
        if (version && eventsVersion) {
            randrFirstEvent_ = randr->first_event;
            hasMonitors_ = version->major_version > 1 || version->minor_version >= 5;
            xcb_randr_select_input(c_, root_,
                                   XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE | XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                       XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
        }
    }
    if (!randrFirstEvent_) logger_.notice(missingExtensionText, std::string("RandR"), StaticText("un seul écran, celui de la racine"));
    const auto* xinput = xcb_get_extension_data(c_, &xcb_input_id);
    if (xinput && xinput->present) {
        auto version = Reply<xcb_input_xi_query_version_reply_t>(static_cast<xcb_input_xi_query_version_reply_t*>(
            awaitEventReply(xcb_input_xi_query_version(c_, 2, 2).sequence, budget)));
        if (version && version->major_version >= 2) xinputOpcode_ = xinput->major_opcode;
    }
    if (!xinputOpcode_) logger_.notice(missingExtensionText, std::string("XInput 2"), StaticText("pas de suivi du pointeur"));

    // X-Resource 1.2 names the process of a local client, for windows that do not say it.
    const auto* resource = xcb_get_extension_data(r_, &xcb_res_id);
    if (resource && resource->present) {
        auto version = reply<xcb_res_query_version_reply_t>(xcb_res_query_version(r_, 1, 2), budget);
        hasClientIds_ = version && (version->server_major > 1 || version->server_minor >= 2);
    }

    wakeWindow_ = xcb_generate_id(c_);
    const std::uint32_t overrideRedirect = 1;
    xcb_create_window(c_, 0, wakeWindow_, root_, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                      XCB_COPY_FROM_PARENT, XCB_CW_OVERRIDE_REDIRECT, &overrideRedirect);
    // Selected before the first reading, so that no change falls between the two.
    const std::uint32_t rootEvents = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c_, root_, XCB_CW_EVENT_MASK, &rootEvents);
    if (!syncEvents(budget)) return false;
    const bool clientsRead = refreshClients();
    refreshActive();
    if (isBroken()) return false;

    thread_ = std::thread([this, owed = !clientsRead] { run(owed); });
    return true;
}

void* Connection::awaitReply(unsigned int sequence, ReplyBudget& budget) const {
    return awaitOn(r_, sequence, budget, true);
}

void* Connection::awaitEventReply(unsigned int sequence, ReplyBudget& budget) const {
    return awaitOn(c_, sequence, budget, false);
}

bool Connection::syncEvents(ReplyBudget& budget) const {
    return Reply<xcb_get_input_focus_reply_t>(static_cast<xcb_get_input_focus_reply_t*>(
               awaitEventReply(xcb_get_input_focus(c_).sequence, budget))) != nullptr;
}

Connection::TitleRequest Connection::requestTitle(xcb_window_t window) const {
    return {requestProperty(window, atoms_.netWmName, atoms_.utf8String), requestProperty(window, XCB_ATOM_WM_NAME)};
}

std::optional<std::string> Connection::title(const TitleRequest& asked, ReplyBudget& budget) const {
    auto net = reply<xcb_get_property_reply_t>(asked.net, budget);
    auto wm = reply<xcb_get_property_reply_t>(asked.wm, budget);
    const bool hasNet = net && net->type == atoms_.utf8String;
    if (hasNet && !bytes(net.get()).empty()) return decodePropertyText(bytes(net.get()), PropertyEncoding::utf8);
    if (wm && wm->type != XCB_NONE) {
        // xterm and other older clients name their windows here only.
        const auto encoding = wm->type == atoms_.utf8String      ? PropertyEncoding::utf8
                              : wm->type == atoms_.compoundText ? PropertyEncoding::compoundText
                                                                : PropertyEncoding::latin1;
        return decodePropertyText(bytes(wm.get()), encoding);
    }
    if (hasNet) return std::string();
    return std::nullopt;
}

Connection::FlagsRequest Connection::requestFlags(xcb_window_t window) const {
    return {requestProperty(window, atoms_.netWmState, XCB_ATOM_ATOM, 64),
            requestProperty(window, atoms_.netWmWindowType, XCB_ATOM_ATOM, 64)};
}

std::optional<WindowFlags> Connection::flags(const FlagsRequest& asked, ReplyBudget& budget) const {
    auto state = reply<xcb_get_property_reply_t>(asked.state, budget);
    auto type = reply<xcb_get_property_reply_t>(asked.type, budget);
    if (!state || !type) return std::nullopt;
    WindowFlags f;
    for (auto atom : words(state.get())) {
        if (atom == atoms_.netWmStateHidden) f.minimized = true;
        if (atom == atoms_.netWmStateSkipTaskbar) f.skipTaskbar = true;
        if (atom == atoms_.netWmStateFullscreen) f.fullScreen = true;
    }
    const auto types = words(type.get());
    f.normal = types.empty() || std::any_of(types.begin(), types.end(), [&](auto atom) {
                   return atom == atoms_.netWmWindowTypeNormal || atom == atoms_.netWmWindowTypeDialog;
               });
    return f;
}

std::vector<std::optional<WindowFlags>> Connection::flags(const std::vector<xcb_window_t>& windows,
                                                          ReplyBudget& budget) const {
    std::vector<FlagsRequest> asked;
    asked.reserve(windows.size());
    for (auto w : windows) asked.push_back(requestFlags(w));
    std::vector<std::optional<WindowFlags>> result;
    result.reserve(windows.size());
    for (const auto& request : asked) result.push_back(flags(request, budget));
    return result;
}

void Connection::sendToManager(xcb_window_t window, xcb_atom_t type, const std::array<std::uint32_t, 5>& data) const {
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = window;
    message.type = type;
    std::copy(data.begin(), data.end(), message.data.data32);
    xcb_send_event(r_, 0, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    xcb_flush(r_);
}

std::optional<bool> Connection::managerMarksFullScreen(ReplyBudget& budget) const {
    // Kept until the manager's list changes (another manager, or the same one restarted).
    std::uint64_t generation = 0;
    {
        std::lock_guard lock(supportedMutex_);
        if (marksFullScreen_) return marksFullScreen_;
        generation = supportedGeneration_;
    }
    auto supported = property(root_, atoms_.netSupported, budget, XCB_ATOM_ATOM);
    if (!supported) return std::nullopt;
    const auto atoms = words(supported.get());
    const bool marks = std::find(atoms.begin(), atoms.end(), atoms_.netWmStateFullscreen) != atoms.end();
    std::lock_guard lock(supportedMutex_);
    // Not kept when the list changed while it was read.
    if (generation == supportedGeneration_) marksFullScreen_ = marks;
    return marks;
}

bool Connection::exists(xcb_window_t window, ReplyBudget& budget) const {
    return window != XCB_NONE && reply<xcb_get_window_attributes_reply_t>(xcb_get_window_attributes(r_, window), budget);
}

DesktopState Connection::state() const {
    // What was known before the connection broke is no longer true.
    if (isBroken()) return {};
    std::lock_guard lock(stateMutex_);
    return state_;
}

std::int32_t Connection::pidOf(xcb_window_t window, ReplyBudget& budget) const {
    {
        std::lock_guard lock(stateMutex_);
        for (const auto& client : state_.clients) {
            if (client.window == window && client.pid != 0) return client.pid;
        }
    }
    return readPids({window}, budget).front().pid;
}

std::vector<Connection::ProcessRead> Connection::readPids(const std::vector<xcb_window_t>& windows,
                                                          ReplyBudget& budget) const {
    using Outcome = ProcessRead::Outcome;
    std::vector<xcb_get_property_cookie_t> cookies;
    cookies.reserve(windows.size());
    for (auto w : windows) cookies.push_back(requestProperty(w, atoms_.netWmPid, XCB_ATOM_CARDINAL, 1));
    std::vector<ProcessRead> reads;
    reads.reserve(windows.size());
    for (const auto& cookie : cookies) {
        const auto missedBefore = budget.missed();
        auto pid = reply<xcb_get_property_reply_t>(cookie, budget);
        const auto values = words(pid.get());
        // No reply and none given up on: the server answered with an error, the window is not there.
        const auto outcome = pid ? Outcome::read : budget.missed() > missedBefore ? Outcome::unanswered : Outcome::gone;
        reads.push_back({outcome, values.empty() ? 0 : static_cast<std::int32_t>(values.front())});
    }
    if (!hasClientIds_) return reads;
    // A window without _NET_WM_PID (older toolkits, some terminals): the server knows the process
    // of the local client that made it. It answers by the id's range, whether or not the window
    // is there: for a window that has gone, it would name whichever client holds its range now.
    std::vector<std::pair<std::size_t, xcb_res_query_client_ids_cookie_t>> asked;
    for (std::size_t i = 0; i < windows.size(); ++i) {
        if (reads[i].pid != 0 || reads[i].outcome != Outcome::read) continue;
        const xcb_res_client_id_spec_t spec{windows[i], XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
        asked.emplace_back(i, xcb_res_query_client_ids(r_, 1, &spec));
    }
    for (const auto& [index, cookie] : asked) {
        const auto missedBefore = budget.missed();
        auto ids = reply<xcb_res_query_client_ids_reply_t>(cookie, budget);
        if (!ids) {
            if (budget.missed() > missedBefore) reads[index].outcome = Outcome::unanswered;
            continue;
        }
        for (auto it = xcb_res_query_client_ids_ids_iterator(ids.get()); it.rem > 0; xcb_res_client_id_value_next(&it)) {
            if ((it.data->spec.mask & XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID) == 0) continue;
            if (xcb_res_client_id_value_value_length(it.data) < 1) continue;
            const auto pid = static_cast<std::int32_t>(*xcb_res_client_id_value_value(it.data));
            if (pid > 0) reads[index].pid = pid;
            break;
        }
    }
    return reads;
}

void Connection::addListener(DesktopListener* listener) {
    std::lock_guard lock(listenersMutex_);
    listeners_.push_back(listener);
}

void Connection::removeListener(DesktopListener* listener) {
    std::lock_guard lock(listenersMutex_);
    std::erase(listeners_, listener);
}

void Connection::selectLocked(xcb_window_t window) {
    const std::uint32_t events = (followed_.contains(window) ? XCB_EVENT_MASK_STRUCTURE_NOTIFY : 0) |
                                 (watched_.contains(window) ? XCB_EVENT_MASK_PROPERTY_CHANGE : 0);
    // Unchecked: a window that is already gone answers with an error that the event thread reads.
    xcb_change_window_attributes(c_, window, XCB_CW_EVENT_MASK, &events);
}

void Connection::watchProperties(xcb_window_t window) {
    std::lock_guard lock(watchMutex_);
    if (++watched_[window] > 1) return;
    selectLocked(window);
    // Carried out before what the caller reads next on the other connection, so that no
    // change falls between the reading and the watch.
    ReplyBudget budget;
    syncEvents(budget);
}

void Connection::unwatchProperties(xcb_window_t window) {
    std::lock_guard lock(watchMutex_);
    const auto it = watched_.find(window);
    if (it == watched_.end() || --it->second > 0) return;
    watched_.erase(it);
    selectLocked(window);
    xcb_flush(c_);
}

void Connection::setPointerTracking(bool on) {
    if (!xinputOpcode_) return;
    std::lock_guard lock(watchMutex_);
    if (tracking_ == on) return;
    tracking_ = on;
    struct {
        xcb_input_event_mask_t head;
        std::uint32_t mask;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, on ? std::uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_MOTION) : 0u};
    xcb_input_xi_select_events(c_, root_, 1, &selection.head);
    xcb_flush(c_);
}

std::optional<Point> Connection::pointer(ReplyBudget& budget) const {
    auto answer = reply<xcb_query_pointer_reply_t>(xcb_query_pointer(r_, root_), budget);
    if (!answer) return std::nullopt;
    return Point{double(answer->root_x), double(answer->root_y)};
}

// ---- the event thread ---------------------------------------------------------------------

void Connection::run(bool clientsOwed) {
    pthread_setname_np(pthread_self(), "quenlot-x11");
    for (;;) {
        // Blocks on the connection's socket: no work at all while nothing changes, but for a
        // window list still owed.
        xcb_generic_event_t* first = nextEvent(clientsOwed ? std::optional(clientListRetry_.load()) : std::nullopt);
        if (!first && xcb_connection_has_error(c_)) {
            if (!stopping_) logger_.error(lostText);
            break;
        }
        if (!first) {
            if (stopping_) break;
            clientsOwed = !refreshClients();
            continue;
        }
        Batch batch;
        for (auto* event = first; event; event = xcb_poll_for_queued_event(c_)) {
            handle(*event, batch);
            std::free(event);
        }
        probe([](EventThreadProbe& p) { p.woke(); });
        // A manager changes the root's properties in a burst when it switches windows (the
        // stacking list, then the active window, often twice): the burst is taken in one
        // wake-up, and what needs reading is read once after it, not once per change.
        if (batch.root) {
            std::this_thread::sleep_for(burstPause);
            while (auto* event = xcb_poll_for_event(c_)) {
                handle(*event, batch);
                std::free(event);
            }
        }
        if (stopping_) break;
        if (clientsOwed) batch.clients = true;
        clientsOwed = !finish(batch);
    }
    std::lock_guard lock(exitMutex_);
    threadDone_ = true;
    exited_.notify_all();
}

xcb_generic_event_t* Connection::nextEvent(std::optional<std::chrono::milliseconds> retry) {
    if (!retry) return xcb_wait_for_event(c_);
    if (auto* event = xcb_poll_for_event(c_)) return event;
    pollfd socket{xcb_get_file_descriptor(c_), POLLIN, 0};
    ::poll(&socket, 1, static_cast<int>(retry->count()));
    return xcb_poll_for_event(c_);
}

void Connection::handle(const xcb_generic_event_t& event, Batch& batch) {
    const auto type = event.response_type & 0x7f;
    if (type == 0) {
        // The error of an unchecked request, such as one for a window already gone. Following a
        // listed window's end failed: whatever window has its id now is not followed.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.major_code == XCB_CHANGE_WINDOW_ATTRIBUTES) batch.ended.push_back(error.resource_id);
        return;
    }
    if (type == XCB_DESTROY_NOTIFY) {
        batch.ended.push_back(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        return;
    }
    if (type == XCB_PROPERTY_NOTIFY) {
        const auto& change = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (change.window == root_) {
            batch.root = true;
            if (change.atom == atoms_.netActiveWindow) batch.active = true;
            if (change.atom == atoms_.netClientList) batch.clients = true;
            if (change.atom == atoms_.netWorkarea || change.atom == atoms_.netCurrentDesktop) batch.screens = true;
            if (change.atom == atoms_.netSupported) {
                std::lock_guard lock(supportedMutex_);
                marksFullScreen_.reset();
                ++supportedGeneration_;
            }
        } else {
            tell([&](DesktopListener& l) { l.propertyChanged(change.window, change.atom); });
        }
        return;
    }
    if (type == XCB_GE_GENERIC) {
        const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
        if (xinputOpcode_ && generic.extension == *xinputOpcode_ && generic.event_type == XCB_INPUT_RAW_MOTION) {
            batch.pointer = true;
        }
        return;
    }
    if (randrFirstEvent_ &&
        (type == *randrFirstEvent_ + XCB_RANDR_SCREEN_CHANGE_NOTIFY || type == *randrFirstEvent_ + XCB_RANDR_NOTIFY)) {
        batch.screens = true;
    }
}

bool Connection::finish(const Batch& batch) {
    if (!batch.ended.empty()) doubt(batch.ended);
    // The list first, so that a new window that is at once active has its process known.
    const bool clientsRead = !batch.clients || refreshClients();
    if (batch.active) refreshActive();
    if (batch.screens) tell([](DesktopListener& l) { l.screenLayoutChanged(); });
    if (batch.pointer) {
        {
            std::lock_guard lock(watchMutex_);
            if (!tracking_) return clientsRead;
        }
        ReplyBudget budget;
        if (auto position = pointer(budget); position && position != lastPointer_) {
            lastPointer_ = position;
            tell([&](DesktopListener& l) { l.pointerMovedTo(*position); });
        }
    }
    return clientsRead;
}

void Connection::doubt(std::vector<xcb_window_t> ended) {
    std::sort(ended.begin(), ended.end());
    std::set<xcb_window_t> listed;
    {
        std::lock_guard lock(stateMutex_);
        for (const auto& client : state_.clients) {
            if (std::binary_search(ended.begin(), ended.end(), client.window)) listed.insert(client.window);
        }
    }
    // Read at the next look. The manager changes its list once it lets the window go, and again
    // if it takes on a new window with the same id, by when that window is set up: the change
    // brings the look.
    unread_.insert(listed.begin(), listed.end());
    // Not listed: removed from the list already, and no longer followed.
    std::lock_guard lock(watchMutex_);
    for (auto window : ended) {
        if (!listed.contains(window)) followed_.erase(window);
    }
}

bool Connection::refreshClients() {
    using Outcome = ProcessRead::Outcome;
    ReplyBudget budget(clientListBudget_);
    auto list = property(root_, atoms_.netClientList, budget, XCB_ATOM_WINDOW);
    if (!list) {  // unreadable for now: keep what we know
        probe([](EventThreadProbe& p) { p.lookEnded(false); });
        return false;
    }
    probe([](EventThreadProbe& p) { p.listRead(); });
    // A window listed twice (a manager's slip) counts once.
    std::vector<xcb_window_t> windows;
    {
        const auto ids = words(list.get());
        std::set<xcb_window_t> seen;
        for (auto id : ids) {
            if (seen.insert(id).second) windows.push_back(id);
        }
    }
    // Only the windows that are new to the list, or whose process is still to be read, are asked
    // about: a known window's id stands for the same window until the window ends, which its
    // DestroyNotify tells (the server hands the ids of windows that went on to new ones). The
    // list changes on this thread alone.
    std::map<xcb_window_t, ClientWindow> before;
    {
        std::lock_guard lock(stateMutex_);
        for (const auto& client : state_.clients) before.emplace(client.window, client);
    }
    std::vector<xcb_window_t> asked;
    for (auto w : windows) {
        if (!before.contains(w) || unread_.contains(w)) asked.push_back(w);
    }
    std::vector<ProcessRead> reads(asked.size());
    if (!asked.empty()) {
        {
            std::lock_guard lock(watchMutex_);
            for (auto w : asked) {
                followed_.insert(w);
                selectLocked(w);
            }
        }
        // Followed before the process is read: a window that ends after its reading is told.
        if (syncEvents(budget)) reads = readPids(asked, budget);
    }
    std::map<xcb_window_t, ProcessRead> readOf;
    for (std::size_t i = 0; i < asked.size(); ++i) readOf.emplace(asked[i], reads[i]);

    std::vector<ClientWindow> removed;
    std::vector<ClientWindow> added;
    std::set<std::int32_t> stillRunning;
    {
        std::lock_guard lock(stateMutex_);
        std::vector<ClientWindow> next;
        next.reserve(windows.size());
        for (auto w : windows) {
            auto it = before.find(w);
            const auto read = readOf.find(w);
            if (read == readOf.end()) {
                next.push_back(it->second);
                before.erase(it);
                continue;
            }
            const auto& [outcome, pid] = read->second;
            // Asked again at the next look unless answered.
            if (outcome == Outcome::read) {
                unread_.erase(w);
            } else {
                unread_.insert(w);
            }
            const ClientWindow fresh{w, pid, 0};
            if (it != before.end() && (pid == 0 || it->second.pid == 0 || it->second.pid == pid)) {
                next.push_back(it->second);
                if (next.back().pid == 0) next.back().pid = pid;
                before.erase(it);
                continue;
            }
            next.push_back(fresh);
            added.push_back(fresh);
        }
        for (const auto& [w, client] : before) {
            removed.push_back(client);
            unread_.erase(w);
            if (state_.active == w) state_.active = XCB_NONE;
        }
        for (const auto& client : next) stillRunning.insert(client.pid);
        state_.clients = std::move(next);
    }
    if (!removed.empty()) {
        std::lock_guard lock(watchMutex_);
        for (const auto& client : removed) {
            watched_.erase(client.window);
            if (followed_.erase(client.window) > 0) selectLocked(client.window);
        }
        xcb_flush(c_);
    }
    for (const auto& client : removed) {
        const bool last = client.pid != 0 && !stillRunning.contains(client.pid);
        tell([&](DesktopListener& l) { l.clientRemoved(client.window, client.pid, last); });
    }
    for (const auto& client : added) {
        tell([&](DesktopListener& l) { l.clientAdded(client.window, client.pid); });
    }
    const bool whole = !budget.ranOut();
    probe([&](EventThreadProbe& p) { p.lookEnded(whole); });
    return whole;
}

void Connection::refreshActive() {
    ReplyBudget budget;
    auto reply = property(root_, atoms_.netActiveWindow, budget, XCB_ATOM_WINDOW);
    probe([](EventThreadProbe& p) { p.activeRead(); });
    const auto values = words(reply.get());
    const xcb_window_t window = values.empty() ? XCB_NONE : values.front();
    // The manager clears the property on its way to the next window: not an activation.
    if (window == XCB_NONE) return;
    std::int32_t pid = 0;
    {
        std::lock_guard lock(stateMutex_);
        // The same window again; unless its process was unknown, as for a window that had gone
        // when we looked and whose id a new window now has.
        if (window == state_.active && state_.activePid != 0) return;
        for (const auto& client : state_.clients) {
            if (client.window == window) pid = client.pid;
        }
    }
    if (pid == 0) pid = readPids({window}, budget).front().pid;
    std::int32_t previous = 0;
    {
        std::lock_guard lock(stateMutex_);
        previous = state_.activePid;
        state_.active = window;
        state_.activePid = pid;
        ++activations_;
        for (auto& client : state_.clients) {
            if (client.window != window) continue;
            client.lastActive = activations_;
            if (client.pid == 0) client.pid = pid;
        }
    }
    tell([&](DesktopListener& l) { l.activeWindowChanged(window, pid, previous); });
}

} // namespace platform::x11
