#pragma once

// The vocabulary in which the system speaks about what the user is doing: one observation of
// the frontmost window (ActivityEvent), the context derived from it (ContextInfo) and its keys.
#include "ContextCore/Date.h"
#include "ContextCore/JsonFwd.h"
#include "ContextCore/Url.h"
#include "ContextCore/Uuid.h"

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace quenlot {

// A context's identity: bundle identifier, "|", then its discriminator.
class ContextKey {
public:
    ContextKey() = default;
    explicit ContextKey(std::string rawValue) : rawValue_(std::move(rawValue)) {}

    const std::string& rawValue() const { return rawValue_; }
    // The bundle identifier in front of the first "|"; the whole text without one.
    std::string bundleID() const;

    friend bool operator==(const ContextKey&, const ContextKey&) = default;
    friend auto operator<=>(const ContextKey&, const ContextKey&) = default;

private:
    std::string rawValue_;
};

struct ActivityEvent {
    Uuid id;
    Date timestamp;
    std::string bundleID;
    std::string appName;
    std::int32_t pid = 0;
    std::optional<std::string> windowTitle;
    std::optional<Url> documentURL;
    std::optional<Url> tabURL;
    std::optional<std::string> project;

    ContextKey contextKey() const;
    std::string displayTitle() const;
    // Whether `other` observes the same window state (the activity monitor drops such repeats).
    bool isSameActivity(const ActivityEvent& other) const;

    friend bool operator==(const ActivityEvent&, const ActivityEvent&) = default;
};

struct ContextInfo {
    ContextKey key;
    std::string bundleID;
    std::string appName;
    std::string title;
    std::optional<std::string> windowTitle;
    std::optional<Url> documentURL;
    std::optional<Url> tabURL;
    std::int32_t pid = 0;
    std::optional<std::string> project;

    ContextInfo() = default;
    explicit ContextInfo(const ActivityEvent& event);

    // "project:<name>", else "site:<host>", else the context key: the unit of a task.
    std::string taskKey() const;
    // "site:<host>", else the bundle identifier: what the user can declare not a task.
    std::string siteOrAppKey() const;
    // The bundle identifier for an app, the context key for a web page.
    std::string relatedKey() const;

    friend bool operator==(const ContextInfo&, const ContextInfo&) = default;

private:
    ContextInfo(const ActivityEvent& event, const std::optional<std::string>& normalizedTitle);
};

// The source of the current time that the engine and the services are given.
class WallClock {
public:
    virtual ~WallClock() = default;
    virtual Date now() const = 0;
};

class SystemClock final : public WallClock {
public:
    Date now() const override;
};

// A clock that stands still until it is moved: tests, replays and demonstrations.
class ManualClock final : public WallClock {
public:
    explicit ManualClock(Date start = Date()) : now_(start) {}
    Date now() const override { return now_; }
    void set(Date d) { now_ = d; }
    void advance(Duration d) { now_ += d; }

private:
    Date now_;
};

void to_json(Json& j, const ContextKey& k);
void from_json(const Json& j, ContextKey& k);
void to_json(Json& j, const ActivityEvent& e);
void from_json(const Json& j, ActivityEvent& e);
void to_json(Json& j, const ContextInfo& c);
void from_json(const Json& j, ContextInfo& c);

} // namespace quenlot

template <>
struct std::hash<quenlot::ContextKey> {
    std::size_t operator()(const quenlot::ContextKey& k) const noexcept { return std::hash<std::string>{}(k.rawValue()); }
};

template <>
struct std::hash<quenlot::ContextInfo> {
    std::size_t operator()(const quenlot::ContextInfo& c) const noexcept;
};
