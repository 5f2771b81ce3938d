// The workspace on X11: the frontmost and running applications from the window manager's
// lists, named by their desktop entries.
#include "Connection.h"
#include "DesktopEntries.h"
#include "ProcessWindows.h"
#include "PropertyText.h"

#include "platform/Bundle.h"
#include "platform/Clock.h"
#include "platform/Scheduler.h"

#include <QMetaObject>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

namespace platform::x11 {

namespace {

// Which application one window belongs to, as learnt for one process behind it. Its name is
// asked of the desktop entries each time (they keep it while the entry's file is unchanged), so
// an edited entry is not shown stale; and once the entries have changed (their first look done,
// an application installed), the window is named again from what it told.
struct Identity {
    std::int32_t pid = 0;
    WindowClues clues;
    std::uint64_t generation = 0;  // of the entries it was named by
    std::optional<std::string> id;
    std::optional<std::string> fallbackName;  // when no entry names it
};

std::optional<std::string> executableOf(std::int32_t pid) {
    const auto proc = "/proc/" + std::to_string(pid);
    std::array<char, 4096> target{};
    const auto length = ::readlink((proc + "/exe").c_str(), target.data(), target.size() - 1);
    if (length > 0) return std::string(target.data(), std::size_t(length));
    // Another user's process hides its executable, but not its command line.
    std::ifstream cmdline(proc + "/cmdline", std::ios::binary);
    std::string first;
    if (cmdline && std::getline(cmdline, first, '\0') && !first.empty()) return first;
    return std::nullopt;
}

// The process's parent, from /proc; none once it is gone.
std::optional<std::int32_t> parentOf(std::int32_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!stat || !std::getline(stat, text)) return std::nullopt;
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, the last ")" ends it.
    const auto end = text.rfind(')');
    if (end == std::string::npos) return std::nullopt;
    std::istringstream rest(text.substr(end + 1));
    std::string state;
    std::int32_t parent = 0;
    if (!(rest >> state >> parent)) return std::nullopt;
    return parent;
}

// Whether the process is one of these or runs under one of them (the program that a launcher
// script starts as its child).
bool descendsFrom(std::int32_t pid, const std::set<std::int32_t>& processes) {
    constexpr int deepest = 16;
    for (int depth = 0; pid > 1 && depth < deepest; ++depth) {
        if (processes.contains(pid)) return true;
        const auto parent = parentOf(pid);
        if (!parent || *parent == pid) return false;
        pid = *parent;
    }
    return false;
}

class X11Workspace final : public Workspace, private DesktopListener {
public:
    X11Workspace(std::shared_ptr<Connection> connection, std::unique_ptr<DesktopLauncher> launcher, Scheduler* scheduler)
        : connection_(std::move(connection)),
          launcher_(std::move(launcher)),
          ownScheduler_(scheduler ? nullptr : std::make_unique<OwnScheduler>()),
          entries_(scheduler ? *scheduler : ownScheduler_->scheduler, connection_->logger(),
                   [this] { Q_EMIT applicationsChanged(); }) {
        if (launcher_) launcher_->setEntryFiles(entries_.files());
        connection_->addListener(this);
    }
    ~X11Workspace() override { connection_->removeListener(this); }

    std::optional<RunningApplication> frontmostApplication() const override {
        const auto state = connection_->state();
        if (state.active == XCB_NONE || state.activePid == 0) return std::nullopt;
        std::vector<xcb_window_t> windows;
        for (const auto& client : state.clients) {
            if (client.pid == state.activePid) windows.push_back(client.window);
        }
        ReplyBudget budget;
        // Named after the window in front, since one process may show several applications.
        auto app = describe(state.active, state.activePid, budget);
        // The window in front settles it as a rule: a normal window on the taskbar, not
        // minimised. The process's other windows are read only when it does not, so that a
        // process with thousands of windows costs no more than one with a single window.
        auto groups = groupByProcess(listed({state.active}, state.activePid, budget));
        if (groups.empty() || !groups.front().isRegular || groups.front().isHidden) {
            if (windows.empty()) windows.push_back(state.active);
            groups = groupByProcess(listed(windows, state.activePid, budget));
        }
        if (!groups.empty()) {
            app.isRegular = groups.front().isRegular;
            app.isHidden = groups.front().isHidden;
        }
        return app;
    }

