#pragma once

// How the settings lists show a key: a task key ("project:…", "site:…"), a context key
// (bundle identifier, "|", rest) or a bare bundle identifier.
#include "platform/Workspace.h"

#include <string>
#include <string_view>

namespace quenlot {

struct KeyLabelParts {
    enum class Kind { project, site, app };
    Kind kind = Kind::app;
    // Shown verbatim.
    std::string text;
    // The application whose icon stands for an `app` key; empty otherwise.
    std::string bundleID;
    friend bool operator==(const KeyLabelParts&, const KeyLabelParts&) = default;
};

// The readable text of a context key or a bare bundle identifier: the application's name, and
// after " · " the last path component of what follows the "|" (a document's file name, a
// page's last segment, a title after its last "/"), percent-decoded.
std::string keyDisplayText(std::string_view key, const std::string& bundleID, const platform::Workspace& workspace);

KeyLabelParts keyLabelParts(std::string_view key, const platform::Workspace& workspace);

} // namespace quenlot
