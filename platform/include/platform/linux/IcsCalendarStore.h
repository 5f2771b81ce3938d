#pragma once

// The user's calendars on Linux: iCalendar (.ics) files in one folder of ours, read with
// libical. Every .ics file in the folder or below it counts, whoever put it there (an export,
// a synchronisation tool, the user). Nothing is ever fetched from the network and nothing is
// written to the files.
//
// Access: the folder is the grant. It does not exist before the user chose ("not determined");
// asking for access creates it (mode 0700) and grants "full access"; a folder, or a thing in
// its place, that cannot be listed and read means "denied". "Restricted" and "write only"
// never occur here.
//
// The current user, whose answer (PARTSTAT=DECLINED) and presence among the attendees count:
// the addresses in the user defaults under `userAddressesKey` (an array of strings, or one
// string) when there are any; otherwise, per event, the attendee whose address is the
// organizer's own; otherwise the address in $EMAIL. Addresses compare without "mailto:" and
// without regard to ASCII case.
//
// The files are outside input: a file over `maxFileSize` is skipped, a file that does not parse
// is skipped, each with one log line naming it; a repeating event yields at most
// `maxInstancesPerEvent` instances per query, only its first `maxRulesPerEvent` rules count, a
// rule is stepped at most `maxRecurrenceSteps` times, and a whole query at most
// `Options::queryStepBudget` times, each cut logged once per file version with its cause. A time
// zone the file defines is read as UTC, logged once per file version with the first such zone
// and its reason, when libical's own expansion of it would not be bounded: an observance rule
// that is not yearly or picks times within a day, an offset of 24 hours or more, more than
// `maxZoneSteps`, or more than `maxZoneStepsPerFile` for the file's zones together.
// The expansion runs on a thread of its own over a window of whole hours around the query, and
// is kept per file version, so the queries that follow within the window cost a filter. The
// caller waits for a new expansion at most `Options::queryWait`; one that takes longer answers
// the queries after it, meanwhile they get the previous one. So no rule can stall the caller.
#include "platform/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class IcsCalendarStore final : public CalendarStore {
public:
    static constexpr std::string_view userAddressesKey = "calendarUserAddresses";
    static constexpr std::uintmax_t maxFileSize = 10 * 1024 * 1024;
    static constexpr std::size_t maxInstancesPerEvent = 1000;
    static constexpr std::size_t maxRecurrenceSteps = 20'000;
    static constexpr std::size_t maxRulesPerEvent = 4;
    static constexpr std::size_t defaultQueryStepBudget = 200'000;
    // The steps libical may take to expand one time zone a file defines, and all of a file's:
    // a zone of yearly rules from 1601 takes about 2,000 (libical expands up to 2582).
    static constexpr std::size_t maxZoneSteps = 20'000;
    static constexpr std::size_t maxZoneStepsPerFile = 50'000;

    // $XDG_DATA_HOME/<bundle identifier>/calendars (an absolute XDG_DATA_HOME only), else
    // ~/.local/share/<bundle identifier>/calendars; none when no home folder is known.
    static std::optional<std::filesystem::path> standardFolder(std::string_view bundleIdentifier);
    // The address in $EMAIL, when it looks like one.
    static std::optional<std::string> addressFromEnvironment();

    struct Options {
        std::filesystem::path folder;
        // Its calendar's time zone places floating times and all-day dates.
        const Clock* clock = nullptr;
        // Where the user's own addresses may be configured; none reads as not configured.
        const UserDefaults* defaults = nullptr;
        std::optional<std::string> environmentAddress;
        // Rule steps (and the exclusion tests they make) one query may take, all files together.
        std::size_t queryStepBudget = defaultQueryStepBudget;
        // Seconds a query waits for a new expansion before it answers from the previous one.
        double queryWait = 0.25;
        // Run on the query thread as each expansion begins: a test holds one there to make it slow.
        std::function<void()> expansionBegins;
    };

    IcsCalendarStore(Options options, Logger logger);
    ~IcsCalendarStore() override;
    IcsCalendarStore(const IcsCalendarStore&) = delete;
    IcsCalendarStore& operator=(const IcsCalendarStore&) = delete;

    const std::filesystem::path& folder() const { return options_.folder; }

    CalendarAuthorization authorization() const override;
    Task<bool> requestFullAccess() override;
    void reset() override;
    // In order of start, then end.
    std::vector<CalendarEvent> events(quenlot::Date from, quenlot::Date to) const override;

    // The rule steps the latest finished expansion took (its cost, for tests and benchmarks).
    std::size_t lastQuerySteps() const { return lastQuerySteps_; }

private:
    struct Cache;
    struct Query;
    struct Answer;
    struct Worker;

    // On the query thread.
    static Answer expand(const std::filesystem::path& folder, std::size_t budget, const Logger& logger, Cache& cache,
                         const Query& query);

    Options options_;
    Logger logger_;
    std::shared_ptr<Worker> worker_;
    mutable std::shared_ptr<const Answer> last_;
    mutable std::size_t lastQuerySteps_ = 0;
    mutable bool slowLogged_ = false;
};

} // namespace platform
