#pragma once

// Which days a recurrence rule's date parts can ever pick, judged from the parts alone before
// libical steps the rule. libical looks for a rule's next day inside one call, where no budget
// reaches: a rule that picks no real day (the 31st of February, the sixth Monday of a month)
// has it pass over every day or month up to 2582, or every month up to the year 20000 before
// it refuses the rule. A rule whose days fall in some years only (the 29th of February on a
// Monday) may pass over decades between two.
#include <libical/ical.h>

namespace platform::ics {

enum class RuleReach {
    Never,      // no day of any year
    SomeYears,  // some years have none
    EveryYear,  // every year has one
};

// A relaxation of the rule's meaning: week numbers are not judged, nor a rule in another
// calendar scale (RSCALE), which are taken to reach every year. Never is certain.
RuleReach ruleReach(const icalrecurrencetype& rule);

} // namespace platform::ics
