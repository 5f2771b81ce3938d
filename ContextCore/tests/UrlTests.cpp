#include "ContextCore/Url.h"

#include <gtest/gtest.h>

using namespace quenlot;

TEST(Url, RefusesTextThatIsNotAUriReference) {
    for (const char* text : {"http://exa mple.com/", "https://a.com/%zz", "https://a.com/%4", "http://host:port/",
                             "http://[::1/", "https://a.com/\xC3\xA9", "a:b/c:d\"", "http://a.com/#x#y", "1http:x:y"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Url::parse(text).has_value());
    }
}

TEST(Url, KeepsComponentsAsWritten) {
    auto url = Url::parse("HTTPS://User@WWW.Example.COM:8080/A/%7Eb?Q=1#Frag");
    ASSERT_TRUE(url);
    const auto& c = url->components();
    EXPECT_EQ(c.scheme, "HTTPS");
    EXPECT_EQ(c.userInfo, "User");
    EXPECT_EQ(c.host, "WWW.Example.COM");
    EXPECT_EQ(c.port, "8080");
    EXPECT_EQ(c.path, "/A/%7Eb");
    EXPECT_EQ(c.query, "Q=1");
    EXPECT_EQ(c.fragment, "Frag");
    EXPECT_EQ(c.string(), url->absoluteString());
}

TEST(Url, HostIsAbsentWhenEmptyOrMissing) {
    EXPECT_FALSE(Url::parse("file:///tmp/a.txt")->host());
    EXPECT_FALSE(Url::parse("about:blank")->host());
    EXPECT_EQ(Url::parse("http://[::1]:3000/")->host(), "[::1]");
    EXPECT_EQ(Url::parse("example.com/path")->host(), std::nullopt);  // a relative reference
}

TEST(Url, NormalizedTabUrlDropsQueryAndFragmentAndLowersOnlyTheHost) {
    struct Case {
        const char* a;
        const char* b;
        bool same;
    };
    for (const auto& [a, b, same] : std::initializer_list<Case>{
             {"https://Site.COM/Page?x=1#top", "https://site.com/Page", true},
             {"https://site.com/Page", "https://site.com/page", false},
             {"https://site.com/p?", "https://site.com/p#", true},
             {"https://user:secret@site.com/p", "https://site.com/p", true},
         }) {
        SCOPED_TRACE(std::string(a) + " vs " + b);
        EXPECT_EQ(normalizedTabURL(*Url::parse(a)) == normalizedTabURL(*Url::parse(b)), same);
    }
    EXPECT_EQ(normalizedTabURL(*Url::parse("HTTPS://Www.Site.com:8443/Path?q#f")), "HTTPS://www.site.com:8443/Path");
}

TEST(Url, WithoutUserInfoDropsOnlyTheCredentials) {
    struct Case {
        const char* in;
        const char* out;
    };
    for (const auto& [in, out] : std::initializer_list<Case>{
             {"https://user:secret@Host.example:8443/a/b?q=1#f", "https://Host.example:8443/a/b?q=1#f"},
             {"ftp://anonymous@files.example/pub/", "ftp://files.example/pub/"},
             {"https://:@host.example/", "https://host.example/"},
             {"https://host.example/user@home", "https://host.example/user@home"},  // an @ in the path stays
             {"mailto:ana@example.org", "mailto:ana@example.org"},                  // no authority
             {"file:///tmp/a.txt", "file:///tmp/a.txt"},
         }) {
        const auto stripped = Url::parse(in)->withoutUserInfo();
        EXPECT_EQ(stripped.absoluteString(), out) << in;
        EXPECT_EQ(Url::parse(out)->components(), stripped.components()) << in;
    }
}

TEST(Url, StandardizesOnlyFileUrls) {
    EXPECT_EQ(Url::parse("file:///a/./b/../c.txt")->standardizedFileUrl().absoluteString(), "file:///a/c.txt");
    EXPECT_EQ(Url::parse("file:///a/b/..")->standardizedFileUrl().absoluteString(), "file:///a/");
    EXPECT_EQ(Url::parse("https://a.com/x/../y")->standardizedFileUrl().absoluteString(), "https://a.com/x/../y");
}

TEST(Url, LastPathComponent) {
    struct Case {
        const char* url;
        const char* last;
    };
    for (const auto& [url, last] : std::initializer_list<Case>{
             {"file:///Users/me/My%20Notes.md", "My Notes.md"},
             {"file:///a/b/", "b"},
             {"https://a.com/", "/"},
             {"https://a.com", ""},
             {"file:///a/%FF.txt", "%FF.txt"},  // not UTF-8 once decoded: kept as written
         }) {
        SCOPED_TRACE(url);
        EXPECT_EQ(Url::parse(url)->lastPathComponent(), last);
    }
}

TEST(Url, FileUrlEncodesWhatNeedsIt) {
    auto url = Url::fileUrl("/home/me/Ma note #1.txt");
    EXPECT_EQ(url.absoluteString(), "file:///home/me/Ma%20note%20%231.txt");
    EXPECT_EQ(url.filePath(), "/home/me/Ma note #1.txt");
    EXPECT_TRUE(Url::parse(url.absoluteString()));
}