    std::vector<RunningApplication> runningApplications() const override {
        const auto state = connection_->state();
        std::vector<xcb_window_t> windows;
        std::vector<std::int32_t> pids;
        for (const auto& client : state.clients) {
            windows.push_back(client.window);
            pids.push_back(client.pid);
        }
        ReplyBudget budget;
        const auto listedWindows = listed(windows, pids, budget);
        std::vector<RunningApplication> apps;
        for (const auto& group : groupByProcess(listedWindows)) {
            auto app = describe(windows[group.windows.front()], group.pid, budget);
            app.isRegular = group.isRegular;
            app.isHidden = group.isHidden;
            apps.push_back(std::move(app));
        }
        return apps;
    }

    bool hasApplication(const std::string& bundleID) const override { return entries_.has(bundleID); }
    std::optional<std::string> applicationName(const std::string& bundleID) const override {
        return entries_.name(bundleID);
    }
    std::optional<std::string> applicationIcon(const std::string& bundleID) const override {
        return entries_.icon(bundleID);
    }
    std::vector<InstalledApplication> installedApplications() const override {
        std::vector<InstalledApplication> list;
        for (auto& shown : entries_.shown()) list.push_back({std::move(shown.id), std::move(shown.name), std::move(shown.icon)});
        return list;
    }

    Task<LaunchResult> launch(std::string bundleID, bool activates) override {
        // A running application is not started again; asked to, it comes forward.
        if (const auto window = recentWindowOf(bundleID)) {
            if (activates) {
                // Asked for now: a watch of an earlier quiet launch must not send it back.
                endKeepFront();
                activate(*window);
            }
            co_return LaunchResult{LaunchResult::Status::launched, {}};
        }
        if (!launcher_) co_return launchUnavailable(bundleID, activates);
        DesktopLauncher::ProcessStarted started;
        if (!activates) started = keepFrontWhileStarting(bundleID);
        co_return co_await launcher_->launch(std::move(bundleID), activates, std::move(started));
    }
    Task<LaunchResult> open(std::vector<std::string> urls, std::string bundleID, bool activates) override {
        if (!launcher_) co_return openUnavailable(urls, bundleID, activates);
        DesktopLauncher::ProcessStarted started;
        if (!activates) started = keepFrontWhileStarting(bundleID);
        co_return co_await launcher_->open(std::move(urls), std::move(bundleID), activates, std::move(started));
    }
    Task<bool> openURL(std::string url) override {
        if (!launcher_) co_return openURLUnavailable(url);
        co_return co_await launcher_->openURL(std::move(url));
    }

private:
    // ---- launching and opening: without a launcher, nothing starts ------------------------
    static LaunchResult launchUnavailable(const std::string& /*bundleID*/, bool /*activates*/) {
        return {LaunchResult::Status::failed, "not available"};
    }
    static LaunchResult openUnavailable(const std::vector<std::string>& /*urls*/, const std::string& /*bundleID*/,
                                        bool /*activates*/) {
        return {LaunchResult::Status::failed, "not available"};
    }
    static bool openURLUnavailable(const std::string& /*url*/) { return false; }

