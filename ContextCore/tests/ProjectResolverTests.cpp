#include "ContextCore/ProjectResolver.h"

#include "ContextCore/Text.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace quenlot;

namespace {

struct Sample {
    const char* name;
    const char* bundleID;
    std::optional<std::string> windowTitle;
    const char* documentURL;
    const char* tabURL;
    std::optional<std::string> expected;
};

ContextInfo context(const Sample& s) {
    ContextInfo c;
    c.bundleID = s.bundleID;
    c.windowTitle = s.windowTitle;
    if (s.documentURL) c.documentURL = *Url::parse(s.documentURL);
    if (s.tabURL) c.tabURL = *Url::parse(s.tabURL);
    return c;
}

// Recognises checkouts under /home/me/src/<name>/ and a checkout named like an ignored folder.
std::optional<Url> checkouts(const Url& document) {
    for (std::string_view root : {"/home/me/src/quenlot/", "/home/me/src/Downloads/", "/home/me/src/Mon%20appli/"}) {
        if (document.path().starts_with(root)) return Url::parse("file://" + std::string(root));
    }
    return std::nullopt;
}

void expectAll(const std::vector<Sample>& samples) {
    for (const auto& s : samples) {
        SCOPED_TRACE(s.name);
        EXPECT_EQ(ProjectResolver::resolve(context(s), checkouts, {}), s.expected);
    }
}

} // namespace

TEST(ProjectResolver, DocumentFolder) {
    expectAll({
        {"checkout root, however deep", "code", {}, "file:///home/me/src/quenlot/app/model/x.cpp", nullptr, "quenlot"},
        {"root named like an ignored folder", "app", {}, "file:///home/me/src/Downloads/a.txt", nullptr, "Downloads"},
        {"root name decoded", "app", {}, "file:///home/me/src/Mon%20appli/a.txt", nullptr, "Mon appli"},
        {"enclosing folder without a root", "app", {}, "file:///home/me/Clients/Acme/devis.pdf", nullptr, "Acme"},
        {"folder name decoded", "app", {}, "file:///home/me/Cours%20d'%C3%A9t%C3%A9/notes.md", nullptr, "Cours d'été"},
        {"downloads", "app", {}, "file:///home/me/Downloads/a.pdf", nullptr, std::nullopt},
        {"XDG videos", "app", {}, "file:///home/me/Videos/a.mkv", nullptr, std::nullopt},
        {"mount root", "app", {}, "file:///mnt/a.txt", nullptr, std::nullopt},
        {"removable media root", "app", {}, "file:///media/a.txt", nullptr, std::nullopt},
        {"mac volumes", "app", {}, "file:///Volumes/a.txt", nullptr, std::nullopt},
        {"top of the file system", "app", {}, "file:///a.txt", nullptr, std::nullopt},
        {"folder names are case-sensitive", "app", {}, "file:///home/me/downloads/a.pdf", nullptr, "downloads"},
        {"a web document skips the folder step", "app", {}, "https://h.org/Acme/a.pdf", nullptr, std::nullopt},
        {"a web document still resolves through the tab", "app", {}, "https://h.org/Acme/a.pdf",
         "https://github.com/me/site", "site"},
        {"an ignored folder falls through to the tab", "app", {}, "file:///home/me/Desktop/a.txt",
         "https://gitlab.com/me/tool/-/issues", "tool"},
    });
}

TEST(ProjectResolver, TheUsersOwnFoldersNameNoProject) {
    // The home folder, and a French desktop's downloads and desktop folders.
    const ProjectResolver::UserFolderNames own{"me", "Téléchargements", "Bureau"};
    struct Case {
        const char* document;
        std::optional<std::string> withOwn;
        std::optional<std::string> withoutOwn;
    };
    const Case cases[] = {
        {"file:///home/me/notes.txt", std::nullopt, "me"},
        {"file:///home/me/T%C3%A9l%C3%A9chargements/devis.pdf", std::nullopt, "Téléchargements"},
        {"file:///home/me/Bureau/liste.txt", std::nullopt, "Bureau"},
        {"file:///home/me/bureau/liste.txt", "bureau", "bureau"},  // case-sensitive
        {"file:///home/me/Clients/Acme/devis.pdf", "Acme", "Acme"},
        {"file:///home/me/src/quenlot/a.cpp", "quenlot", "quenlot"},  // a root wins
        {"file:///home/me/src/Downloads/a.txt", "Downloads", "Downloads"},
    };
    for (const auto& c : cases) {
        ContextInfo context;
        context.bundleID = "app";
        context.documentURL = Url::parse(c.document);
        EXPECT_EQ(ProjectResolver::resolve(context, checkouts, own), c.withOwn) << c.document;
        EXPECT_EQ(ProjectResolver::resolve(context, checkouts, {}), c.withoutOwn) << c.document;
    }
}

