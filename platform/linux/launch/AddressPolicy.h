#pragma once

// Which addresses may be handed to another program. An application receives its files and
// pages as command-line arguments or D-Bus parameters, so anything but a plain local file or a
// web page (a script address, a share on another machine, a device) is refused before any
// program is looked up.
#include "platform/Log.h"

#include <set>
#include <string>
#include <string_view>
#include <variant>

namespace platform::launching {

struct Allowed {
    std::string uri;  // what the application gets: a file URL rebuilt from the checked path
    friend bool operator==(const Allowed&, const Allowed&) = default;
};

struct Refused {
    StaticText reason;  // one of LaunchLogText's reasons
    friend bool operator==(const Refused& a, const Refused& b) { return a.reason.view() == b.reason.view(); }
};

using Verdict = std::variant<Allowed, Refused>;

// For open: file URLs of existing regular files (the file is looked at, so this may block),
// and http or https URLs with a host.
Verdict checkDocument(std::string_view address);

// For openURL's folders: file URLs of existing folders of this machine (looked at, so this may
// block), which go to the user's handler for folders.
Verdict checkFolder(std::string_view address);
bool isFileAddress(std::string_view address);

// For openURL: http, https or mailto, or one of `settingsPages` exactly. Touches no file.
Verdict checkPage(std::string_view address, const std::set<std::string>& settingsPages);

} // namespace platform::launching
