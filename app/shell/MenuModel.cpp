#include "shell/MenuModel.h"

#include "ContextCore/Text.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <vector>

namespace quenlot {

namespace {

QString tr(const char* text) { return QCoreApplication::translate("MenuModel", text); }
// English plurals until the string table has its own forms.
QString plural(std::int64_t n, const char* one, const char* many) {
    return n == 1 ? tr(one) : tr(many).arg(n);
}

QString fromUtf8(const std::string& text) { return QString::fromStdString(text); }

MenuEntry action(QString title, QString symbol, MenuCommand command) {
    MenuEntry entry;
    entry.title = std::move(title);
    entry.symbol = std::move(symbol);
    entry.command = std::move(command);
    return entry;
}

MenuEntry textEntry(QString title) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::text;
    entry.title = std::move(title);
    return entry;
}

MenuEntry divider() {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::divider;
    return entry;
}

MenuEntry submenu(QString title, QString symbol, std::vector<MenuEntry> children) {
    MenuEntry entry;
    entry.kind = MenuEntry::Kind::submenu;
    entry.title = std::move(title);
    entry.symbol = std::move(symbol);
    entry.children = std::move(children);
    return entry;
}

QString keysOf(const MenuState& state, std::string_view name) {
    const auto found = state.shortcutKeys.find(name);
    return found == state.shortcutKeys.end() ? QString() : found->second;
}

MenuEntry anchorRow(const MenuState& state) {
    if (!state.anchor) return textEntry(tr("No anchor yet"));
    const auto& anchor = *state.anchor;
    const QString appName = fromUtf8(anchor.appName);
    QString subtitle;
    if (state.isPinned) {
        subtitle = tr("%1 · pinned").arg(appName);
    } else if (!state.anchorSince) {
        subtitle = appName;
    } else {
        subtitle = tr("%1 · anchor for %2").arg(appName, anchorDurationText(state.now - *state.anchorSince));
    }
    auto entry = action(shorten(fromUtf8(anchor.title), 40, 20, 19), QString(), menuCommand::GoBackToAnchor{});
    entry.subtitle = std::move(subtitle);
    entry.iconBundleID = anchor.bundleID;
    return entry;
}

MenuEntry parkedMenu(const MenuState& state) {
    const auto& thoughts = state.openThoughts;
    const auto count = std::max<std::int64_t>(state.openThoughtCount, static_cast<std::int64_t>(thoughts.size()));
    std::vector<MenuEntry> children;
    if (count == 0) {
        children.push_back(textEntry(tr("Nothing parked")));
    } else {
        const auto shown = std::min(thoughts.size(), menuThoughtLimit);
        for (std::size_t i = 0; i < shown; ++i) {
            auto entry = action(shorten(fromUtf8(thoughts[i].text), 44, 22, 21), QString(),
                                menuCommand::MarkThoughtDone{thoughts[i].uuid});
            entry.subtitle = tr("Click to mark as done");
            children.push_back(std::move(entry));
        }
        children.push_back(divider());
    }
    children.push_back(action(tr("Show All…"), QString(), menuCommand::OpenHistory{HistorySection::parked}));
    const QString title =
        count == 0 ? tr("Parked Thoughts") : tr("Parked Thoughts (%1)").arg(static_cast<qlonglong>(count));
    return submenu(title, QStringLiteral("tray.full"), std::move(children));
}

MenuEntry notesMenu(const MenuState& state, const MenuFormats& formats) {
    std::vector<MenuEntry> children;
    std::size_t shown = 0;
    for (const auto& record : state.recentNotes) {
        if (!record.note) continue;  // a dismissed question has no note to show
        if (shown++ == menuNoteLimit) break;
        auto entry = action(shorten(fromUtf8(*record.note), 44, 22, 21), QString(),
                            menuCommand::OpenHistory{HistorySection::notes});
        entry.subtitle = tr("%1 · %2").arg(shorten(fromUtf8(record.title), 28, 14, 13),
                                           formats.relative(record.createdAt, state.now));
        children.push_back(std::move(entry));
    }
    if (children.empty()) {
        children.push_back(textEntry(tr("No notes yet")));
    } else {
        children.push_back(divider());
        children.push_back(action(tr("Show All Notes…"), QString(), menuCommand::OpenHistory{HistorySection::notes}));
    }
    return submenu(tr("Recent Notes"), QStringLiteral("note.text"), std::move(children));
}

} // namespace

