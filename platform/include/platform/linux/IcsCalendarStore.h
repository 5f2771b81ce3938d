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
// The files are outside input (IcsCalendarLimits.h names each bound): a file over `maxFileSize`,
// a file nested deeper than any calendar and a file that does not parse are skipped, each with one
// log line naming it; the files are kept smallest first up to `maxFolderSize` in all. One reading
// of the folder takes at most `Options::queryStepBudget` steps and `Options::readingTime`, every
// file together, each file its share of what is left: its rules' steps (a rule at most `maxRecurrenceSteps`, an event
// `maxInstancesPerEvent` instances and its first `maxRulesPerEvent` rules), its moved, excluded
// and added dates, and the expansion of the time zones it defines; what is over it is left out,
// each cut logged once per file version with its cause. Only what can reach the window costs a
// step. A time zone the file defines is read as UTC, logged once per file version with the first
// such zone and its reason, when libical's own expansion of it would not be bounded: an
// observance with more than one DTSTART, TZOFFSETFROM or TZOFFSETTO, an observance rule that is
// not yearly or picks times within a day, an offset of 24 hours or more, more than
// `maxZoneSteps`, or more than `maxZoneStepsPerFile` for the file's zones together.
// A TZID names a zone the file defines, else a zone of the system's data by a name of that
// data's form (never a path that leaves it). What is kept of a file between readings is its
// events' facts and rules and its zones, not libical's tree of it; an event's facts are held once
// for all its occurrences, the texts it passes on are bounded, and a query answers at most
// `ics::maxEventsPerAnswer` events, the earliest.
// The expansion runs on a thread of its own over a window of whole hours around the query, and
// is kept per file version, so the queries that follow within the window cost a filter. The
// caller waits for a new expansion at most `Options::queryWait`; one that takes longer answers
// the queries after it, meanwhile they get the previous one. So no rule can stall the caller.
#include "platform/CalendarStore.h"
#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"
#include "platform/linux/IcsCalendarLimits.h"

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
    static constexpr std::uintmax_t maxFileSize = ics::maxFileSize;
    static constexpr std::uintmax_t maxFolderSize = ics::maxFolderSize;
    static constexpr std::size_t maxInstancesPerEvent = ics::maxInstancesPerEvent;
    static constexpr std::size_t maxRecurrenceSteps = ics::maxRecurrenceSteps;
    static constexpr std::size_t maxRulesPerEvent = ics::maxRulesPerEvent;
    static constexpr std::size_t defaultQueryStepBudget = ics::defaultReadingBudget;
    static constexpr std::size_t maxZoneSteps = ics::maxZoneSteps;
    static constexpr std::size_t maxZoneStepsPerFile = ics::maxZoneStepsPerFile;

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
        // Steps one reading of the folder may take, all files and costs together.
        std::size_t queryStepBudget = defaultQueryStepBudget;
        // Seconds a query waits for a new expansion before it answers from the previous one.
        double queryWait = 0.25;
        // Run on the query thread as each expansion begins: a test holds one there to make it slow.
        std::function<void()> expansionBegins;
        // Processor seconds one reading of the folder may take, all files together, each its
        // share of what is left, as with the steps.
        double readingTime = ics::defaultReadingTime;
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

    // The steps the latest finished expansion took (its cost, for tests and benchmarks); a file's
    // expansion kept from the reading before costs none.
    std::size_t lastQuerySteps() const { return lastQuerySteps_; }

private:
    struct Cache;
    struct Query;
    struct Answer;
    struct Worker;

    // On the query thread.
    static Answer expand(const std::filesystem::path& folder, std::size_t budget, double time, const Logger& logger,
                         Cache& cache, const Query& query);

    Options options_;
    Logger logger_;
    std::shared_ptr<Worker> worker_;
    mutable std::shared_ptr<const Answer> last_;
    mutable std::size_t lastQuerySteps_ = 0;
    mutable bool slowLogged_ = false;
    mutable bool answerCapLogged_ = false;
};

} // namespace platform
