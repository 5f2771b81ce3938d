#include "DesktopEntries.h"

#include "PropertyText.h"

// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <algorithm>
#include <memory>
#include <system_error>

#include <sys/stat.h>

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

struct GObjectDeleter {
    void operator()(gpointer object) const noexcept {
        if (object) g_object_unref(object);
    }
};
using AppInfo = std::unique_ptr<GDesktopAppInfo, GObjectDeleter>;

struct GFreeDeleter {
    void operator()(gpointer p) const noexcept { g_free(p); }
};
using GText = std::unique_ptr<char, GFreeDeleter>;

AppInfo load(const fs::path& file) { return AppInfo(g_desktop_app_info_new_from_filename(file.c_str())); }

// The program an entry runs: the first word of Exec after any "env NAME=value" prefix.
std::optional<std::string> programOf(GDesktopAppInfo* info) {
    const char* commandLine = g_app_info_get_commandline(G_APP_INFO(info));
    if (!commandLine) return std::nullopt;
    gchar** argv = nullptr;
    if (!g_shell_parse_argv(commandLine, nullptr, &argv, nullptr)) return std::nullopt;
    std::optional<std::string> program;
    std::size_t i = 0;
    if (argv[i] && std::string_view(argv[i]) == "env") {
        ++i;
        while (argv[i] && std::string_view(argv[i]).find('=') != std::string_view::npos) ++i;
    }
    if (argv[i]) program = executableName(argv[i]);
    g_strfreev(argv);
    return program;
}

// The first of the user's languages, which GIO picks an entry's name by.
std::string language() {
    const gchar* const* names = g_get_language_names();
    return names && names[0] ? names[0] : "";
}

std::optional<fs::file_time_type> modified(const fs::path& folder) {
    std::error_code error;
    const auto time = fs::last_write_time(folder, error);
    if (error) return std::nullopt;
    return time;
}

} // namespace

DesktopEntries::DesktopEntries() {
    folders_.push_back(fs::path(g_get_user_data_dir()) / "applications");
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        folders_.push_back(fs::path(*dir) / "applications");
    }
}

bool DesktopEntries::isStale() const {
    for (const auto& [folder, time] : index_.stamps) {
        if (modified(folder) != time) return true;
    }
    // A folder that did not exist at the scan and does now.
    return std::any_of(folders_.begin(), folders_.end(), [&](const fs::path& folder) {
        return std::none_of(index_.stamps.begin(), index_.stamps.end(), [&](const auto& s) { return s.first == folder; }) &&
               modified(folder).has_value();
    });
}

void DesktopEntries::rescan() const {
    Index index;
    struct Candidate {
        std::string id;
        bool shown;
    };
    std::map<std::string, std::vector<Candidate>> wmClasses;
    std::map<std::string, std::vector<Candidate>> executables;
    for (const auto& folder : folders_) {
        std::error_code error;
        if (auto time = modified(folder)) index.stamps.emplace_back(folder, *time);
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error)) {
                if (auto time = modified(it->path())) index.stamps.emplace_back(it->path(), *time);
                continue;
            }
            if (it->path().extension() != ".desktop") continue;
            // The id of "kde4/app.desktop" is "kde4-app"; the folder that comes first wins.
            auto relative = it->path().lexically_relative(folder).replace_extension().string();
            std::replace(relative.begin(), relative.end(), '/', '-');
            if (index.files.contains(relative)) continue;
            auto info = load(it->path());
            if (!info) continue;
            index.files.emplace(relative, it->path());
            const bool shown = g_app_info_should_show(G_APP_INFO(info.get()));
            if (const char* wmClass = g_desktop_app_info_get_startup_wm_class(info.get()); wmClass && *wmClass) {
                wmClasses[wmClass].push_back({relative, shown});
            }
            if (auto program = programOf(info.get()); program && !program->empty()) {
                executables[*program].push_back({relative, shown});
            }
        }
    }
    // Several entries may claim the same class or program: prefer one that menus show, then the
    // first id in order, so the choice does not depend on the folder's listing order.
    auto choose = [](std::vector<Candidate>& candidates) {
        std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
            return a.shown != b.shown ? a.shown : a.id < b.id;
        });
        return candidates.front().id;
    };
    for (auto& [key, candidates] : wmClasses) index.wmClasses.emplace(key, choose(candidates));
    for (auto& [key, candidates] : executables) index.executables.emplace(key, choose(candidates));
    index_ = std::move(index);
    scanned_ = true;
}

