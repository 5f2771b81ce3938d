// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include "platform/linux/DesktopLauncher.h"

#include "AddressPolicy.h"

#include "platform/BoundedFile.h"

#include <functional>
#include <utility>
#include <variant>

namespace platform {

namespace {

template <class T>
struct GObjectDeleter {
    void operator()(T* object) const {
        if (object) g_object_unref(object);
    }
};
template <class T>
using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, ErrorDeleter>;

std::string desktopFileId(const std::string& bundleID) {
    return bundleID.ends_with(".desktop") ? bundleID : bundleID + ".desktop";
}

GObjectPtr<GDesktopAppInfo> entryFor(const std::string& bundleID, const DesktopLauncher::EntryFiles& files) {
    if (bundleID.empty()) return nullptr;
    if (files) {
        const std::string id = desktopFileId(bundleID);
        const auto found = files(id.substr(0, id.size() - std::string_view(".desktop").size()));
        if (found.known) {
            // GIO opens it again by its path, which D-Bus activation names the application by:
            // judged just before, so that what was made a pipe or swelled since is no entry.
            if (!found.file || !readBoundedFile(*found.file, largestDesktopEntry)) return nullptr;
            GObjectPtr<GDesktopAppInfo> entry(g_desktop_app_info_new_from_filename(found.file->c_str()));
            // As GIO's search leaves out an entry that says it is deleted.
            if (entry && g_desktop_app_info_get_is_hidden(entry.get())) return nullptr;
            return entry;
        }
    }
    return GObjectPtr<GDesktopAppInfo>(g_desktop_app_info_new(desktopFileId(bundleID).c_str()));
}

// Runs GIO's asynchronous call to its end on a main context of this thread's own, so that the
// answer never depends on who iterates the default one.
template <class Start>
GObjectPtr<GAsyncResult> runToCompletion(Start start) {
    struct Completion {
        GAsyncResult* result = nullptr;
    } completion;
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    start(+[](GObject*, GAsyncResult* result, gpointer data) {
        static_cast<Completion*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
    }, &completion);
    while (!completion.result) g_main_context_iteration(context, TRUE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return GObjectPtr<GAsyncResult>(completion.result);
}

LaunchResult failed(std::string error) { return {LaunchResult::Status::failed, std::move(error)}; }

// Starts the entry with these URIs: over D-Bus when the entry asks for it (the answer then
// says whether the application took them), else by spawning the argument vector that GIO
// builds from the Exec field codes, whose answer says whether the program started.
LaunchResult start(GDesktopAppInfo* entry, const std::vector<std::string>& uris,
                   const DesktopLauncher::ProcessStarted& started = {}) {
    GList* list = nullptr;
    for (auto it = uris.rbegin(); it != uris.rend(); ++it) list = g_list_prepend(list, const_cast<char*>(it->c_str()));
    GError* rawError = nullptr;
    bool ok = false;
    if (g_desktop_app_info_get_boolean(entry, "DBusActivatable")) {
        auto result = runToCompletion([&](GAsyncReadyCallback ready, gpointer data) {
            g_app_info_launch_uris_async(G_APP_INFO(entry), list, nullptr, nullptr, ready, data);
        });
        ok = g_app_info_launch_uris_finish(G_APP_INFO(entry), result.get(), &rawError);
    } else {
        const GDesktopAppLaunchCallback spawned = +[](GDesktopAppInfo*, GPid pid, gpointer data) {
            const auto& told = *static_cast<const DesktopLauncher::ProcessStarted*>(data);
            if (told) told(static_cast<std::int32_t>(pid));
        };
        ok = g_desktop_app_info_launch_uris_as_manager(entry, list, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr,
                                                       spawned, const_cast<DesktopLauncher::ProcessStarted*>(&started),
                                                       &rawError);
    }
    g_list_free(list);
    ErrorPtr error(rawError);
    if (ok) return {LaunchResult::Status::launched, {}};
    return failed(error ? error->message : "launch failed");
}

} // namespace

struct DesktopLauncher::Shared {
    Logger logger;
    std::set<std::string> settingsPages;
    EntryFiles entryFiles;

