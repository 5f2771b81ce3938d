#include "ContextCore/WorkingSet.h"

#include "ContextCore/Json.h"
#include "ContextCore/Relation.h"

#include <algorithm>
#include <limits>

namespace quenlot {

std::string WorkingSet::memberKey(const ContextInfo& context) {
    if (context.tabURL)
        if (auto host = normalizedHost(*context.tabURL)) return "site:" + *host;
    return context.bundleID;
}

bool WorkingSet::isLinked(const ContextInfo& context, std::string_view taskKey) const {
    auto task = links.find(taskKey);
    if (task == links.end()) return false;
    auto member = task->second.find(memberKey(context));
    return member != task->second.end() && member->second > 1;
}

void WorkingSet::observe(const ContextInfo& context, std::string_view taskKey) {
    std::string member = memberKey(context);
    if (unlinked) {
        auto refused = unlinked->find(taskKey);
        if (refused != unlinked->end() && refused->second.contains(member)) return;
    }
    auto& count = links[std::string(taskKey)][member];
    // A stored count can be anything; saturate rather than overflow into an unlinked member.
    if (count < std::numeric_limits<std::int64_t>::max()) ++count;
}

void WorkingSet::link(const ContextInfo& context, std::string_view taskKey) {
    std::string member = memberKey(context);
    if (unlinked) {
        // The refusal set stays, even empty: the user's history with this task is kept.
        auto refused = unlinked->find(taskKey);
        if (refused != unlinked->end()) refused->second.erase(member);
    }
    auto& count = links[std::string(taskKey)][member];
    count = std::max<std::int64_t>(count, 2);
}

void WorkingSet::unlink(std::string_view memberKey, std::string_view taskKey) {
    if (auto task = links.find(taskKey); task != links.end()) {
        if (auto member = task->second.find(memberKey); member != task->second.end()) task->second.erase(member);
        if (task->second.empty()) links.erase(task);
    }
    if (!unlinked) unlinked.emplace();
    (*unlinked)[std::string(taskKey)].emplace(memberKey);
}

void WorkingSet::reset() {
    links.clear();
    unlinked.reset();
}

std::vector<WorkingSet::LinkedTask> WorkingSet::linkedMembers() const {
    // std::string compares as unsigned bytes, which for UTF-8 is code-point order, and both
    // maps iterate in that order already.
    std::vector<LinkedTask> result;
    for (const auto& [task, members] : links) {
        LinkedTask entry{.task = task, .related = {}};
        for (const auto& [member, count] : members)
            if (count > 1) entry.related.push_back(member);
        if (!entry.related.empty()) result.push_back(std::move(entry));
    }
    return result;
}

WorkingSet WorkingSet::fromStored(const Json& stored) { return decode<WorkingSet>(stored).valueOr(WorkingSet{}); }

WorkingSet WorkingSet::fromStoredText(std::string_view storedText) {
    return decodeText<WorkingSet>(storedText).valueOr(WorkingSet{});
}

void to_json(Json& j, const WorkingSet& w) {
    Json links = Json::object();
    for (const auto& [task, members] : w.links) {
        Json counts = Json::object();
        for (const auto& [member, count] : members) counts[member] = count;
        links[task] = std::move(counts);
    }
    j = Json::object();
    j["links"] = std::move(links);
    if (w.unlinked) {
        Json unlinked = Json::object();
        for (const auto& [task, members] : *w.unlinked) {
            Json array = Json::array();
            for (const auto& member : members) array.push_back(member);
            unlinked[task] = std::move(array);
        }
        j["unlinked"] = std::move(unlinked);
    }
}

void from_json(const Json& j, WorkingSet& w) {
    w.links = json::required<decltype(w.links)>(j, "links");
    w.unlinked.reset();
    // Repeated strings in a stored array collapse into the set.
    if (auto unlinked = json::optional<std::map<std::string, std::vector<std::string>>>(j, "unlinked")) {
        w.unlinked.emplace();
        for (auto& [task, members] : *unlinked)
            (*w.unlinked)[task] = WorkingSet::Members(members.begin(), members.end());
    }
}

} // namespace quenlot
