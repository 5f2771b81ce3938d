#pragma once

// What was open at one moment: windows with their documents, places and screens, and the
// browsers' tabs. Stored beside resume notes and projects, compared with the live windows
// and reopened by the restore.
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"
#include "ContextCore/Url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// Global screen coordinates, as the accessibility layer reports and accepts them.
struct WindowFrame {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    friend bool operator==(const WindowFrame&, const WindowFrame&) = default;
};

struct WindowSnapshot {
    std::string bundleID;
    std::string appName;
    std::optional<std::string> title;
    std::optional<Url> documentURL;
    WindowFrame frame;
    std::optional<std::string> screenName;

    friend bool operator==(const WindowSnapshot&, const WindowSnapshot&) = default;
};

struct BrowserTabs {
    std::string bundleID;
    std::vector<Url> urls;  // in the browser's order

    friend bool operator==(const BrowserTabs&, const BrowserTabs&) = default;
};

struct WorkspaceSnapshot {
    Date takenAt;
    std::vector<WindowSnapshot> windows;  // in capture order
    std::vector<BrowserTabs> tabs;

    // Stands for "no snapshot" wherever one is required: taken in the distant past, nothing open.
    static const WorkspaceSnapshot& empty();

    friend bool operator==(const WorkspaceSnapshot&, const WorkspaceSnapshot&) = default;
};

// The snapshot's JSON object; none when a number is not finite, since JSON cannot hold it
// and writing null would only corrupt the record.
std::optional<Json> encodeSnapshot(const WorkspaceSnapshot& snapshot);
// The stored bytes of a snapshot; empty when it cannot be encoded, which reads back as empty().
std::string snapshotData(const WorkspaceSnapshot& snapshot);
// Stored bytes back to a snapshot; empty() when they do not decode as a whole.
WorkspaceSnapshot snapshotFromData(std::string_view data);

// These refuse (std::invalid_argument) a number that is not finite rather than writing null.
void to_json(Json& j, const WindowFrame& f);
void from_json(const Json& j, WindowFrame& f);
void to_json(Json& j, const WindowSnapshot& w);
void from_json(const Json& j, WindowSnapshot& w);
void to_json(Json& j, const BrowserTabs& t);
void from_json(const Json& j, BrowserTabs& t);
void to_json(Json& j, const WorkspaceSnapshot& s);
void from_json(const Json& j, WorkspaceSnapshot& s);

} // namespace quenlot
