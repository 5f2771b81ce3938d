#include "sensing/UriText.h"

#include "ContextCore/Url.h"

#include <gtest/gtest.h>

namespace quenlot {
namespace {

TEST(UriText, WhatAUriCannotHoldIsEncodedAndAUriIsLeftAsItIs) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://example.com/a/b?q=1#top", "https://example.com/a/b?q=1#top"},
        {"https://example.com/my page", "https://example.com/my%20page"},
        {"https://example.com/café?q=naïve", "https://example.com/caf%C3%A9?q=na%C3%AFve"},
        {"https://example.com/50%25 off", "https://example.com/50%25%20off"},
        {"https://example.com/100% sure", "https://example.com/100%25%20sure"},
        {"https://example.com/list?a[]=1#x#y", "https://example.com/list?a%5B%5D=1#x%23y"},
        {"http://[::1]:8080/[draft]", "http://[::1]:8080/%5Bdraft%5D"},
        {"  file:///home/ana/notes \"v2\".txt\n", "file:///home/ana/notes%20%22v2%22.txt"},
        {"about:blank", "about:blank"},
    };
    for (const auto& [in, expected] : cases) {
        const auto out = uriText(in);
        EXPECT_EQ(out, expected) << in;
        EXPECT_TRUE(Url::parse(out).has_value()) << out;
    }
}

} // namespace
} // namespace quenlot
