#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace quenlot {

// The components of a URI reference (RFC 3986), each kept exactly as written:
// nothing is decoded, re-encoded or case-folded on the way in.
struct UrlComponents {
    std::optional<std::string> scheme;
    std::optional<std::string> userInfo;
    std::optional<std::string> host;  // percent-encoded form; present whenever there is an authority
    std::optional<std::string> port;
    std::string path;
    std::optional<std::string> query;
    std::optional<std::string> fragment;

    // Rebuilds the reference from its components.
    std::string string() const;

    friend bool operator==(const UrlComponents&, const UrlComponents&) = default;
};

// A URL as the rest of the system sees it: parsed once, compared and stored by its text.
class Url {
public:
    // Refuses (no value) text that is not a URI reference: characters outside RFC 3986,
    // a broken percent escape, a non-numeric port or a malformed authority.
    static std::optional<Url> parse(std::string_view text);
    // A file URL for an absolute local path, percent-encoding what needs it.
    static Url fileUrl(std::string_view absolutePath);

    const std::string& absoluteString() const { return text_; }
    const UrlComponents& components() const { return components_; }
    const std::string& path() const { return components_.path; }
    // The host as written (percent-encoded form); none when absent or empty.
    std::optional<std::string> host() const;
    bool isFileUrl() const;

    // For a file URL, the same URL with redundant separators and "." and ".." segments removed
    // from its path; any other URL unchanged.
    Url standardizedFileUrl() const;
    // The same URL without its user information (a user name and a password before the
    // host): what is stored or logged never carries credentials.
    Url withoutUserInfo() const;
    // The last path segment, percent-decoded; "/" for the root, empty without a path.
    std::string lastPathComponent() const;
    // The path percent-decoded, for handing to the file system.
    std::string filePath() const;

    friend bool operator==(const Url& a, const Url& b) { return a.text_ == b.text_; }
    friend auto operator<=>(const Url& a, const Url& b) { return a.text_ <=> b.text_; }

private:
    Url(std::string text, UrlComponents components)
        : text_(std::move(text)), components_(std::move(components)) {}

    std::string text_;
    UrlComponents components_;
};

// The tab URL without user information, query and fragment and with a lower-case host: the
// discriminator of a browser tab's context key, which is stored and so must not carry
// credentials. None when the URL cannot be rebuilt.
std::optional<std::string> normalizedTabURL(const Url& url);

} // namespace quenlot

template <>
struct std::hash<quenlot::Url> {
    std::size_t operator()(const quenlot::Url& u) const noexcept { return std::hash<std::string>{}(u.absoluteString()); }
};
