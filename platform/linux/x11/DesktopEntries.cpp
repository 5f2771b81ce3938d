#include "DesktopEntries.h"

#include <glib.h>

#include <QMetaObject>

#include <algorithm>
#include <system_error>

namespace platform::x11 {

namespace {

namespace fs = std::filesystem;

// Long enough for a first look at thousands of entries on a slow disk; one that takes longer
// (a dead mount) is left to its thread, and the next ask starts another.
constexpr Duration lookDeadline = 60;

constexpr std::string_view skippedEntryText = "Entrée d'application %{public}s laissée de côté : %{public}s";
constexpr std::string_view lookUnansweredText =
    "Lecture des entrées d'applications sans réponse après %ld s : les applications restent celles d'avant";
constexpr std::string_view firstLookUnansweredText =
    "Lecture des entrées d'applications sans réponse après %ld s : les applications sont nommées par leurs "
    "fenêtres en attendant";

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

DesktopEntries::DesktopEntries(Scheduler& scheduler, Logger logger, std::function<void()> changed,
                               SerialWorker::Mode mode)
    : scheduler_(scheduler),
      logger_(std::move(logger)),
      changed_(std::move(changed)),
      worker_("DesktopEntries", scheduler, mode) {
    folders_.push_back(fs::path(g_get_user_data_dir()) / "applications");
    for (const gchar* const* dir = g_get_system_data_dirs(); *dir; ++dir) {
        folders_.push_back(fs::path(*dir) / "applications");
    }
    current(nullptr);
}

DesktopEntries::~DesktopEntries() {
    // The look in hand resumes as the worker closes, and must find nothing of this to use; one
    // still reading stops at its next entry rather than hold the close.
    shared_->closing = true;
    alive_.reset();
    worker_.close();
}

std::shared_ptr<const DesktopEntries::Index> DesktopEntries::current(const std::string* asked) const {
    std::shared_ptr<const Index> index;
    bool post = false;
    {
        std::lock_guard lock(shared_->mutex);
        index = shared_->index;
        // Only ids of entries are kept: they are what can have been edited in place.
        if (asked && index && index->entries.contains(*asked)) shared_->asked.insert(*asked);
        post = !std::exchange(shared_->wanted, true);
    }
    if (post) {
        auto* self = const_cast<DesktopEntries*>(this);
        if (worker_.mode() == SerialWorker::Mode::inline_) {
            scheduler_.post([self, alive = std::weak_ptr<bool>(alive_)] {
                if (!alive.expired()) self->begin();
            });
        } else {
            QMetaObject::invokeMethod(context_.get(), [self] { self->begin(); }, Qt::QueuedConnection);
        }
    }
    return index;
}

void DesktopEntries::begin() {
    if (looking_ || worker_.isClosed()) return;
    looking_ = true;
    platform::detach(run());
}

platform::Task<> DesktopEntries::run() {
    const std::weak_ptr<bool> alive = alive_;
    for (;;) {
        std::shared_ptr<const Index> previous;
        std::set<std::string> asked;
        {
            std::lock_guard lock(shared_->mutex);
            if (!std::exchange(shared_->wanted, false)) break;
            previous = shared_->index;
            asked = std::exchange(shared_->asked, {});
        }
        std::function<Look()> job = [folders = folders_, previous, asked = std::move(asked), shared = shared_] {
            return look(folders, previous, asked, shared->closing);
        };
        auto done = co_await worker_.call<Look>(lookDeadline, std::move(job));
        if (alive.expired()) co_return;
        if (!done) {
            if (worker_.isClosed()) continue;
            bool first = false;
            {
                std::lock_guard lock(shared_->mutex);
                first = !std::exchange(shared_->settled, true);
            }
            if (!first) {
                logger_.notice(lookUnansweredText, static_cast<long>(lookDeadline));
                continue;
            }
            logger_.notice(firstLookUnansweredText, static_cast<long>(lookDeadline));
            // Those who waited for the first look go on without it.
            if (changed_) changed_();
            if (alive.expired()) co_return;
            continue;
        }
        if (done->skipped) logSkipped(*done->skipped);
        if (done->index == previous) continue;
        {
            std::lock_guard lock(shared_->mutex);
            shared_->index = done->index;
            ++shared_->generation;
            shared_->settled = true;
        }
        if (changed_) changed_();
        if (alive.expired()) co_return;
    }
    looking_ = false;
}

void DesktopEntries::logSkipped(const std::vector<std::pair<std::string, std::string>>& skipped) {
    std::set<std::pair<std::string, std::string>> now(skipped.begin(), skipped.end());
    for (const auto& [file, why] : now) {
        if (!logged_.contains({file, why})) logger_.notice(skippedEntryText, file, why);
    }
    // Those no longer skipped are forgotten: said again if they come back.
    logged_ = std::move(now);
}

// ---- the worker's side ---------------------------------------------------------------------

bool DesktopEntries::isStale(const Index& index, const std::vector<fs::path>& folders) {
    for (const auto& [folder, time] : index.folders) {
        if (modified(folder) != time) return true;
    }
    // A folder that did not exist at the scan and does now.
    return std::any_of(folders.begin(), folders.end(), [&](const fs::path& folder) {
        return std::none_of(index.folders.begin(), index.folders.end(), [&](const auto& f) { return f.first == folder; }) &&
               modified(folder).has_value();
    });
}

DesktopEntries::Look DesktopEntries::look(const std::vector<fs::path>& folders, std::shared_ptr<const Index> previous,
                                          const std::set<std::string>& asked, const std::atomic<bool>& closing) {
    auto now = language();
    if (!previous || previous->language != now) return scan(folders, nullptr, std::move(now), closing);
    if (isStale(*previous, folders)) return scan(folders, previous.get(), std::move(now), closing);
    // The folders are as they were; an entry asked about may have been edited in place.
    for (const auto& id : asked) {
        const auto it = previous->entries.find(id);
        if (it != previous->entries.end() && stampOf(it->second.file) != it->second.stamp) {
            return scan(folders, previous.get(), std::move(now), closing);
        }
    }
    return {std::move(previous), {}};
}

DesktopEntries::Look DesktopEntries::scan(const std::vector<fs::path>& folders, const Index* previous,
                                          std::string language, const std::atomic<bool>& closing) {
    auto index = std::make_shared<Index>();
    index->language = std::move(language);
    Look result;
    result.skipped.emplace();
    for (const auto& folder : folders) {
        std::error_code error;
        if (auto time = modified(folder)) index->folders.emplace_back(folder, *time);
        fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
        for (; !error && !closing && it != fs::recursive_directory_iterator(); it.increment(error)) {
            if (it->is_directory(error)) {
                if (auto time = modified(it->path())) index->folders.emplace_back(it->path(), *time);
                continue;
            }
            if (it->path().extension() != ".desktop") continue;
            // The id of "kde4/app.desktop" is "kde4-app"; the folder that comes first wins.
            auto id = it->path().lexically_relative(folder).replace_extension().string();
            std::replace(id.begin(), id.end(), '/', '-');
            if (index->entries.contains(id)) continue;
            // An entry whose file has not changed is taken as it was read.
            if (previous) {
                const auto kept = previous->entries.find(id);
                if (kept != previous->entries.end() && kept->second.file == it->path() &&
                    stampOf(it->path()) == kept->second.stamp) {
                    index->entries.emplace(id, kept->second);
                    continue;
                }
            }
            const auto read = readBoundedFile(it->path(), largestDesktopEntry);
            if (!read) {
                // One gone since it was listed is no news.
                if (read.refusal != BoundedRead::Refusal::absent) result.skipped->emplace_back(it->path().string(), read.reason());
                continue;
            }
            auto facts = readEntry(read.bytes);
            if (!facts) continue;  // not kept: an entry being written may read well soon
            Entry entry{it->path(), read.stamp, std::move(*facts)};
            index->entries.emplace(std::move(id), std::move(entry));
        }
    }
    // Several entries may claim the same class or program: prefer one that menus show, then the
    // first id in order (the map's), so the choice does not depend on the folders' listing order.
    auto claim = [](std::map<std::string, std::string>& claims, const std::optional<std::string>& key,
                    const std::string& id, const std::map<std::string, Entry>& entries) {
        if (!key) return;
        auto [it, inserted] = claims.emplace(*key, id);
        if (!inserted && !entries.at(it->second).facts.shown && entries.at(id).facts.shown) it->second = id;
    };
    for (const auto& [id, entry] : index->entries) {
        claim(index->wmClasses, entry.facts.wmClass, id, index->entries);
        claim(index->executables, entry.facts.program, id, index->entries);
    }
    result.index = std::move(index);
    return result;
}

// ---- lookups ---------------------------------------------------------------------------------

bool DesktopEntries::has(const std::string& id) const {
    const auto index = current(&id);
    return index && index->entries.contains(id);
}

std::optional<std::string> DesktopEntries::withStartupWMClass(const std::string& wmClass) const {
    const auto index = current(nullptr);
    if (!index) return std::nullopt;
    const auto it = index->wmClasses.find(wmClass);
    return it == index->wmClasses.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> DesktopEntries::withExecutable(const std::string& name) const {
    const auto index = current(nullptr);
    if (!index) return std::nullopt;
    const auto it = index->executables.find(name);
    return it == index->executables.end() ? std::nullopt : std::optional(it->second);
}

std::optional<std::string> DesktopEntries::name(const std::string& id) const {
    const auto index = current(&id);
    if (!index) return std::nullopt;
    const auto it = index->entries.find(id);
    return it == index->entries.end() ? std::nullopt : it->second.facts.name;
}

std::optional<std::string> DesktopEntries::icon(const std::string& id) const {
    const auto index = current(&id);
    if (!index) return std::nullopt;
    const auto it = index->entries.find(id);
    return it == index->entries.end() ? std::nullopt : it->second.facts.icon;
}

std::vector<DesktopEntries::Shown> DesktopEntries::shown() const {
    const auto index = current(nullptr);
    std::vector<Shown> list;
    if (!index) return list;
    for (const auto& [id, entry] : index->entries) {
        if (entry.facts.shown && entry.facts.name) list.push_back({id, *entry.facts.name, entry.facts.icon});
    }
    return list;
}

DesktopLauncher::EntryFiles DesktopEntries::files() const {
    return [shared = shared_](const std::string& id) -> DesktopLauncher::EntryFile {
        std::shared_ptr<const Index> index;
        {
            std::lock_guard lock(shared->mutex);
            index = shared->index;
        }
        if (!index) return {};
        const auto it = index->entries.find(id);
        return {true, it == index->entries.end() ? std::nullopt : std::optional(it->second.file)};
    };
}

std::uint64_t DesktopEntries::generation() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->generation;
}

bool DesktopEntries::settled() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->settled;
}

} // namespace platform::x11