template <class Find>
auto DesktopEntries::lookUp(Find find) const -> decltype(find(std::declval<const Index&>())) {
    std::lock_guard lock(mutex_);
    if (!scanned_) rescan();
    if (auto found = find(index_)) return found;
    if (!isStale()) return {};
    rescan();
    return find(index_);
}

std::optional<fs::path> DesktopEntries::fileOf(const std::string& id) const {
    auto find = [&](const Index& index) -> std::optional<fs::path> {
        const auto it = index.files.find(id);
        return it == index.files.end() ? std::nullopt : std::optional(it->second);
    };
    auto file = lookUp(find);
    std::error_code error;
    if (!file || fs::exists(*file, error)) return file;
    // Uninstalled since the scan (another folder's entry of the same id may remain).
    std::lock_guard lock(mutex_);
    rescan();
    return find(index_);
}

bool DesktopEntries::has(const std::string& id) const { return fileOf(id).has_value(); }

std::optional<std::string> DesktopEntries::withStartupWMClass(const std::string& wmClass) const {
    return lookUp([&](const Index& index) -> std::optional<std::string> {
        const auto it = index.wmClasses.find(wmClass);
        return it == index.wmClasses.end() ? std::nullopt : std::optional(it->second);
    });
}

std::optional<std::string> DesktopEntries::withExecutable(const std::string& name) const {
    return lookUp([&](const Index& index) -> std::optional<std::string> {
        const auto it = index.executables.find(name);
        return it == index.executables.end() ? std::nullopt : std::optional(it->second);
    });
}

std::optional<DesktopEntries::Facts> DesktopEntries::factsOf(const std::string& id) const {
    const auto file = fileOf(id);
    if (!file) return std::nullopt;
    struct stat status {};
    if (::stat(file->c_str(), &status) != 0) return std::nullopt;
    const Stamp stamp{std::int64_t(status.st_mtim.tv_sec) * 1'000'000'000 + status.st_mtim.tv_nsec,
                      std::uintmax_t(status.st_size), std::uintmax_t(status.st_ino)};
    auto now = language();
    {
        std::lock_guard lock(mutex_);
        if (auto it = kept_.find(*file); it != kept_.end() && it->second.stamp == stamp && it->second.language == now) {
            it->second.lastUse = ++uses_;
            return it->second;
        }
    }
    Facts facts{stamp, std::move(now), std::nullopt, std::nullopt, 0};
    auto info = load(*file);
    if (!info) return std::nullopt;  // not kept: an entry being written may read well soon
    if (const char* name = g_app_info_get_name(G_APP_INFO(info.get())); name && *name) facts.name = normalizedText(name);
    if (GIcon* icon = g_app_info_get_icon(G_APP_INFO(info.get()))) {
        GText text(g_icon_to_string(icon));
        if (text && *text) facts.icon = std::string(text.get());
    }
    std::lock_guard lock(mutex_);
    if (!kept_.contains(*file) && kept_.size() >= mostKept) {
        kept_.erase(std::min_element(kept_.begin(), kept_.end(), [](const auto& a, const auto& b) {
            return a.second.lastUse < b.second.lastUse;
        }));
    }
    facts.lastUse = ++uses_;
    kept_.insert_or_assign(*file, facts);
    return facts;
}

std::optional<std::string> DesktopEntries::name(const std::string& id) const {
    auto facts = factsOf(id);
    return facts ? facts->name : std::nullopt;
}

std::optional<std::string> DesktopEntries::icon(const std::string& id) const {
    auto facts = factsOf(id);
    return facts ? facts->icon : std::nullopt;
}

} // namespace platform::x11
