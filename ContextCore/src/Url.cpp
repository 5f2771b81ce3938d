#include "ContextCore/Url.h"

#include "ContextCore/Text.h"

#include <algorithm>
#include <vector>

namespace quenlot {

namespace {

bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return text::hexDigitValue(c) >= 0; }
bool isUnreserved(char c) { return isAlpha(c) || isDigit(c) || c == '-' || c == '.' || c == '_' || c == '~'; }
bool isSubDelim(char c) { return std::string_view("!$&'()*+,;=").find(c) != std::string_view::npos; }
bool isGenDelim(char c) { return std::string_view(":/?#[]@").find(c) != std::string_view::npos; }

// Every character allowed somewhere in a URI reference, escapes checked.
bool hasOnlyUriCharacters(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (c == '%') {
            if (i + 2 >= s.size() || !isHex(s[i + 1]) || !isHex(s[i + 2])) return false;
            i += 2;
        } else if (!isUnreserved(c) && !isSubDelim(c) && !isGenDelim(c)) {
            return false;
        }
    }
    return true;
}

bool isRegName(std::string_view s) {
    return std::all_of(s.begin(), s.end(), [](char c) { return isUnreserved(c) || isSubDelim(c) || c == '%'; });
}

bool isIpLiteral(std::string_view s) {
    if (s.size() < 2 || s.front() != '[' || s.back() != ']') return false;
    auto inner = s.substr(1, s.size() - 2);
    return !inner.empty() && std::all_of(inner.begin(), inner.end(), [](char c) {
        return isHex(c) || c == ':' || c == '.' || isUnreserved(c) || isSubDelim(c);
    });
}

std::optional<UrlComponents> parseComponents(std::string_view s) {
    if (!hasOnlyUriCharacters(s)) return std::nullopt;
    UrlComponents c;

    if (auto hash = s.find('#'); hash != std::string_view::npos) {
        auto fragment = s.substr(hash + 1);
        if (fragment.find_first_of("#[]") != std::string_view::npos) return std::nullopt;
        c.fragment = std::string(fragment);
        s = s.substr(0, hash);
    }
    if (auto question = s.find('?'); question != std::string_view::npos) {
        auto query = s.substr(question + 1);
        if (query.find_first_of("[]") != std::string_view::npos) return std::nullopt;
        c.query = std::string(query);
        s = s.substr(0, question);
    }

    // A scheme is letters, digits, "+", "-" and "." after a first letter, then ":".
    if (auto colon = s.find(':'); colon != std::string_view::npos && colon > 0 && isAlpha(s[0])) {
        auto candidate = s.substr(0, colon);
        bool valid = std::all_of(candidate.begin(), candidate.end(),
                                 [](char ch) { return isAlpha(ch) || isDigit(ch) || ch == '+' || ch == '-' || ch == '.'; });
        if (valid && candidate.find('/') == std::string_view::npos) {
            c.scheme = std::string(candidate);
            s = s.substr(colon + 1);
        }
    }

    if (s.starts_with("//")) {
        s = s.substr(2);
        auto authorityEnd = s.find('/');
        auto authority = s.substr(0, authorityEnd);
        s = authorityEnd == std::string_view::npos ? std::string_view{} : s.substr(authorityEnd);

        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            auto userInfo = authority.substr(0, at);
            if (userInfo.find_first_of("[]@") != std::string_view::npos) return std::nullopt;
            c.userInfo = std::string(userInfo);
            authority = authority.substr(at + 1);
        }
        std::string_view host = authority;
        if (authority.starts_with('[')) {
            auto close = authority.find(']');
            if (close == std::string_view::npos) return std::nullopt;
            host = authority.substr(0, close + 1);
            auto rest = authority.substr(close + 1);
            if (!rest.empty()) {
                if (rest[0] != ':') return std::nullopt;
                c.port = std::string(rest.substr(1));
            }
            if (!isIpLiteral(host)) return std::nullopt;
        } else {
            if (auto colon = authority.rfind(':'); colon != std::string_view::npos) {
                host = authority.substr(0, colon);
                c.port = std::string(authority.substr(colon + 1));
            }
            if (!isRegName(host)) return std::nullopt;
        }
        if (c.port && !std::all_of(c.port->begin(), c.port->end(), isDigit)) return std::nullopt;
        c.host = std::string(host);
    } else if (!c.scheme) {
        // A relative reference must not have a colon in its first segment.
        auto firstSegment = s.substr(0, s.find('/'));
        if (firstSegment.find(':') != std::string_view::npos) return std::nullopt;
    }

    if (s.find_first_of("[]") != std::string_view::npos) return std::nullopt;
    c.path = std::string(s);
    return c;
}

