#pragma once

// How a context stands to the current task, and the fixed rules that need no anchor.
#include "ContextCore/Activity.h"

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>

namespace quenlot {

enum class Relation { task, neutral, distraction, other };

std::string_view name(Relation r);

// A set of normalised host names (see normalizedHost).
using HostSet = std::unordered_set<std::string>;

// The URL's host, lower-cased, without one leading "www.", then "m.", then "mobile.".
std::optional<std::string> normalizedHost(const Url& url);
// The host equals a member or is a subdomain of one.
bool hostMatches(const HostSet& hosts, std::string_view host);
// A site typed by the user ("YouTube.com/feed", "https://news.site") as a normalised host.
std::optional<std::string> hostFromUserEntry(std::string_view entry);

namespace DistractionRule {
const HostSet& hosts();
const HostSet& exceptions();
// The context's tab is on a built-in or a user distraction host.
bool isDistraction(const ContextInfo& context, const HostSet& userHosts);
} // namespace DistractionRule

namespace NeutralRule {
const HostSet& hosts();
const HostSet& searchHosts();
const HostSet& documentExceptions();
const std::unordered_set<std::string>& bundleIDs();
bool isSearchEngine(std::string_view normalizedHost);
// Communication, reference and utility contexts: neither task nor drift.
bool isNeutral(const ContextInfo& context);
} // namespace NeutralRule

} // namespace quenlot
