// Arbitrary bytes into every parser that sees outside input: URLs, window titles, the JSON
// forms of events and contexts and the stored values read back at start. Bad input must give
// no value, a decoding error or the caller's default, never a crash.
#include "ContextCore/Activity.h"
#include "ContextCore/DailyRules.h"
#include "ContextCore/ReminderStats.h"
#include "ContextCore/TitleNormalizer.h"
#include "ContextCore/Url.h"
#include "ContextCore/WorkingSet.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view input(reinterpret_cast<const char*>(data), size);

    if (auto url = quenlot::Url::parse(input)) {
        (void)url->standardizedFileUrl();
        (void)url->lastPathComponent();
        (void)quenlot::normalizedTabURL(*url);
    }
    (void)quenlot::TitleNormalizer::normalize(input);

    if (auto event = quenlot::decodeText<quenlot::ActivityEvent>(input)) {
        quenlot::ContextInfo context(*event);
        (void)context.taskKey();
        (void)quenlot::encode(context).dump();
    }
    (void)quenlot::decodeText<quenlot::ContextInfo>(input);

    (void)quenlot::snapshotData(quenlot::snapshotFromData(input));
    (void)quenlot::WorkingSet::fromStoredText(input).linkedMembers();
    (void)quenlot::ReminderStats::fromStoredText(input);
    (void)quenlot::DayPicks::fromStoredText(input);
    (void)quenlot::DailyID::fromStoredText(input);
    return 0;
}
