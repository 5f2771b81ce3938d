#include "AddressPolicy.h"

#include "ContextCore/Url.h"
#include "platform/linux/DesktopLauncher.h"

#include <algorithm>
#include <sys/stat.h>

namespace platform::launching {

namespace {

std::string lowerCase(std::string_view text) {
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return result;
}

bool hasHost(const quenlot::Url& url) { return url.host().has_value(); }

// "file://" and the path with every byte escaped but the unreserved ones and the separators:
// exact for any file name, UTF-8 or not.
std::string fileUri(std::string_view path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (unsigned char c : path) {
        const bool alphanumeric = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (alphanumeric || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 0xF];
        }
    }
    return uri;
}

// A web page with somewhere to go; passed on exactly as written.
std::optional<Verdict> checkWeb(const quenlot::Url& url, const std::string& scheme) {
    if (scheme != "http" && scheme != "https") return std::nullopt;
    if (!hasHost(url)) return Refused{LaunchLogText::missingHost};
    return Allowed{url.absoluteString()};
}

// A file URL of this machine naming an existing entry of the kind `isKind` accepts (stat's
// mode), given back rebuilt from the checked path.
template <class IsKind>
Verdict checkLocal(const quenlot::Url& url, IsKind isKind, StaticText notThatKind) {
    // A file of this machine only: "file://server/share" names someone else's.
    if (const auto& host = url.components().host; host && !host->empty() && lowerCase(*host) != "localhost") {
        return Refused{LaunchLogText::notALocalFile};
    }
    const auto path = url.filePath();
    // An escaped NUL would cut the path short of what was checked.
    if (!path.starts_with('/') || path.find('\0') != std::string::npos) return Refused{notThatKind};
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !isKind(info.st_mode)) return Refused{notThatKind};
    // Rebuilt from the checked path, so the query, fragment or odd escapes of the original
    // cannot make the application see another file.
    return Allowed{fileUri(path)};
}

} // namespace

Verdict checkDocument(std::string_view address) {
    const auto url = quenlot::Url::parse(address);
    if (!url || !url->components().scheme) return Refused{LaunchLogText::unreadableAddress};
    const auto scheme = lowerCase(*url->components().scheme);
    if (auto web = checkWeb(*url, scheme)) return *web;
    if (scheme != "file") return Refused{LaunchLogText::schemeNotAllowed};
    return checkLocal(*url, [](mode_t mode) { return S_ISREG(mode); }, LaunchLogText::notARegularFile);
}

bool isFileAddress(std::string_view address) {
    const auto url = quenlot::Url::parse(address);
    return url && url->components().scheme && lowerCase(*url->components().scheme) == "file";
}

Verdict checkFolder(std::string_view address) {
    const auto url = quenlot::Url::parse(address);
    if (!url || !url->components().scheme) return Refused{LaunchLogText::unreadableAddress};
    if (lowerCase(*url->components().scheme) != "file") return Refused{LaunchLogText::schemeNotAllowed};
    return checkLocal(*url, [](mode_t mode) { return S_ISDIR(mode); }, LaunchLogText::notAFolder);
}

Verdict checkPage(std::string_view address, const std::set<std::string>& settingsPages) {
    if (settingsPages.contains(std::string(address))) return Allowed{std::string(address)};
    const auto url = quenlot::Url::parse(address);
    if (!url || !url->components().scheme) return Refused{LaunchLogText::unreadableAddress};
    const auto scheme = lowerCase(*url->components().scheme);
    if (auto web = checkWeb(*url, scheme)) return *web;
    if (scheme == "mailto") {
        if (url->path().empty()) return Refused{LaunchLogText::unreadableAddress};
        return Allowed{url->absoluteString()};
    }
    return Refused{LaunchLogText::schemeNotAllowed};
}

} // namespace platform::launching