std::vector<MenuEntry> buildMenu(const MenuState& state, const MenuFormats& formats) {
    std::vector<MenuEntry> menu;
    if (state.pendingVersion) {
        menu.push_back(action(tr("Update to Version %1").arg(fromUtf8(*state.pendingVersion)),
                              QStringLiteral("arrow.down.circle.fill"), menuCommand::CheckForUpdates{}));
        menu.push_back(divider());
    }
    if (!state.accessibilityTrusted) {
        menu.push_back(action(tr("Grant Accessibility Access…"), QStringLiteral("exclamationmark.triangle"),
                              menuCommand::GrantAccessibility{}));
        menu.push_back(divider());
    }
    if (state.storageFailing) {
        auto failing = textEntry(tr("Notes and Thoughts Aren\u2019t Being Saved"));
        failing.symbol = QStringLiteral("exclamationmark.triangle");
        menu.push_back(std::move(failing));
        menu.push_back(divider());
    }
    menu.push_back(anchorRow(state));
    if (state.isPinned) menu.push_back(action(tr("Unpin This Task"), QStringLiteral("pin.slash"), menuCommand::Unpin{}));
    menu.push_back(divider());

    if (state.pausedUntil) {
        menu.push_back(action(tr("Resume Now"), QStringLiteral("play.fill"), menuCommand::ResumeNow{}));
        menu.push_back(textEntry(tr("Paused until %1").arg(formats.timeOfDay(*state.pausedUntil))));
    } else {
        menu.push_back(action(tr("Pause for 1 Hour"), QStringLiteral("pause.fill"), menuCommand::PauseForAnHour{}));
    }

    if (state.focusMinutesLeft) {
        auto stop = action(tr("Stop Focus Session (%1 min left)").arg(static_cast<qlonglong>(*state.focusMinutesLeft)),
                           QStringLiteral("stop.circle"), menuCommand::StopFocus{});
        stop.shortcut = keysOf(state, Shortcuts::toggleFocus.name);
        menu.push_back(std::move(stop));
    } else {
        std::vector<MenuEntry> lengths;
        for (const int minutes : {25, 50, 90}) {
            lengths.push_back(action(tr("%1 min").arg(minutes), QString(), menuCommand::StartFocus{minutes}));
        }
        menu.push_back(submenu(tr("Start a Focus Session"), QStringLiteral("scope"), std::move(lengths)));
    }

    auto whereWasI = action(tr("Where Was I?"), QStringLiteral("square.and.pencil"), menuCommand::WhereWasI{});
    whereWasI.shortcut = keysOf(state, Shortcuts::askResumeNote.name);
    menu.push_back(std::move(whereWasI));
    auto park = action(tr("Park a Thought…"), QStringLiteral("tray.and.arrow.down"), menuCommand::ParkThought{});
    park.shortcut = keysOf(state, Shortcuts::parkThought.name);
    menu.push_back(std::move(park));
    menu.push_back(action(tr("Plan My Day…"), QStringLiteral("sun.max"), menuCommand::PlanMyDay{}));
    menu.push_back(action(tr("My Week"), QStringLiteral("calendar"), menuCommand::MyWeek{}));
    menu.push_back(parkedMenu(state));
    menu.push_back(notesMenu(state, formats));
    menu.push_back(action(tr("History…"), QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"),
                          menuCommand::OpenHistory{HistorySection::today}));
    menu.push_back(divider());
    menu.push_back(textEntry(tr("Version %1").arg(fromUtf8(state.shortVersion))));
    auto settings = action(tr("Settings…"), QString(), menuCommand::OpenSettings{});
    settings.shortcut = QStringLiteral("Ctrl+,");
    menu.push_back(std::move(settings));
    auto quit = action(tr("Quit %1").arg(fromUtf8(state.appDisplayName)), QString(), menuCommand::Quit{});
    quit.shortcut = QStringLiteral("Ctrl+Q");
    menu.push_back(std::move(quit));
    return menu;
}

QString shorten(const QString& text, int n, int a, int b) {
    // The boundaries of user-perceived characters, so that no emoji or accent is split.
    const auto bounds =
        text::graphemeEnds({reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())});
    const auto count = static_cast<int>(bounds.size());
    if (count <= n) return text;
    const qsizetype headEnd = bounds[static_cast<std::size_t>(a - 1)];
    const qsizetype tailStart = bounds[static_cast<std::size_t>(count - b - 1)];
    return text.left(headEnd) + QChar(0x2026) + text.mid(tailStart);
}

QString anchorDurationText(Duration elapsed) {
    const auto seconds = static_cast<std::int64_t>(std::llround(std::max(60.0, elapsed)));
    const auto hours = seconds / 3600;
    const auto minutes = (seconds % 3600) / 60;
    QStringList parts;
    if (hours > 0) parts << tr("%1 hr").arg(hours);
    if (minutes > 0) parts << tr("%1 min").arg(minutes);
    return parts.join(QStringLiteral(", "));
}

QString menuLabel(const MenuEntry& entry) {
    QString label = entry.title;
    if (!entry.subtitle.isEmpty()) label = tr("%1 — %2").arg(entry.title, entry.subtitle);
    return label.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

MenuFormats MenuFormats::system() {
    MenuFormats formats;
    formats.timeOfDay = [](Date date) {
        const auto local = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(date.unixSeconds() * 1000.0));
        // The hour and the minute only, with the locale's AM/PM marker where it uses one.
        QString pattern = QLocale().timeFormat(QLocale::ShortFormat);
        pattern.remove(QRegularExpression(QStringLiteral("[:.]?s+")));
        return QLocale().toString(local.time(), pattern);
    };
    formats.relative = [](Date date, Date now) {
        const auto seconds = static_cast<std::int64_t>(std::max(0.0, now - date));
        if (seconds < 60) return tr("now");
        if (seconds < 3600) return plural(seconds / 60, "1 minute ago", "%1 minutes ago");
        if (seconds < 86400) return plural(seconds / 3600, "1 hour ago", "%1 hours ago");
        const auto days = seconds / 86400;
        if (days == 1) return tr("yesterday");
        if (days < 7) return tr("%1 days ago").arg(days);
        if (days < 14) return tr("last week");
        if (days < 30) return tr("%1 weeks ago").arg(days / 7);
        if (days < 60) return tr("last month");
        if (days < 365) return tr("%1 months ago").arg(days / 30);
        if (days < 730) return tr("last year");
        return tr("%1 years ago").arg(days / 365);
    };
    return formats;
}

} // namespace quenlot
