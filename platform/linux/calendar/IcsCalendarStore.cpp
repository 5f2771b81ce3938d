// Calendars from .ics files: the folder's worker. Each file is read once per version
// (IcsFile.h), its zones judged (IcsZoneJudge.h), and expanded over the query's window within the
// reading's budget (IcsExpansion.h); this file lists the folder, keeps what each file version
// gave, shares the budget among the files and logs each cut once per file version.
#include "platform/linux/IcsCalendarStore.h"

#include "IcsExpansion.h"
#include "IcsFile.h"

#include <malloc.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

namespace platform {

namespace {

// The file names are the user's own calendars' names: shown, since naming the file is the
// point. Error texts may quote the path (the user's name), so they stay redacted.
constexpr std::string_view unparsableText = "Calendrier %{public}s illisible : ignoré";
constexpr std::string_view tooLargeText = "Calendrier %{public}s trop volumineux (%ld octets, limite %ld) : ignoré";
constexpr std::string_view tooDeepText = "Calendrier %{public}s imbriqué sur plus de %ld niveaux : ignoré";
constexpr std::string_view folderFullText =
    "Calendrier %{public}s ignoré : avec lui, les calendriers dépasseraient ensemble %ld octets";
constexpr std::string_view skippedEventsText = "Calendrier %{public}s : %ld évènement(s) sans début lisible ignoré(s)";
constexpr std::string_view expansionCappedText =
    "Calendrier %{public}s : un évènement se répète au-delà de %ld occurrences, la suite est ignorée";
constexpr std::string_view slowQueryText =
    "Calendriers : le calcul des occurrences dépasse %ld ms, les réunions viennent du calcul précédent";
constexpr std::string_view folderFailedText = "Dossier des calendriers impossible à créer : %s";
// The rule is the cause, so its text is shown; the event's title is the user's.
constexpr std::string_view stepBudgetText =
    "Calendrier %{public}s : la règle de récurrence %{public}s (évènement %s) demande trop de calcul, "
    "ses occurrences sont ignorées au-delà de %ld pas";
constexpr std::string_view leftOutText =
    "Calendrier %{public}s : le calcul permis à une lecture des calendriers est épuisé, %ld occurrence(s) "
    "ignorée(s)";
// The zone's name and the reason are the file's facts, shown like the file's name.
constexpr std::string_view unusableZonesText =
    "Calendrier %{public}s : %ld fuseau(x) horaire(s) inutilisable(s), dont %{public}s ; leurs heures sont lues en UTC";
constexpr std::string_view tooManyRulesText =
    "Calendrier %{public}s : l'évènement %s a %ld règles de récurrence, seules les %ld premières comptent";
constexpr std::string_view answerCappedText =
    "Calendriers : %ld évènements dans la plage demandée, seuls les %ld premiers sont rendus";

icaltimezone* localZone(const std::string& id) {
    if (id.empty() || id == "UTC" || id == "Etc/UTC" || id == "GMT" || id == "Etc/GMT")
        return icaltimezone_get_utc_timezone();
    if (auto* zone = icaltimezone_get_builtin_timezone(id.c_str())) return zone;
    return icaltimezone_get_utc_timezone();
}

std::string asciiLower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c); });
    return out;
}

// The file's version read: what the queries need of it, or none when it is not a calendar we
// can read (said once in the log).
std::shared_ptr<const ics::CalendarData> readFile(const std::filesystem::path& path, const std::string& name,
                                                  const Logger& logger, ics::ZoneShelf& zones) {
    auto bytes = ics::readFileBytes(path);
    if (const auto* tooLarge = std::get_if<ics::TooLarge>(&bytes)) {
        logger.notice(tooLargeText, name, static_cast<long>(tooLarge->size), static_cast<long>(ics::maxFileSize));
        return nullptr;
    }
    const auto* content = std::get_if<std::string>(&bytes);
    if (content == nullptr) return nullptr;
    auto read = ics::readCalendar(*content, &zones);
    // libical's tree of the file, about fifteen times its size, is freed by now; the allocator
    // would keep its pages for the calendar thread's next file.
    ::malloc_trim(0);
    if (std::holds_alternative<ics::TooDeep>(read)) {
        logger.notice(tooDeepText, name, static_cast<long>(ics::maxNesting));
        return nullptr;
    }
    auto* calendar = std::get_if<ics::ReadCalendar>(&read);
    if (calendar == nullptr) {
        logger.notice(unparsableText, name);
        return nullptr;
    }
    if (calendar->unusableZones > 0)
        logger.notice(unusableZonesText, name, calendar->unusableZones, calendar->firstUnusableZone);
    if (calendar->unplaced > 0) logger.notice(skippedEventsText, name, calendar->unplaced);
    return std::move(calendar->data);
}

} // namespace

