// What the application reads back at start from its own files, which a crash, a disk or a
// hand may have damaged: workspace snapshots, the working set, reminder statistics, day
// picks, the daily identifier and the user defaults file. Bad input must read as the stated
// fallback, never crash; what reads must write back to a form that reads the same.
#include "ContextCore/DailyRules.h"
#include "ContextCore/Json.h"
#include "ContextCore/ReminderStats.h"
#include "ContextCore/WorkingSet.h"
#include "ContextCore/WorkspaceSnapshot.h"
#include "platform/FileUserDefaults.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void require(bool holds) {
    if (!holds) std::abort();
}

} // namespace

// The first byte picks the form ('0' to '5', or any byte by its remainder), the rest is the
// stored text: one form per run keeps each run short, and the fuzzer learns every form.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace quenlot;
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);

    switch (data[0] % 6) {
    case 0: {
        const auto snapshot = snapshotFromData(input);
        // Numbers JSON cannot hold make no bytes, by design.
        if (const auto bytes = snapshotData(snapshot); !bytes.empty()) require(snapshotFromData(bytes) == snapshot);
        break;
    }
    case 1: {
        const auto workingSet = WorkingSet::fromStoredText(input);
        (void)workingSet.linkedMembers();
        require(WorkingSet::fromStoredText(toText(encode(workingSet))) == workingSet);
        break;
    }
    case 2: {
        const auto stats = ReminderStats::fromStoredText(input);
        require(ReminderStats::fromStoredText(toText(encode(stats))) == stats);
        break;
    }
    case 3:
        if (const auto picks = DayPicks::fromStoredText(input)) {
            require(DayPicks::fromStoredText(toText(encode(*picks))) == picks);
        }
        break;
    case 4:
        if (const auto id = DailyID::fromStoredText(input)) require(DailyID::fromStoredText(toText(encode(*id))) == id);
        break;
    default:
        // A double may be NaN, which equals nothing: the written texts are compared instead.
        try {
            const auto text = platform::encodeDefaults(platform::decodeDefaults(input));
            require(platform::encodeDefaults(platform::decodeDefaults(text)) == text);
        } catch (const std::runtime_error&) {
            // no defaults file at all: the store moves it aside
        }
        break;
    }
    return 0;
}