    // The allowed form of every address, or none (each refusal logged) when one is refused.
    template <class Check>
    std::optional<std::vector<std::string>> allowed(const std::vector<std::string>& addresses, Check check) const {
        std::vector<std::string> uris;
        bool refused = false;
        for (const auto& address : addresses) {
            auto verdict = check(address);
            if (auto* ok = std::get_if<launching::Allowed>(&verdict)) {
                uris.push_back(std::move(ok->uri));
            } else {
                logger.notice(LaunchLogText::refused, std::get<launching::Refused>(verdict).reason, address);
                refused = true;
            }
        }
        if (refused) return std::nullopt;
        return uris;
    }
};

const std::set<std::string>& DesktopLauncher::programSettingsPages() {
    // None: the other platform's settings addresses have no handler here. The program opens
    // this desktop's settings itself (the accessibility page through the desktop's settings
    // program) and shows no action for the others.
    static const std::set<std::string> pages;
    return pages;
}

DesktopLauncher::DesktopLauncher(Scheduler& scheduler, Logger logger, Duration deadline,
                                 std::set<std::string> settingsPages)
    : shared_(std::make_shared<const Shared>(Shared{std::move(logger), std::move(settingsPages), {}})),
      worker_("DesktopLauncher", scheduler), deadline_(deadline) {}

DesktopLauncher::~DesktopLauncher() = default;

void DesktopLauncher::setEntryFiles(EntryFiles files) {
    // Jobs already given keep the one they were given.
    shared_ = std::make_shared<const Shared>(Shared{shared_->logger, shared_->settingsPages, std::move(files)});
}

Task<LaunchResult> DesktopLauncher::launch(std::string bundleID, bool /*activates*/, ProcessStarted started) {
    // Jobs are named before they are awaited: g++ 12 destroys a capturing lambda that is a
    // temporary of a co_await expression twice.
    std::function<LaunchResult()> job = [shared = shared_, bundleID, started = std::move(started)] {
        auto entry = entryFor(bundleID, shared->entryFiles);
        if (!entry) return LaunchResult{LaunchResult::Status::notFound, {}};
        return start(entry.get(), {}, started);
    };
    auto result = co_await worker_.call<LaunchResult>(deadline_, std::move(job));
    co_return result.value_or(failed("no answer"));
}

Task<LaunchResult> DesktopLauncher::open(std::vector<std::string> urls, std::string bundleID, bool /*activates*/,
                                         ProcessStarted started) {
    std::function<LaunchResult()> job = [shared = shared_, urls, bundleID, started = std::move(started)] {
        // Checked first: a refused address starts nothing, whichever application was named.
        auto uris = shared->allowed(urls, [](const std::string& url) { return launching::checkDocument(url); });
        if (!uris) return failed("refused");
        auto entry = entryFor(bundleID, shared->entryFiles);
        if (!entry) return LaunchResult{LaunchResult::Status::notFound, {}};
        return start(entry.get(), *uris, started);
    };
    auto result = co_await worker_.call<LaunchResult>(deadline_, std::move(job));
    co_return result.value_or(failed("no answer"));
}

Task<bool> DesktopLauncher::openURL(std::string url) {
    std::function<bool()> job = [shared = shared_, url] {
        // A folder of this machine opens in the user's handler for folders (the file manager),
        // which no URL scheme names.
        if (launching::isFileAddress(url)) {
            auto folder = shared->allowed({url}, [](const std::string& address) { return launching::checkFolder(address); });
            if (!folder) return false;
            GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_type("inode/directory", FALSE));
            if (!handler || !G_IS_DESKTOP_APP_INFO(handler.get())) return false;
            return start(G_DESKTOP_APP_INFO(handler.get()), *folder).ok();
        }
        auto uris = shared->allowed({url}, [&](const std::string& address) {
            return launching::checkPage(address, shared->settingsPages);
        });
        if (!uris) return false;
        const auto& uri = uris->front();
        const auto scheme = uri.substr(0, uri.find(':'));
        GObjectPtr<GAppInfo> handler(g_app_info_get_default_for_uri_scheme(scheme.c_str()));
        if (!handler || !G_IS_DESKTOP_APP_INFO(handler.get())) return false;
        return start(G_DESKTOP_APP_INFO(handler.get()), {uri}).ok();
    };
    auto result = co_await worker_.call<bool>(deadline_, std::move(job));
    co_return result.value_or(false);
}

} // namespace platform
