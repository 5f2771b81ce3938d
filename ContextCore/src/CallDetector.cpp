#include "ContextCore/CallDetector.h"

namespace quenlot {

void CallDetector::update(bool busy, Date at) {
    if (busy) {
        if (!busySince) busySince = at;
        freeSince.reset();
    } else {
        busySince.reset();
        if (callStart && !freeSince) freeSince = at;
    }
}

std::optional<CallDetector::Output> CallDetector::poll(Date now) {
    if (!callStart) {
        if (busySince && now - *busySince >= startDelay) {
            callStart = busySince;
            return Began{*busySince};
        }
        return std::nullopt;
    }
    if (freeSince && now - *freeSince >= endDelay) {
        Ended ended{*callStart, *freeSince};
        callStart.reset();
        freeSince.reset();
        return ended;
    }
    return std::nullopt;
}

} // namespace quenlot