// RFC 3986, 5.2.4.
std::string removeDotSegments(std::string_view path) {
    std::vector<std::string_view> out;
    bool absolute = path.starts_with('/');
    bool trailingSlash = false;
    std::size_t i = absolute ? 1 : 0;
    while (i <= path.size()) {
        auto next = path.find('/', i);
        auto segment = path.substr(i, next == std::string_view::npos ? std::string_view::npos : next - i);
        bool last = next == std::string_view::npos;
        if (segment == ".") {
            trailingSlash = last;
        } else if (segment == "..") {
            if (!out.empty()) out.pop_back();
            trailingSlash = last;
        } else {
            out.push_back(segment);
            trailingSlash = false;
        }
        if (last) break;
        i = next + 1;
    }
    std::string result = absolute ? "/" : "";
    for (std::size_t k = 0; k < out.size(); ++k) {
        if (k > 0) result += '/';
        result += out[k];
    }
    if (trailingSlash && !result.empty() && result.back() != '/') result += '/';
    return result;
}

} // namespace

std::string UrlComponents::string() const {
    std::string out;
    if (scheme) out += *scheme + ":";
    if (host) {
        out += "//";
        if (userInfo) out += *userInfo + "@";
        out += *host;
        if (port) out += ":" + *port;
    }
    out += path;
    if (query) out += "?" + *query;
    if (fragment) out += "#" + *fragment;
    return out;
}

std::optional<Url> Url::parse(std::string_view text) {
    auto components = parseComponents(text);
    if (!components) return std::nullopt;
    return Url(std::string(text), std::move(*components));
}

Url Url::fileUrl(std::string_view absolutePath) {
    static constexpr std::string_view digits = "0123456789ABCDEF";
    std::string encoded;
    for (unsigned char ch : absolutePath) {
        char c = static_cast<char>(ch);
        if (isUnreserved(c) || c == '/' || (isSubDelim(c) && c != ';') || c == ':' || c == '@') {
            encoded.push_back(c);
        } else {
            encoded.push_back('%');
            encoded.push_back(digits[ch >> 4]);
            encoded.push_back(digits[ch & 0x0F]);
        }
    }
    UrlComponents c;
    c.scheme = "file";
    c.host = "";
    c.path = encoded.starts_with('/') ? encoded : "/" + encoded;
    auto text = c.string();
    return Url(std::move(text), std::move(c));
}

std::optional<std::string> Url::host() const {
    if (!components_.host || components_.host->empty()) return std::nullopt;
    return components_.host;
}

bool Url::isFileUrl() const {
    return components_.scheme && text::lowercased(*components_.scheme) == "file";
}

Url Url::standardizedFileUrl() const {
    if (!isFileUrl()) return *this;
    UrlComponents c = components_;
    // Redundant separators name the same file too; collapse them before ".." is resolved, as the
    // file system would.
    c.path.erase(std::unique(c.path.begin(), c.path.end(), [](char a, char b) { return a == '/' && b == '/'; }),
                 c.path.end());
    c.path = removeDotSegments(c.path);
    if (c == components_) return *this;
    auto text = c.string();
    return Url(std::move(text), std::move(c));
}

std::string Url::lastPathComponent() const {
    std::string_view p = components_.path;
    if (p.empty()) return {};
    while (p.size() > 1 && p.ends_with('/')) p.remove_suffix(1);
    if (p == "/") return "/";
    auto slash = p.rfind('/');
    auto last = slash == std::string_view::npos ? p : p.substr(slash + 1);
    return text::percentDecoded(last);
}

std::string Url::filePath() const { return text::percentDecoded(components_.path); }

Url Url::withoutUserInfo() const {
    if (!components_.userInfo) return *this;
    UrlComponents c = components_;
    c.userInfo.reset();
    std::string text = c.string();
    return Url(std::move(text), std::move(c));
}

std::optional<std::string> normalizedTabURL(const Url& url) {
    UrlComponents c = url.components();
    c.userInfo.reset();
    c.query.reset();
    c.fragment.reset();
    if (c.host) c.host = text::lowercased(*c.host);
    return c.string();
}

} // namespace quenlot
