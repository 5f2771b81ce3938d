#include "ContextCore/Activity.h"

#include "ContextCore/Json.h"
#include "ContextCore/Text.h"
#include "ContextCore/TitleNormalizer.h"

#include <algorithm>
#include <chrono>
#include <string_view>

namespace quenlot {

namespace {

// The host of a tab URL for site keys: lower case, one leading "www." removed. Deliberately
// lighter than the relation rules' host normalisation.
std::optional<std::string> siteHost(const std::optional<Url>& tabURL) {
    if (!tabURL) return std::nullopt;
    auto host = tabURL->host();
    if (!host) return std::nullopt;
    std::string lower = text::lowercased(*host);
    if (lower.starts_with("www.")) lower.erase(0, 4);
    return lower;
}

// Whether a path has neither an empty segment between two separators nor a "." or ".."
// segment: standardising it would change nothing.
bool isStandardPath(std::string_view path) {
    if (path.find("//") != std::string_view::npos) return false;
    for (std::size_t start = 0; start <= path.size();) {
        const auto end = std::min(path.find('/', start), path.size());
        const auto segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

// A document's part of its key: the URL without user info, a file URL standardised. Most come
// written that way and are taken as they are, without building the URL again.
std::string documentDiscriminator(const Url& url) {
    if (!url.components().userInfo && (!url.isFileUrl() || isStandardPath(url.components().path)))
        return url.absoluteString();
    return url.withoutUserInfo().standardizedFileUrl().absoluteString();
}

// Both the key and the display title need the normalised title; a context computes it once.
ContextKey keyFor(const ActivityEvent& e, const std::optional<std::string>& normalizedTitle) {
    std::string discriminator;
    if (e.documentURL) {
        discriminator = documentDiscriminator(*e.documentURL);
    } else if (auto tab = e.tabURL ? normalizedTabURL(*e.tabURL) : std::nullopt) {
        discriminator = std::move(*tab);
    } else if (normalizedTitle) {
        discriminator = *normalizedTitle;
    }
    std::string key;
    key.reserve(e.bundleID.size() + 1 + discriminator.size());
    key.append(e.bundleID).append(1, '|').append(discriminator);
    return ContextKey(std::move(key));
}

std::string titleFor(const ActivityEvent& e, const std::optional<std::string>& normalizedTitle) {
    if (normalizedTitle && !normalizedTitle->empty()) return *normalizedTitle;
    if (e.documentURL) return e.documentURL->lastPathComponent();
    return e.appName;
}

std::optional<std::string> normalizedWindowTitle(const ActivityEvent& e) {
    if (!e.windowTitle) return std::nullopt;
    return TitleNormalizer::normalize(*e.windowTitle);
}

} // namespace

std::string ContextKey::bundleID() const { return rawValue_.substr(0, rawValue_.find('|')); }

ContextKey ActivityEvent::contextKey() const { return keyFor(*this, normalizedWindowTitle(*this)); }

std::string ActivityEvent::displayTitle() const { return titleFor(*this, normalizedWindowTitle(*this)); }

bool ActivityEvent::isSameActivity(const ActivityEvent& other) const {
    return bundleID == other.bundleID && pid == other.pid && windowTitle == other.windowTitle &&
           documentURL == other.documentURL && tabURL == other.tabURL;
}

ContextInfo::ContextInfo(const ActivityEvent& event) : ContextInfo(event, normalizedWindowTitle(event)) {}

ContextInfo::ContextInfo(const ActivityEvent& event, const std::optional<std::string>& normalizedTitle)
    : key(keyFor(event, normalizedTitle)),
      bundleID(event.bundleID),
      appName(event.appName),
      title(titleFor(event, normalizedTitle)),
      windowTitle(event.windowTitle),
      documentURL(event.documentURL),
      tabURL(event.tabURL),
      pid(event.pid),
      project(event.project) {}

std::string ContextInfo::taskKey() const {
    if (project) return "project:" + text::lowercased(*project);
    if (auto host = siteHost(tabURL)) return "site:" + *host;
    return key.rawValue();
}

std::string ContextInfo::siteOrAppKey() const {
    if (auto host = siteHost(tabURL)) return "site:" + *host;
    return bundleID;
}

std::string ContextInfo::relatedKey() const { return tabURL ? key.rawValue() : bundleID; }

Date SystemClock::now() const {
    using namespace std::chrono;
    auto unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return Date::fromUnix(unix);
}

// ---- JSON -------------------------------------------------------------------------------

void to_json(Json& j, const ContextKey& k) { j = Json{{"rawValue", k.rawValue()}}; }
void from_json(const Json& j, ContextKey& k) { k = ContextKey(json::required<std::string>(j, "rawValue")); }

void to_json(Json& j, const ActivityEvent& e) {
    j = Json{{"id", e.id}, {"timestamp", e.timestamp}, {"bundleID", e.bundleID}, {"appName", e.appName}, {"pid", e.pid}};
    json::putOptional(j, "windowTitle", e.windowTitle);
    json::putOptional(j, "documentURL", e.documentURL);
    json::putOptional(j, "tabURL", e.tabURL);
    json::putOptional(j, "project", e.project);
}

void from_json(const Json& j, ActivityEvent& e) {
    e.id = json::required<Uuid>(j, "id");
    e.timestamp = json::required<Date>(j, "timestamp");
    e.bundleID = json::required<std::string>(j, "bundleID");
    e.appName = json::required<std::string>(j, "appName");
    e.pid = json::required<std::int32_t>(j, "pid");
    e.windowTitle = json::optional<std::string>(j, "windowTitle");
    e.documentURL = json::optional<Url>(j, "documentURL");
    e.tabURL = json::optional<Url>(j, "tabURL");
    e.project = json::optional<std::string>(j, "project");
}

void to_json(Json& j, const ContextInfo& c) {
    j = Json{{"key", c.key}, {"bundleID", c.bundleID}, {"appName", c.appName}, {"title", c.title}};
    json::putOptional(j, "windowTitle", c.windowTitle);
    json::putOptional(j, "documentURL", c.documentURL);
    json::putOptional(j, "tabURL", c.tabURL);
    j["pid"] = c.pid;
    json::putOptional(j, "project", c.project);
}

void from_json(const Json& j, ContextInfo& c) {
    c.key = json::required<ContextKey>(j, "key");
    c.bundleID = json::required<std::string>(j, "bundleID");
    c.appName = json::required<std::string>(j, "appName");
    c.title = json::required<std::string>(j, "title");
    c.windowTitle = json::optional<std::string>(j, "windowTitle");
    c.documentURL = json::optional<Url>(j, "documentURL");
    c.tabURL = json::optional<Url>(j, "tabURL");
    c.pid = json::required<std::int32_t>(j, "pid");
    c.project = json::optional<std::string>(j, "project");
}

} // namespace quenlot

namespace {
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

template <class T>
void combineOptional(std::size_t& seed, const std::optional<T>& value) {
    combine(seed, value.has_value());
    if (value) combine(seed, std::hash<T>{}(*value));
}
} // namespace

std::size_t std::hash<quenlot::ContextInfo>::operator()(const quenlot::ContextInfo& c) const noexcept {
    std::size_t seed = 0;
    combine(seed, std::hash<quenlot::ContextKey>{}(c.key));
    combine(seed, std::hash<std::string>{}(c.bundleID));
    combine(seed, std::hash<std::string>{}(c.appName));
    combine(seed, std::hash<std::string>{}(c.title));
    combineOptional(seed, c.windowTitle);
    combineOptional(seed, c.documentURL);
    combineOptional(seed, c.tabURL);
    combine(seed, std::hash<std::int32_t>{}(c.pid));
    combineOptional(seed, c.project);
    return seed;
}
