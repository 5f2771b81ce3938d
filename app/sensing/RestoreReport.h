#pragma once

// What a workspace restore came to: how many windows went back to their frames, how many
// documents and tabs were reopened, and what was not restored, in the user's words.
// The notch's toast is a plain value in a header of its own values; nothing of the notch's
// library is needed for it.
#include "notch/NotchContent.h"

#include "ContextCore/Date.h"

#include <optional>
#include <string>
#include <vector>

namespace quenlot {

struct RestoreReport {
    Date date;          // when the restore was asked for
    int placed = 0;     // snapshot windows moved back to their frames
    int reopened = 0;   // documents and browser tabs reopened
    std::vector<std::string> failures;  // one text per thing not restored, in the order they arose

    // The report as the notch shows it; its detail is always there.
    NotchToast message() const;

    friend bool operator==(const RestoreReport&, const RestoreReport&) = default;
};

// The user texts of a restore, localised with the English text as the key.
namespace RestoreText {
std::string couldNotOpen(const std::string& appName);
std::string couldNotReopen(const std::string& item);
// A window that was not put back, by its title ("Untitled" without one) and its application.
std::string couldNotFind(const std::optional<std::string>& title, const std::string& appName);
std::string accessibilityNeeded();
} // namespace RestoreText

} // namespace quenlot
