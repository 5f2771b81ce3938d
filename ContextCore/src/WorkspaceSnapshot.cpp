#include "ContextCore/WorkspaceSnapshot.h"

#include "ContextCore/Json.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quenlot {

namespace {

bool isFinite(const WindowFrame& f) {
    return std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.width) && std::isfinite(f.height);
}

bool isEncodable(const WorkspaceSnapshot& s) {
    return std::isfinite(s.takenAt.seconds) &&
           std::all_of(s.windows.begin(), s.windows.end(), [](const WindowSnapshot& w) { return isFinite(w.frame); });
}

// Thrown before anything is written: the JSON library leaks a value whose conversion throws
// half-way through.
[[noreturn]] void refuseNonFinite() { throw std::invalid_argument("a snapshot number is not finite"); }

} // namespace

const WorkspaceSnapshot& WorkspaceSnapshot::empty() {
    static const WorkspaceSnapshot value{.takenAt = Date::distantPast(), .windows = {}, .tabs = {}};
    return value;
}

std::optional<Json> encodeSnapshot(const WorkspaceSnapshot& snapshot) {
    if (!isEncodable(snapshot)) return std::nullopt;
    return Json(snapshot);
}

std::string snapshotData(const WorkspaceSnapshot& snapshot) {
    auto encoded = encodeSnapshot(snapshot);
    return encoded ? toText(*encoded) : std::string();
}

WorkspaceSnapshot snapshotFromData(std::string_view data) {
    return decodeText<WorkspaceSnapshot>(data).valueOr(WorkspaceSnapshot::empty());
}

// ---- JSON -------------------------------------------------------------------------------

void to_json(Json& j, const WindowFrame& f) {
    if (!isFinite(f)) refuseNonFinite();
    j = Json{{"x", f.x}, {"y", f.y}, {"width", f.width}, {"height", f.height}};
}

void from_json(const Json& j, WindowFrame& f) {
    f.x = json::required<double>(j, "x");
    f.y = json::required<double>(j, "y");
    f.width = json::required<double>(j, "width");
    f.height = json::required<double>(j, "height");
}

void to_json(Json& j, const WindowSnapshot& w) {
    if (!isFinite(w.frame)) refuseNonFinite();
    j = Json{{"bundleID", w.bundleID}, {"appName", w.appName}};
    json::putOptional(j, "title", w.title);
    json::putOptional(j, "documentURL", w.documentURL);
    j["frame"] = w.frame;
    json::putOptional(j, "screenName", w.screenName);
}

void from_json(const Json& j, WindowSnapshot& w) {
    w.bundleID = json::required<std::string>(j, "bundleID");
    w.appName = json::required<std::string>(j, "appName");
    w.title = json::optional<std::string>(j, "title");
    w.documentURL = json::optional<Url>(j, "documentURL");
    w.frame = json::required<WindowFrame>(j, "frame");
    w.screenName = json::optional<std::string>(j, "screenName");
}

void to_json(Json& j, const BrowserTabs& t) { j = Json{{"bundleID", t.bundleID}, {"urls", t.urls}}; }

void from_json(const Json& j, BrowserTabs& t) {
    t.bundleID = json::required<std::string>(j, "bundleID");
    t.urls = json::required<std::vector<Url>>(j, "urls");
}

void to_json(Json& j, const WorkspaceSnapshot& s) {
    if (!isEncodable(s)) refuseNonFinite();
    j = Json{{"takenAt", s.takenAt}, {"windows", s.windows}, {"tabs", s.tabs}};
}

void from_json(const Json& j, WorkspaceSnapshot& s) {
    s.takenAt = json::required<Date>(j, "takenAt");
    s.windows = json::required<std::vector<WindowSnapshot>>(j, "windows");
    s.tabs = json::required<std::vector<BrowserTabs>>(j, "tabs");
}

} // namespace quenlot