    // The window of the application's processes that was active last, or any of theirs.
    std::optional<xcb_window_t> recentWindowOf(const std::string& bundleID) const {
        std::vector<std::int32_t> pids;
        for (const auto& app : runningApplications()) {
            if (app.bundleID == bundleID) pids.push_back(app.pid);
        }
        std::optional<ClientWindow> best;
        for (const auto& client : connection_->state().clients) {
            if (std::find(pids.begin(), pids.end(), client.pid) == pids.end()) continue;
            if (!best || client.lastActive > best->lastActive) best = client;
        }
        if (!best) return std::nullopt;
        return best->window;
    }
    // ---- launching without activation ---------------------------------------------------------
    // Window managers give the keyboard to a new window, and an application handed a file brings
    // its window forward; neither can be told "not now" by the one who launches it (a startup
    // notification only counts where the application passes it on). So for a while after such a
    // launch, each time a window of the launched application takes the front for the first time,
    // the window the user had in front gets it back. Its windows are those of its processes (those
    // that ran, those the launch started and their children) and, for a program that the desktop
    // started for us (over D-Bus) or that left the process we started, those its desktop entry
    // names. Any other window that takes the front, one the user opens meanwhile included, is the
    // user's own doing and becomes the window kept in front, as does a launched window that comes
    // forward again. Launches close together share one watch.
    static constexpr auto keepFrontFor = std::chrono::seconds(15);

    struct KeepFront {
        xcb_window_t front = XCB_NONE;
        std::set<std::int32_t> processes;  // the launched applications' that ran already
        std::set<std::int32_t> started;    // those the launches started, whose children count too
        std::set<std::string> bundleIDs;   // the launched applications
        std::set<xcb_window_t> givenBack;  // launched windows that had the front and gave it back
        std::chrono::steady_clock::time_point until;
    };
    // Shared with the launcher's worker, which adds the processes it starts.
    struct Watch {
        std::mutex mutex;
        std::optional<KeepFront> keepFront;
    };

    // What the launcher tells of the processes it starts for this launch.
    DesktopLauncher::ProcessStarted keepFrontWhileStarting(const std::string& bundleID) {
        const auto state = connection_->state();
        std::set<std::int32_t> processes;
        for (const auto& app : runningApplications()) {
            if (app.bundleID == bundleID) processes.insert(app.pid);
        }
        DesktopLauncher::ProcessStarted started = [watch = std::weak_ptr<Watch>(watch_)](std::int32_t pid) {
            const auto shared = watch.lock();
            if (!shared) return;
            std::lock_guard lock(shared->mutex);
            if (shared->keepFront) shared->keepFront->started.insert(pid);
        };
        const auto until = std::chrono::steady_clock::now() + keepFrontFor;
        std::lock_guard lock(watch_->mutex);
        auto& keepFront = watch_->keepFront;
        if (keepFront && std::chrono::steady_clock::now() <= keepFront->until) {
            keepFront->processes.insert(processes.begin(), processes.end());
            keepFront->bundleIDs.insert(bundleID);
            keepFront->until = until;
            return started;
        }
        keepFront.reset();
        if (state.active == XCB_NONE) return {};
        keepFront = KeepFront{state.active, std::move(processes), {}, {bundleID}, {}, until};
        return started;
    }

    void endKeepFront() {
        std::lock_guard lock(watch_->mutex);
        watch_->keepFront.reset();
    }

    // Event thread.
    void keepFrontAgainst(xcb_window_t window, std::int32_t pid) {
        std::set<std::string> bundleIDs;
        bool launched = false;
        {
            std::lock_guard lock(watch_->mutex);
            auto& keepFront = watch_->keepFront;
            if (!keepFront) return;
            if (std::chrono::steady_clock::now() > keepFront->until) {
                keepFront.reset();
                return;
            }
            if (window == keepFront->front) return;
            launched = keepFront->processes.contains(pid) || descendsFrom(pid, keepFront->started);
            bundleIDs = keepFront->bundleIDs;
        }
        // Named without the lock: it asks the server.
        if (!launched && pid != 0 && pid != ::getpid()) {
            ReplyBudget budget;
            const auto id = identify(window, pid, budget).id;
            launched = id && bundleIDs.contains(*id);
        }
        xcb_window_t giveBack = XCB_NONE;
        {
            std::lock_guard lock(watch_->mutex);
            auto& keepFront = watch_->keepFront;
            if (!keepFront || window == keepFront->front) return;
            if (!launched) {
                keepFront->front = window;
                return;
            }
            if (!keepFront->givenBack.insert(window).second) return;
            giveBack = keepFront->front;
        }
        activate(giveBack);
    }

