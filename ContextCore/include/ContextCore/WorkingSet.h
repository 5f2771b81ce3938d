#pragma once

// The learned memory of which applications and sites (members) belong to which task.
#include "ContextCore/Activity.h"
#include "ContextCore/JsonFwd.h"

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// A member counts as part of a task once seen on two round trips, or as soon as the user
// links it; a member the user removed is remembered and no longer counted for that task.
struct WorkingSet {
    // The user-defaults key the application keeps it under.
    static constexpr std::string_view defaultsKey = "workingSet";

    using MemberCounts = std::map<std::string, std::int64_t, std::less<>>;
    using Members = std::set<std::string, std::less<>>;

    // A task key and its linked member keys, as the settings window lists them.
    struct LinkedTask {
        std::string task;
        std::vector<std::string> related;
        friend bool operator==(const LinkedTask&, const LinkedTask&) = default;
    };

    // Task key to member key to sightings; 2 or more means linked.
    std::map<std::string, MemberCounts, std::less<>> links;
    // Task key to the members the user removed from it. None until the first unlink, and an
    // absent map is not an empty one (equality and JSON tell them apart).
    std::optional<std::map<std::string, Members, std::less<>>> unlinked;

    // "site:" and the normalised host of the tab, else the bundle identifier.
    static std::string memberKey(const ContextInfo& context);

    bool isLinked(const ContextInfo& context, std::string_view taskKey) const;
    // Counts one sighting on a round trip, unless the user removed the member from the task.
    void observe(const ContextInfo& context, std::string_view taskKey);
    // Links at once and lifts an earlier refusal; never lowers a count.
    void link(const ContextInfo& context, std::string_view taskKey);
    // Removes the member and remembers the refusal, also for a member never linked.
    void unlink(std::string_view memberKey, std::string_view taskKey);
    void reset();
    // Tasks with at least one linked member, tasks and members in code-point order.
    std::vector<LinkedTask> linkedMembers() const;

    // The stored value, or the empty working set when there is none (null) or it does not decode.
    static WorkingSet fromStored(const Json& stored);
    static WorkingSet fromStoredText(std::string_view storedText);

    friend bool operator==(const WorkingSet&, const WorkingSet&) = default;
};

void to_json(Json& j, const WorkingSet& w);
void from_json(const Json& j, WorkingSet& w);

} // namespace quenlot
