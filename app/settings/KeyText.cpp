#include "settings/KeyText.h"

#include "sensing/AppName.h"
#include "sensing/UriText.h"

#include "ContextCore/Activity.h"
#include "ContextCore/Text.h"
#include "ContextCore/Url.h"

namespace quenlot {

namespace {

// What follows the last "/" of a path-like text, trailing slashes aside.
std::string lastSegment(std::string_view text) {
    while (text.size() > 1 && text.ends_with('/')) text.remove_suffix(1);
    if (text == "/") return "/";
    const auto slash = text.rfind('/');
    return std::string(slash == std::string_view::npos ? text : text.substr(slash + 1));
}

// A document or page address gives its last path component; anything else is a title, read as
// a relative path. A title such as "Re: notes" is no address even though "Re:" could be a scheme.
std::string lastComponent(const std::string& rest) {
    const auto url = Url::parse(uriText(rest));
    if (url && url->components().scheme && (url->components().host || url->isFileUrl())) {
        return url->lastPathComponent();
    }
    return text::percentDecoded(lastSegment(rest));
}

} // namespace

std::string keyDisplayText(std::string_view key, const std::string& bundleID, const platform::Workspace& workspace) {
    const std::string name = appNameForBundleID(workspace, bundleID);
    std::string rest;
    if (const auto bar = key.find('|'); bar != std::string_view::npos) {
        // Split once, empty pieces dropped: a key that starts with "|" has no rest.
        const auto before = key.substr(0, bar);
        const auto after = key.substr(bar + 1);
        if (!before.empty() && !after.empty()) rest = std::string(after);
    }
    if (!rest.empty()) rest = lastComponent(rest);
    if (rest.empty()) return name;
    return name + " · " + text::percentDecoded(rest);
}

KeyLabelParts keyLabelParts(std::string_view key, const platform::Workspace& workspace) {
    constexpr std::string_view project = "project:";
    constexpr std::string_view site = "site:";
    if (key.starts_with(project)) return {KeyLabelParts::Kind::project, std::string(key.substr(project.size())), {}};
    if (key.starts_with(site)) return {KeyLabelParts::Kind::site, std::string(key.substr(site.size())), {}};
    const std::string bundleID = ContextKey(std::string(key)).bundleID();
    return {KeyLabelParts::Kind::app, keyDisplayText(key, bundleID, workspace), bundleID};
}

} // namespace quenlot