    // Asks the window manager to make the window active, as a pager would.
    void activate(xcb_window_t window) const {
        constexpr std::uint32_t sourcePager = 2;
        connection_->sendToManager(window, connection_->atoms().netActiveWindow,
                                   {sourcePager, XCB_CURRENT_TIME, XCB_NONE, 0, 0});
    }

    // ---- facts ------------------------------------------------------------------------------
    std::vector<ListedWindow> listed(const std::vector<xcb_window_t>& windows, const std::vector<std::int32_t>& pids,
                                     ReplyBudget& budget) const {
        const auto flags = connection_->flags(windows, budget);
        std::vector<ListedWindow> result;
        for (std::size_t i = 0; i < windows.size(); ++i) {
            ListedWindow w{pids[i], std::nullopt, std::nullopt, std::nullopt};
            if (const auto& f = flags[i]) {
                w.minimized = f->minimized;
                w.normal = f->normal;
                w.skipTaskbar = f->skipTaskbar;
            }
            result.push_back(w);
        }
        return result;
    }
    std::vector<ListedWindow> listed(const std::vector<xcb_window_t>& windows, std::int32_t pid, ReplyBudget& budget) const {
        return listed(windows, std::vector<std::int32_t>(windows.size(), pid), budget);
    }

    RunningApplication describe(xcb_window_t window, std::int32_t pid, ReplyBudget& budget) const {
        const auto identity = identify(window, pid, budget);
        RunningApplication app;
        app.pid = pid;
        app.bundleID = identity.id;
        // Our own windows (the notch while it takes typing) are the application's own bundle,
        // which the engine ignores, whatever desktop entry is or is not installed.
        if (pid == ::getpid()) {
            if (auto own = mainBundleIdentifier()) app.bundleID = std::move(own);
        }
        app.localizedName = nameOf(identity);
        return app;
    }

    std::optional<std::string> nameOf(const Identity& identity) const {
        if (identity.id) {
            if (auto name = entries_.name(*identity.id)) return name;
        }
        return identity.fallbackName;
    }

    Identity identify(xcb_window_t window, std::int32_t pid, ReplyBudget& budget) const {
        // Until the entries' first look is over, a window would be named by its class ("xterm")
        // and renamed by its entry ("debian-xterm") once the look lands: one window, two
        // applications, and an application the user ignores by its entry's id taken for
        // another. It is named by nothing until then; the change of the entries that ends the
        // wait has everyone look again.
        if (!entries_.settled()) return Identity{pid, {}, 0, std::nullopt, std::nullopt};
        const auto generation = entries_.generation();
        // Kept while the window stays with the same process: a window id the server hands on to
        // another process's window is another application.
        std::optional<WindowClues> told;
        {
            std::lock_guard lock(mutex_);
            if (auto it = identities_.find(window); it != identities_.end() && it->second.pid == pid) {
                if (it->second.generation == generation) return it->second;
                told = it->second.clues;
            }
        }
        if (told) return remember(window, named(pid, std::move(*told), generation));
        const auto& atoms = connection_->atoms();
        const auto gtkCookie = connection_->requestProperty(window, atoms.gtkApplicationId, atoms.utf8String, 256);
        const auto kdeCookie = connection_->requestProperty(window, atoms.kdeNetWmDesktopFile, XCB_ATOM_ANY, 256);
        const auto classCookie = connection_->requestProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 256);
        auto gtk = connection_->reply<xcb_get_property_reply_t>(gtkCookie, budget);
        auto kde = connection_->reply<xcb_get_property_reply_t>(kdeCookie, budget);
        auto wmClass = connection_->reply<xcb_get_property_reply_t>(classCookie, budget);
        // An unreadable window (gone, or a server that did not answer) is not remembered.
        const bool readable = gtk && kde && wmClass;

