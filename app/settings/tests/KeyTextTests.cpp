#include "settings/KeyText.h"

#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

using namespace quenlot;
using Kind = KeyLabelParts::Kind;

TEST(KeyText, LabelsEveryKindOfKey) {
    platform::fake::FakeWorkspace workspace;
    workspace.install("org.gnome.TextEditor", "Text Editor");
    workspace.install("org.mozilla.firefox", "Firefox");
    workspace.install("org.example.Legacy", "Legacy.app");

    struct Case {
        std::string key;
        KeyLabelParts expected;
    };
    const std::vector<Case> cases{
        {"project:acme-site", {Kind::project, "acme-site", ""}},
        {"site:news.example.org", {Kind::site, "news.example.org", ""}},
        // A bare identifier: the name alone; an unknown one shows itself.
        {"org.gnome.TextEditor", {Kind::app, "Text Editor", "org.gnome.TextEditor"}},
        {"org.example.Gone", {Kind::app, "org.example.Gone", "org.example.Gone"}},
        {"org.example.Legacy", {Kind::app, "Legacy", "org.example.Legacy"}},
        // A document: its file name, decoded.
        {"org.gnome.TextEditor|file:///home/ana/my%20notes.txt", {Kind::app, "Text Editor · my notes.txt", "org.gnome.TextEditor"}},
        // A page: its last path segment.
        {"org.mozilla.firefox|https://example.org/docs/intro%C3%A9", {Kind::app, "Firefox · introé", "org.mozilla.firefox"}},
        // A title: what follows its last "/"; a colon does not make it an address.
        {"org.gnome.TextEditor|Budget 2026 / Q3 plan", {Kind::app, "Text Editor ·  Q3 plan", "org.gnome.TextEditor"}},
        {"org.gnome.TextEditor|Re: launch notes", {Kind::app, "Text Editor · Re: launch notes", "org.gnome.TextEditor"}},
        {"org.gnome.TextEditor|100% done", {Kind::app, "Text Editor · 100% done", "org.gnome.TextEditor"}},
        // Nothing after the bar, or nothing before it.
        {"org.gnome.TextEditor|", {Kind::app, "Text Editor", "org.gnome.TextEditor"}},
        {"|loose", {Kind::app, "", ""}},
    };
    for (const auto& c : cases) EXPECT_EQ(keyLabelParts(c.key, workspace), c.expected) << c.key;
}