TEST(ProjectResolver, CodeHostingPage) {
    expectAll({
        {"owner/repository", "firefox", {}, nullptr, "https://github.com/owner/repo", "repo"},
        {"deeper pages of the repository", "firefox", {}, nullptr, "https://github.com/owner/repo/pull/12?x=1", "repo"},
        {"www. and capitals", "firefox", {}, nullptr, "https://WWW.GitHub.COM/owner/repo", "repo"},
        {"doubled and trailing separators", "firefox", {}, nullptr, "https://bitbucket.org//owner//repo/", "repo"},
        {"owner only", "firefox", {}, nullptr, "https://github.com/owner", std::nullopt},
        {"site root", "firefox", {}, nullptr, "https://github.com/", std::nullopt},
        {"a subdomain is another host", "firefox", {}, nullptr, "https://gist.github.com/owner/abc", std::nullopt},
        {"another host", "firefox", {}, nullptr, "https://example.com/owner/repo", std::nullopt},
        {"no host", "firefox", {}, nullptr, "file:///owner/repo", std::nullopt},
    });
}

TEST(ProjectResolver, EditorTitles) {
    expectAll({
        {"file, workspace, editor", "com.microsoft.VSCode", "main.cpp — quenlot — Visual Studio Code", nullptr, nullptr,
         "quenlot"},
        {"insiders edition name", "code-insiders", "a.ts — web — Visual Studio Code - Insiders", nullptr, nullptr, "web"},
        {"linux id", "code", "main.cpp — quenlot — Visual Studio Code", nullptr, nullptr, "quenlot"},
        {"two parts without the editor", "com.todesktop.230313mzl4w4u92", "main.cpp — quenlot", nullptr, nullptr,
         "quenlot"},
        {"two parts, the second the editor", "cursor", "quenlot — Cursor", nullptr, nullptr, std::nullopt},
        {"single part", "windsurf", "Welcome", nullptr, nullptr, std::nullopt},
        {"empty workspace part", "com.exafunction.windsurf", "main.cpp —  — Windsurf", nullptr, nullptr, std::nullopt},
        {"parts are trimmed", "code", "main.cpp — \u00A0quenlot\t — Visual Studio Code", nullptr, nullptr, "quenlot"},
        {"hyphens are not the separator", "code", "main.cpp - quenlot - Visual Studio Code", nullptr, nullptr,
         std::nullopt},
        {"editor names are case-sensitive", "code", "a — b — cursor", nullptr, nullptr, "cursor"},
        {"the folder wins over the title", "code", "x.cpp — other — Visual Studio Code",
         "file:///home/me/src/quenlot/x.cpp", nullptr, "quenlot"},
    });
}

TEST(ProjectResolver, JetBrainsTitles) {
    expectAll({
        {"project, file", "com.jetbrains.intellij", "quenlot – Main.kt", nullptr, nullptr, "quenlot"},
        {"android studio", "com.google.android.studio", "app – build.gradle", nullptr, nullptr, "app"},
        {"linux id", "jetbrains-clion", "quenlot – main.cpp [quenlot]", nullptr, nullptr, "quenlot"},
        {"flatpak id", "com.jetbrains.PyCharm-Community", "tools – run.py", nullptr, nullptr, "tools"},
        {"hyphen instead of en dash", "com.jetbrains.intellij", "quenlot - Main.kt", nullptr, nullptr, std::nullopt},
        {"em dash instead of en dash", "jetbrains-idea", "quenlot — Main.kt", nullptr, nullptr, std::nullopt},
        {"empty first part", "jetbrains-idea", " – Main.kt", nullptr, nullptr, std::nullopt},
        {"single part", "jetbrains-idea", "Welcome to IntelliJ IDEA", nullptr, nullptr, std::nullopt},
    });
}

TEST(ProjectResolver, OtherApplicationsTitlesNameNothing) {
    expectAll({
        {"text editor", "org.gnome.TextEditor", "notes — quenlot", nullptr, nullptr, std::nullopt},
        {"kate", "org.kde.kate", "main.cpp — Kate", nullptr, nullptr, std::nullopt},
        {"browser", "firefox", "quenlot – Main.kt — Mozilla Firefox", nullptr, nullptr, std::nullopt},
        {"no title", "code", std::nullopt, nullptr, nullptr, std::nullopt},
    });
}

TEST(ProjectResolver, CodeHostsAreLowerCaseSinceHostsAreComparedLowerCased) {
    for (const auto& host : ProjectResolver::codeHosts()) EXPECT_EQ(host, text::lowercased(host));
}