// What each file version gave, by path, kept while its size and modification time stay the
// same, with its last expansion. Only the query thread touches it, one query at a time.
struct IcsCalendarStore::Cache {
    struct File {
        std::filesystem::file_time_type modified;
        std::uintmax_t size = 0;
        bool read = false;                             // this version was read (or refused)
        std::shared_ptr<const ics::CalendarData> data;  // none when it is not usable
        // The occurrences of this version over `window`, for `user`, what they cost, and the
        // zones they paid for.
        std::optional<std::pair<time_t, time_t>> window;
        ics::UserIdentity user;
        std::vector<ics::Occurrence> occurrences;
        std::size_t cost = 0;
        std::vector<ics::Zone*> zones;
        bool cappedLogged = false;
        bool costLogged = false;
        bool rulesLogged = false;
        bool leftOutLogged = false;
        bool folderLogged = false;
    };
    std::map<std::filesystem::path, File> files;
    ics::ZoneShelf zones;
    std::uint64_t readings = 0;
};

// The query thread: one expansion at a time, off the caller's thread. The caller waits for it
// a bounded time; an expansion that takes longer still lands, for the queries after it.
struct IcsCalendarStore::Query {
    std::pair<time_t, time_t> window;
    ics::UserIdentity user;
    std::string zone;  // empty for UTC
};

struct IcsCalendarStore::Answer {
    std::pair<time_t, time_t> window;
    std::vector<ics::Occurrence> occurrences;
    std::size_t steps = 0;
};

// The query thread: one expansion at a time, off the caller's thread. The caller waits for it
// a bounded time; an expansion that takes longer still lands, for the queries after it. The
// thread holds this state, so a store that goes away never waits for it.
struct IcsCalendarStore::Worker {
    std::mutex mutex;
    std::condition_variable landed;
    bool running = false;
    bool clearCache = false;
    std::optional<Answer> finished;  // landed and not yet taken
    Cache cache;                     // the query thread's alone
};

IcsCalendarStore::Answer IcsCalendarStore::expand(const std::filesystem::path& folder, std::size_t budget,
                                                  double time, const Logger& logger, Cache& cache,
                                                  const Query& query) {
    struct Listed {
        std::filesystem::path path;
        std::uintmax_t size;
        std::filesystem::file_time_type modified;
    };
    std::vector<Listed> listed;
    std::error_code error;
    for (std::filesystem::recursive_directory_iterator it(
             folder, std::filesystem::directory_options::skip_permission_denied, error),
         end;
         !error && it != end; it.increment(error)) {
        const auto& path = it->path();
        if (asciiLower(path.extension().string()) != ".ics" || !it->is_regular_file(error)) continue;
        std::error_code statError;
        const auto modified = std::filesystem::last_write_time(path, statError);
        const auto size = statError ? 0 : std::filesystem::file_size(path, statError);
        if (!statError) listed.push_back({path, size, modified});
    }
    // The smallest first: they cost the least to read, and one large file cannot keep several
    // small ones out of the folder's bound.
    std::sort(listed.begin(), listed.end(),
              [](const Listed& a, const Listed& b) { return std::tie(a.size, a.path) < std::tie(b.size, b.path); });

    auto* local = localZone(query.zone);
    const std::uint64_t reading = ++cache.readings;
    std::size_t stepsLeft = budget;
    double timeLeft = time;
    std::size_t taken = 0;
    std::uintmax_t kept = 0;
    std::map<std::filesystem::path, Cache::File> files;
    std::vector<ics::Occurrence> result;
    for (std::size_t index = 0; index < listed.size(); ++index) {
        const auto& [path, size, modified] = listed[index];
        const std::string name = path.lexically_relative(folder).string();
        auto& file = files[path];
        if (auto old = cache.files.find(path);
            old != cache.files.end() && old->second.modified == modified && old->second.size == size) {
            file = std::move(old->second);
        } else {
            file.modified = modified;
            file.size = size;
        }
        if (kept + size > maxFolderSize) {
            if (!file.folderLogged) logger.notice(folderFullText, name, static_cast<long>(maxFolderSize));
            file.folderLogged = true;
            file.read = false;
            file.data.reset();
            file.window.reset();
            continue;
        }
        kept += size;
        if (!file.read) {
            file.read = true;
            file.data = readFile(path, name, logger, cache.zones);
        }
        if (!file.data) continue;

        // Each file gets its share of what is left, steps and time, so one costly file cannot
        // starve the files after it; what a file leaves goes on to the next.
        const std::size_t share = stepsLeft / (listed.size() - index);
        const double timeShare = timeLeft / static_cast<double>(listed.size() - index);
        if (file.window == query.window && file.user == query.user && file.cost <= share) {
            // The same version over the same window for the same user: its occurrences are known,
            // and cost what they did, its zones kept.
            stepsLeft -= file.cost;
            for (auto* zone : file.zones) zone->paidIn = reading;
        } else {
            const double began = ics::threadSeconds();
            ics::Budget fileBudget{share, began + timeShare};
            ics::Expansion expansion(local, query.window, query.user, fileBudget, reading);
            expansion.add(*file.data);
            timeLeft -= std::min(timeLeft, ics::threadSeconds() - began);
            if (expansion.capped && !std::exchange(file.cappedLogged, true))
                logger.notice(expansionCappedText, name, static_cast<long>(maxInstancesPerEvent));
            if (expansion.costly && !std::exchange(file.costLogged, true))
                logger.notice(stepBudgetText, name, expansion.costly->first, expansion.costly->second,
                              static_cast<long>(std::min(budget, maxRecurrenceSteps)));
            if (expansion.tooManyRules && !std::exchange(file.rulesLogged, true))
                logger.notice(tooManyRulesText, name, expansion.tooManyRules->first, expansion.tooManyRules->second,
                              static_cast<long>(maxRulesPerEvent));
            if (expansion.leftOut > 0 && !std::exchange(file.leftOutLogged, true))
                logger.notice(leftOutText, name, expansion.leftOut);
            file.cost = share - fileBudget.left;
            stepsLeft -= file.cost;
            taken += file.cost;
            file.window = query.window;
            file.user = query.user;
            file.occurrences = std::move(expansion.occurrences);
            file.zones = std::move(expansion.zonesPaid);
        }
        result.insert(result.end(), file.occurrences.begin(), file.occurrences.end());
    }
    cache.files = std::move(files);
    // What libical expanded of the zones this reading did not use is let go: the zones' changes
    // held between readings are those one reading paid for.
    for (const auto& zone : cache.zones.zones()) {
        if (zone->paidIn != 0 && zone->paidIn != reading) zone->release();
    }

    std::stable_sort(result.begin(), result.end(), [](const auto& a, const auto& b) {
        return std::pair(a.start, a.end) < std::pair(b.start, b.end);
    });
    return Answer{query.window, std::move(result), taken};
}

