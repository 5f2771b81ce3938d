#include "ContextCore/Relation.h"

#include "ContextCore/Text.h"
#include "IcuRegex.h"
#include "IcuString.h"


#include <array>

namespace quenlot {

std::string_view name(Relation r) {
    switch (r) {
    case Relation::task: return "task";
    case Relation::neutral: return "neutral";
    case Relation::distraction: return "distraction";
    case Relation::other: return "other";
    }
    return "other";
}

std::optional<std::string> normalizedHost(const Url& url) {
    auto host = url.host();
    if (!host) return std::nullopt;
    std::string h = text::lowercased(*host);
    if (h.empty()) return std::nullopt;
    for (std::string_view prefix : {"www.", "m.", "mobile."})
        if (h.starts_with(prefix)) h.erase(0, prefix.size());
    return h;
}

bool hostMatches(const HostSet& hosts, std::string_view host) {
    if (hosts.contains(std::string(host))) return true;
    for (const auto& member : hosts) {
        if (host.size() > member.size() && host.ends_with(member) && host[host.size() - member.size() - 1] == '.')
            return true;
    }
    return false;
}

std::optional<std::string> hostFromUserEntry(std::string_view entry) {
    std::string text = text::lowercased(text::trimmed(entry));
    if (text.find("://") == std::string::npos) text = "https://" + text;
    auto url = Url::parse(text);
    if (!url) return std::nullopt;
    auto host = normalizedHost(*url);
    if (!host || host->find('.') == std::string::npos) return std::nullopt;
    return host;
}

namespace DistractionRule {

const HostSet& hosts() {
    static const HostSet table{
        // video sharing and streaming
        "youtube.com", "vimeo.com", "dailymotion.com", "netflix.com", "primevideo.com",
        // social networks, short video, microblogging
        "facebook.com", "instagram.com", "tiktok.com", "twitter.com", "x.com", "threads.net", "snapchat.com",
        "pinterest.com", "bsky.app",
        // link aggregators and discussion boards
        "reddit.com", "news.ycombinator.com",
        // image memes
        "9gag.com",
        // live streaming
        "twitch.tv", "kick.com",
    };
    return table;
}

const HostSet& exceptions() {
    static const HostSet table{"music.youtube.com"};
    return table;
}

bool isDistraction(const ContextInfo& context, const HostSet& userHosts) {
    if (!context.tabURL) return false;
    auto host = normalizedHost(*context.tabURL);
    if (!host) return false;
    if (exceptions().contains(*host)) return false;
    return hostMatches(hosts(), *host) || hostMatches(userHosts, *host);
}

} // namespace DistractionRule

namespace NeutralRule {

const HostSet& hosts() {
    static const HostSet table{
        // web mail and calendars
        "mail.google.com", "calendar.google.com", "outlook.live.com", "outlook.office.com", "mail.proton.me",
        // team chat, community chat, messengers
        "slack.com", "teams.microsoft.com", "discord.com", "web.whatsapp.com", "web.telegram.org", "messenger.com",
        "chat.google.com",
        // video meetings
        "zoom.us", "meet.google.com",
        // translation
        "translate.google.com", "deepl.com",
        // conversational assistants
        "chatgpt.com", "chat.openai.com", "claude.ai", "gemini.google.com", "perplexity.ai", "copilot.microsoft.com",
        // encyclopaedia
        "wikipedia.org",
        // developer documentation, language references, questions and answers, package registries
        "developer.mozilla.org", "stackoverflow.com", "stackexchange.com", "superuser.com", "serverfault.com",
        "cppreference.com", "docs.python.org", "doc.qt.io", "learn.microsoft.com", "devdocs.io", "readthedocs.io",
        "docs.rs", "crates.io", "npmjs.com", "pypi.org", "pkg.go.dev", "rubygems.org", "packagist.org", "nuget.org",
        "mvnrepository.com", "hex.pm", "cplusplus.com", "man7.org", "w3schools.com", "developer.apple.com",
        // the local machine
        "localhost", "127.0.0.1", "0.0.0.0",
        // preview deployments and tunnels
        "vercel.app", "netlify.app", "ngrok.io", "ngrok-free.app", "pages.dev",
    };
    return table;
}

const HostSet& searchHosts() {
    static const HostSet table{"bing.com",         "duckduckgo.com", "search.yahoo.com", "ecosia.org",
                               "search.brave.com", "startpage.com",  "kagi.com"};
    return table;
}

const HostSet& documentExceptions() {
    static const HostSet table{"docs.google.com"};
    return table;
}

const std::unordered_set<std::string>& bundleIDs() {
    static const std::unordered_set<std::string> table{
        // chat, messaging and mail
        "com.tinyspeck.slackmacgap", "com.apple.mail", "com.apple.MobileSMS", "com.microsoft.teams2",
        "com.microsoft.teams", "com.microsoft.Outlook", "com.hnc.Discord", "net.whatsapp.WhatsApp", "desktop.WhatsApp",
        "ru.keepcoder.Telegram", "org.whispersystems.signal-desktop", "com.readdle.smartemail-Mac",
        "com.superhuman.electron",
        // calls and meetings
        "us.zoom.xos", "com.apple.FaceTime", "com.facebook.archon.developerID",
        // mail web app, calendars and reminders
        "com.google.Chrome.app.mail", "com.apple.iCal", "com.apple.reminders", "com.flexibits.fantastical2.mac",
        "com.busymac.busycal3",
        // system utilities
        "com.apple.finder", "com.apple.systempreferences", "com.apple.ActivityMonitor", "com.apple.calculator",
        "com.apple.Passwords",
        // password managers
        "com.1password.1password", "com.bitwarden.desktop",
        // store and tools
        "com.apple.AppStore", "com.apple.Console", "com.apple.DiskUtility", "com.apple.Preview",
        "com.apple.archiveutility", "com.apple.iphonesimulator", "com.google.android.emulator",

        // The same kinds of application on a Linux desktop, by desktop-entry id.
        "slack", "com.slack.Slack", "teams-for-linux", "com.github.IsmaelMartinez.teams_for_linux",
        "thunderbird", "org.mozilla.Thunderbird", "org.gnome.Evolution", "org.gnome.Geary", "org.kde.kmail2",
        "discord", "com.discordapp.Discord", "org.telegram.desktop", "telegramdesktop", "signal-desktop",
        "org.signal.Signal", "zoom", "Zoom", "us.zoom.Zoom", "org.gnome.Calendar", "org.kde.korganizer",
        "org.gnome.Todo", "org.gnome.Nautilus", "org.kde.dolphin", "nemo", "thunar", "org.gnome.Settings",
        "gnome-control-center", "systemsettings", "org.kde.systemsettings", "org.gnome.SystemMonitor",
        "gnome-system-monitor", "org.kde.plasma-systemmonitor", "org.gnome.Calculator", "org.kde.kcalc",
        "org.gnome.seahorse.Application", "1password", "bitwarden", "org.gnome.Software", "org.kde.discover",
        "org.gnome.Logs", "org.gnome.DiskUtility", "org.gnome.Evince", "org.gnome.Papers", "org.kde.okular",
        "org.gnome.FileRoller", "org.kde.ark",
    };
    return table;
}

namespace {
// The search company's domain under any country or generic ending, matched as a whole.
const icu_bridge::FixedRegex& searchCompanyPattern() {
    static const icu_bridge::FixedRegex pattern(u"google(\\.[a-z]{2,3}){1,2}");
    return pattern;
}
} // namespace

bool isSearchEngine(std::string_view host) {
    if (searchHosts().contains(std::string(host))) return true;
    const icu::UnicodeString text = icu_bridge::toIcu(host);  // read by the match below
    icu::RegexMatcher* matcher = searchCompanyPattern().matcher(text);
    if (!matcher) return false;  // a pattern that cannot be evaluated is no match
    UErrorCode status = U_ZERO_ERROR;
    bool whole = matcher->matches(status);
    return U_SUCCESS(status) && whole;
}

bool isNeutral(const ContextInfo& context) {
    if (auto host = context.tabURL ? normalizedHost(*context.tabURL) : std::nullopt) {
        if (hostMatches(hosts(), *host) || isSearchEngine(*host) || host->ends_with(".local")) return true;
        for (std::string_view prefix : {"docs.", "developer.", "developers.", "doc."})
            if (host->starts_with(prefix)) return !documentExceptions().contains(*host);
        return false;
    }
    return bundleIDs().contains(context.bundleID);
}

} // namespace NeutralRule

} // namespace quenlot
