#pragma once

// Small helpers of the model's user operations: their texts through the application's string
// table, times as the toasts write them, a card's presentation started without waiting, and the
// end of time for journal queries.
#include "platform/Async.h"

#include "ContextCore/Calendar.h"
#include "ContextCore/Date.h"
#include "ContextCore/WorkspaceSnapshot.h"

#include <string>

namespace quenlot::actions {

// `text` (English, the key) in the user's language.
std::string localized(const char* text);
// `text` with "%1" (and "%2") replaced by the values, in one pass: a value holding "%1" stays.
std::string localized(const char* text, const std::string& first);
std::string localized(const char* text, const std::string& first, const std::string& second);

// The time of day of `date` in the calendar's zone, in the locale's short style ("14:05",
// "2:05 PM"); no date.
std::string shortTime(Date date, const Calendar& calendar);

// Far enough ahead that no journal line lies beyond it.
inline constexpr Date distantFuture(64'092'211'200.0);

// A snapshot that has something to restore: a window or a tab.
inline bool hasContent(const WorkspaceSnapshot& snapshot) {
    return !snapshot.windows.empty() || !snapshot.tabs.empty();
}

// Runs a presentation to its end, its result unused.
platform::Task<> ignoringResult(platform::Task<bool> presentation);

} // namespace quenlot::actions