std::optional<std::filesystem::path> IcsCalendarStore::standardFolder(std::string_view bundleIdentifier) {
    // The XDG base-directory rules: a relative XDG_DATA_HOME is invalid and ignored.
    if (const char* data = std::getenv("XDG_DATA_HOME"); data != nullptr && data[0] == '/')
        return std::filesystem::path(data) / bundleIdentifier / "calendars";
    std::string home;
    if (const char* h = std::getenv("HOME"); h != nullptr && h[0] == '/') {
        home = h;
    } else {
        std::array<char, 4096> buffer{};
        passwd entry{};
        passwd* found = nullptr;
        if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr &&
            found->pw_dir != nullptr && found->pw_dir[0] == '/')
            home = found->pw_dir;
    }
    if (home.empty()) return std::nullopt;
    return std::filesystem::path(home) / ".local" / "share" / bundleIdentifier / "calendars";
}

std::optional<std::string> IcsCalendarStore::addressFromEnvironment() {
    const char* email = std::getenv("EMAIL");
    if (email == nullptr) return std::nullopt;
    std::string address = ics::normalizedAddress(email);
    // "Ana <ana@example.org>" is common there too.
    if (auto open = address.find('<'); open != std::string::npos) {
        auto close = address.find('>', open);
        address = address.substr(open + 1, close == std::string::npos ? std::string::npos : close - open - 1);
    }
    if (address.find('@') == std::string::npos || address.find(' ') != std::string::npos) return std::nullopt;
    return address;
}

IcsCalendarStore::IcsCalendarStore(Options options, Logger logger)
    : options_(std::move(options)), logger_(std::move(logger)),
      worker_(std::make_shared<Worker>()) {
    if (options_.environmentAddress)
        *options_.environmentAddress = ics::normalizedAddress(*options_.environmentAddress);
}

IcsCalendarStore::~IcsCalendarStore() = default;

CalendarAuthorization IcsCalendarStore::authorization() const {
    struct stat info {};
    if (::stat(options_.folder.c_str(), &info) != 0)
        return errno == ENOENT ? CalendarAuthorization::notDetermined : CalendarAuthorization::denied;
    if (!S_ISDIR(info.st_mode) || ::access(options_.folder.c_str(), R_OK | X_OK) != 0)
        return CalendarAuthorization::denied;
    return CalendarAuthorization::fullAccess;
}