        auto text = [](const Reply<xcb_get_property_reply_t>& r, PropertyEncoding encoding) -> std::optional<std::string> {
            if (!r || r->format != 8 || xcb_get_property_value_length(r.get()) == 0) return std::nullopt;
            return decodePropertyText({static_cast<const char*>(xcb_get_property_value(r.get())),
                                       std::size_t(xcb_get_property_value_length(r.get()))},
                                      encoding);
        };
        WindowClues clues;
        clues.gtkApplicationId = text(gtk, PropertyEncoding::utf8);
        clues.kdeDesktopFile = text(kde, PropertyEncoding::utf8);
        if (wmClass && wmClass->format == 8) {
            const auto parts = decodePropertyTexts({static_cast<const char*>(xcb_get_property_value(wmClass.get())),
                                                    std::size_t(xcb_get_property_value_length(wmClass.get()))},
                                                   PropertyEncoding::latin1);
            if (!parts.empty()) clues.wmInstance = parts[0];
            if (parts.size() > 1) clues.wmClass = parts[1];
        }
        if (pid > 0) clues.executable = executableOf(pid);

        auto identity = named(pid, std::move(clues), generation);
        if (!readable) return identity;
        return remember(window, std::move(identity));
    }

    Identity named(std::int32_t pid, WindowClues clues, std::uint64_t generation) const {
        Identity identity;
        identity.pid = pid;
        identity.generation = generation;
        identity.id = resolveApplicationId(clues, entries_);
        identity.fallbackName = clues.wmClass ? clues.wmClass : identity.id;
        identity.clues = std::move(clues);
        return identity;
    }

    Identity remember(xcb_window_t window, Identity identity) const {
        std::lock_guard lock(mutex_);
        identities_.insert_or_assign(window, identity);
        return identity;
    }

    // ---- events (event thread) ----------------------------------------------------------------
    void activeWindowChanged(xcb_window_t window, std::int32_t pid, std::int32_t previousPid) override {
        if (window != XCB_NONE) keepFrontAgainst(window, pid);
        if (pid == 0) return;
        // Named before the news goes out, so that the frontmost application answers at once.
        ReplyBudget budget;
        identify(window, pid, budget);
        if (pid == previousPid) return;
        QMetaObject::invokeMethod(this, [this, pid] { Q_EMIT applicationActivated(pid); }, Qt::QueuedConnection);
    }

    void clientRemoved(xcb_window_t window, std::int32_t pid, bool lastOfProcess) override {
        {
            std::lock_guard lock(mutex_);
            identities_.erase(window);
        }
        if (lastOfProcess) {
            QMetaObject::invokeMethod(this, [this, pid] { Q_EMIT applicationTerminated(pid); }, Qt::QueuedConnection);
        }
    }

    // A scheduler of its own for the entries' look, when the maker gives none.
    struct OwnScheduler {
        SystemClock clock;
        QtScheduler scheduler{clock};
    };

    std::shared_ptr<Connection> connection_;
    std::unique_ptr<DesktopLauncher> launcher_;
    std::unique_ptr<OwnScheduler> ownScheduler_;
    DesktopEntries entries_;
    mutable std::mutex mutex_;
    mutable std::map<xcb_window_t, Identity> identities_;  // of managed windows
    std::shared_ptr<Watch> watch_ = std::make_shared<Watch>();
};

} // namespace

std::unique_ptr<Workspace> makeWorkspace(std::shared_ptr<Connection> connection,
                                         std::unique_ptr<DesktopLauncher> launcher, Scheduler* scheduler) {
    return std::make_unique<X11Workspace>(std::move(connection), std::move(launcher), scheduler);
}

} // namespace platform::x11