Task<bool> IcsCalendarStore::requestFullAccess() {
    // Only an undecided state can be granted; a denial is the user's and stays.
    if (authorization() == CalendarAuthorization::notDetermined) {
        std::error_code error;
        std::filesystem::create_directories(options_.folder.parent_path(), error);
        if (::mkdir(options_.folder.c_str(), 0700) != 0 && errno != EEXIST)
            logger_.error(folderFailedText, std::system_category().message(errno));
    }
    co_return authorization() == CalendarAuthorization::fullAccess;
}

void IcsCalendarStore::reset() {
    // The cache belongs to the query thread: the next expansion starts from nothing.
    std::lock_guard lock(worker_->mutex);
    worker_->clearCache = true;
    worker_->finished.reset();
    last_.reset();
}

std::vector<CalendarEvent> IcsCalendarStore::events(quenlot::Date from, quenlot::Date to) const {
    if (authorization() != CalendarAuthorization::fullAccess || !(from <= to)) return {};

    Query query;
    if (options_.defaults != nullptr) {
        if (auto value = options_.defaults->value(userAddressesKey)) {
            if (auto list = value->stringArray()) {
                for (const auto& a : *list) query.user.configured.insert(ics::normalizedAddress(a));
            } else if (const auto* one = value->string()) {
                query.user.configured.insert(ics::normalizedAddress(*one));
            }
            query.user.configured.erase("");
        }
    }
    query.user.environment = options_.environmentAddress;
    if (options_.clock != nullptr) {
        query.zone = options_.clock->calendar().timeZoneID();
        if (localZone(query.zone) == icaltimezone_get_utc_timezone()) query.zone.clear();
    }

    // Whole seconds that cover the asked range, widened to whole hours and at least a day, so
    // that the queries of the next minutes find their instances already expanded.
    const auto fromUnix = static_cast<time_t>(std::floor(from.unixSeconds()));
    const auto toUnix = static_cast<time_t>(std::ceil(to.unixSeconds()));
    const time_t windowStart = fromUnix - ((fromUnix % 3600) + 3600) % 3600;
    time_t windowEnd = std::max(toUnix, windowStart + 86400);
    windowEnd += (3600 - ((windowEnd % 3600) + 3600) % 3600) % 3600;
    query.window = {windowStart, windowEnd};

    const auto worker = worker_;
    bool behind = false;
    {
        std::unique_lock lock(worker->mutex);
        if (worker->running) {
            // The last expansion is still at work: answer from the one before, at once.
            behind = true;
        } else {
            if (worker->finished) last_ = std::make_shared<Answer>(*std::exchange(worker->finished, std::nullopt));
            worker->running = true;
            std::thread([worker, folder = options_.folder, budget = options_.queryStepBudget,
                         time = options_.readingTime, logger = logger_, begins = options_.expansionBegins, query] {
                if (begins) begins();
                {
                    std::lock_guard lock(worker->mutex);
                    if (std::exchange(worker->clearCache, false)) worker->cache.files.clear();
                }
                auto answer = expand(folder, budget, time, logger, worker->cache, query);
                std::lock_guard lock(worker->mutex);
                worker->finished = std::move(answer);
                worker->running = false;
                worker->landed.notify_all();
            }).detach();
            worker->landed.wait_for(lock, std::chrono::duration<double>(options_.queryWait),
                                    [&] { return !worker->running; });
            if (!worker->running && worker->finished) {
                last_ = std::make_shared<Answer>(*std::exchange(worker->finished, std::nullopt));
                lastQuerySteps_ = last_->steps;
            } else {
                behind = true;
            }
        }
    }
    if (behind && !slowLogged_) {
        slowLogged_ = true;
        logger_.notice(slowQueryText, static_cast<long>(std::lround(options_.queryWait * 1000)));
    }
    if (!last_) return {};

    // Each occurrence answered carries a copy of its event's bounded facts: an answer holds the
    // earliest ones, up to a bound.
    std::vector<CalendarEvent> result;
    std::size_t overlapping = 0;
    for (const auto& o : last_->occurrences) {
        const auto start = quenlot::Date::fromUnix(static_cast<double>(o.start));
        const auto end = quenlot::Date::fromUnix(static_cast<double>(o.end));
        if (!(start <= to && end >= from)) continue;
        if (++overlapping <= ics::maxEventsPerAnswer) result.push_back(ics::calendarEvent(o));
    }
    if (overlapping > ics::maxEventsPerAnswer && !std::exchange(answerCapLogged_, true))
        logger_.notice(answerCappedText, static_cast<long>(overlapping), static_cast<long>(ics::maxEventsPerAnswer));
    return result;
}

} // namespace platform
