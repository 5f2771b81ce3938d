#include "notch/NotchQmlValues.h"

#include "ContextCore/Overloaded.h"

#include <QVariantList>

#include <string>

namespace quenlot::qml {

namespace {

QString text(const std::string& s) { return QString::fromStdString(s); }

QVariant null() { return QVariant::fromValue(nullptr); }

QVariant optionalText(const std::optional<std::string>& s) { return s ? QVariant(text(*s)) : null(); }
QVariant optionalDate(const std::optional<Date>& d) { return d ? QVariant(d->seconds) : null(); }
QVariant optionalUrl(const std::optional<Url>& u) { return u ? QVariant(text(u->absoluteString())) : null(); }

template <class T, class F>
QVariantList list(const std::vector<T>& items, F&& convert) {
    QVariantList out;
    out.reserve(static_cast<qsizetype>(items.size()));
    for (const T& item : items) out.append(convert(item));
    return out;
}

QVariantMap snapshot(const WorkspaceSnapshot& s) {
    return {
        {"takenAt", s.takenAt.seconds},
        {"windows", list(s.windows,
                         [](const WindowSnapshot& w) {
                             return QVariantMap{{"bundleID", text(w.bundleID)},
                                                {"appName", text(w.appName)},
                                                {"title", optionalText(w.title)},
                                                {"documentURL", optionalUrl(w.documentURL)},
                                                {"screenName", optionalText(w.screenName)}};
                         })},
        {"tabs", list(s.tabs,
                      [](const BrowserTabs& t) {
                          return QVariantMap{{"bundleID", text(t.bundleID)},
                                             {"urls", list(t.urls, [](const Url& u) {
                                                  return QVariant(text(u.absoluteString()));
                                              })}};
                      })},
    };
}

QVariantMap task(const SwitcherTask& t) {
    return {{"id", text(t.id().rawValue())},     {"context", context(t.context)},
            {"note", optionalText(t.note)},      {"lastSeen", optionalDate(t.lastSeen)},
            {"focusToday", t.focusToday},        {"canRestore", t.canRestore}};
}

QVariantMap project(const SwitcherProject& p) {
    return {{"id", text(p.id())},           {"name", text(p.name)},           {"key", text(p.key)},
            {"lastTask", context(p.lastTask)}, {"note", optionalText(p.note)}, {"focusToday", p.focusToday},
            {"canRestore", p.canRestore}};
}

QString reasonName(OfferReason r) {
    switch (r) {
    case OfferReason::returned: return QStringLiteral("returned");
    case OfferReason::afterCall: return QStringLiteral("afterCall");
    case OfferReason::afterMeeting: return QStringLiteral("afterMeeting");
    }
    return QStringLiteral("returned");
}

} // namespace

QString caseName(const NotchContent& content) { return text(std::string(quenlot::caseName(content))); }

QVariantMap context(const ContextInfo& c) {
    return {{"key", text(c.key.rawValue())},
            {"bundleID", text(c.bundleID)},
            {"appName", text(c.appName)},
            {"title", text(c.title)},
            {"windowTitle", optionalText(c.windowTitle)},
            {"documentURL", optionalUrl(c.documentURL)},
            {"tabURL", optionalUrl(c.tabURL)},
            {"pid", c.pid},
            {"project", optionalText(c.project)},
            {"taskKey", text(c.taskKey())}};
}

QVariantMap payload(const NotchContent& content) {
    return std::visit(
        Overloaded{
            [](const Breadcrumb& b) {
                return QVariantMap{{"anchor", context(b.anchor)},
                                   {"leftAt", b.leftAt.seconds},
                                   {"focusEnd", optionalDate(b.focusEnd)},
                                   {"canLink", b.canLink}};
            },
            [](const ResumeQuestion& q) {
                const QVariantMap reason = std::visit(
                    Overloaded{
                        [](const questionReason::Meeting& m) {
                            return QVariantMap{{"kind", "meeting"}, {"title", text(m.title)}, {"start", m.start.seconds}};
                        },
                        [](const questionReason::FocusEnd& f) {
                            return QVariantMap{{"kind", "focusEnd"}, {"minutes", qint64(f.minutes)}};
                        },
                        [](const questionReason::Leaving&) { return QVariantMap{{"kind", "leaving"}}; },
                        [](const questionReason::Evening&) { return QVariantMap{{"kind", "evening"}}; },
                    },
                    q.reason);
                return QVariantMap{{"context", context(q.context)}, {"reason", reason}};
            },
            [](const ResumeOffer& o) {
                return QVariantMap{{"context", context(o.context)},   {"note", optionalText(o.note)},
                                   {"writtenAt", o.writtenAt.seconds}, {"snapshot", snapshot(o.snapshot)},
                                   {"canRestore", o.canRestore},       {"reason", reasonName(o.reason)}};
            },
            [](const NotchToast& t) {
                return QVariantMap{{"symbol", text(t.symbol)}, {"title", text(t.title)}, {"detail", optionalText(t.detail)}};
            },
            [](const TaskSwitcher& s) {
                QVariant next = null();
                if (s.nextMeeting)
                    next = QVariantMap{{"title", text(s.nextMeeting->title)}, {"start", s.nextMeeting->start.seconds}};
                QVariant focus = null();
                if (s.focus)
                    focus = QVariantMap{{"start", s.focus->start.seconds},
                                        {"end", s.focus->end.seconds},
                                        {"cappedByMeeting", s.focus->cappedByMeeting}};
                return QVariantMap{{"current", s.current ? QVariant(task(*s.current)) : null()},
                                   {"currentProject", optionalText(s.currentProject)},
                                   {"projects", list(s.projects, project)},
                                   {"recent", list(s.recent, task)},
                                   {"nextMeeting", next},
                                   {"focus", focus},
                                   {"focusMinutes", qint64(s.focusMinutes)},
                                   {"parkedCount", qint64(s.parkedCount)},
                                   {"isPinned", s.isPinned},
                                   {"isDayTask", s.isDayTask}};
            },
            [](const MorningRecap& r) {
                return QVariantMap{{"day", r.day.seconds},
                                   {"context", r.context ? QVariant(context(*r.context)) : null()},
                                   {"note", optionalText(r.note)},
                                   {"summary", text(r.summary)},
                                   {"summaryIsAI", r.summaryIsAI},
                                   {"snapshot", snapshot(r.snapshot)},
                                   {"canRestore", r.canRestore}};
            },
            [](const ParkPrompt& p) {
                return QVariantMap{{"context", p.context ? QVariant(context(*p.context)) : null()}};
            },
            [](const ParkedDigest& d) {
                return QVariantMap{
                    {"moment", d.moment == ParkedDigest::Moment::evening ? "evening" : "afterFocus"},
                    {"items", list(d.items, [](const ParkedDigest::Item& i) {
                         return QVariantMap{{"id", text(i.id.string())}, {"text", text(i.text)}, {"isDone", i.isDone}};
                     })}};
            },
            [](const DayPlan& p) {
                return QVariantMap{{"items", list(p.items,
                                                  [](const DayPlan::Item& i) {
                                                      return QVariantMap{{"id", text(i.id)},
                                                                         {"title", text(i.title)},
                                                                         {"subtitle", text(i.subtitle)},
                                                                         {"bundleID", optionalText(i.bundleID)},
                                                                         {"isPicked", i.isPicked}};
                                                  })},
                                   {"pickedCount", qint64(p.pickedCount())}};
            },
            [](const WeekSummary& w) {
                QVariant best = null();
                if (w.bestDay) best = QVariantMap{{"day", w.bestDay->day.seconds}, {"duration", w.bestDay->duration}};
                return QVariantMap{{"totalFocus", w.totalFocus},
                                   {"sessions", w.sessions},
                                   {"sessionTime", w.sessionTime},
                                   {"bestDay", best},
                                   {"projects", list(w.projects,
                                                     [](const WeekSummary::ProjectTime& p) {
                                                         return QVariantMap{{"name", text(p.name)},
                                                                            {"duration", p.duration}};
                                                     })},
                                   {"returns", w.returns},
                                   {"isEmpty", w.isEmpty()}};
            },
            [](const GentleSuggestion&) { return QVariantMap{}; },
        },
        content);
}

QVariantMap compactActivity(const CompactActivity& activity) {
    return std::visit(
        Overloaded{
            [](const compactActivity::Focus& f) {
                return QVariantMap{
                    {"kind", "focus"}, {"start", f.start.seconds}, {"end", f.end.seconds}, {"bundleID", text(f.bundleID)}};
            },
            [](const compactActivity::Meeting& m) {
                return QVariantMap{{"kind", "meeting"}, {"title", text(m.title)}, {"start", m.start.seconds}};
            },
            [](const compactActivity::Drift& d) {
                return QVariantMap{{"kind", "drift"}, {"bundleID", text(d.bundleID)}};
            },
        },
        activity);
}

std::optional<NotchAction> action(const QString& name, const QVariant& argument) {
    using namespace action;
    const bool hasText = argument.typeId() == QMetaType::QString;
    const std::string arg = hasText ? argument.toString().toStdString() : std::string();
    const std::string n = name.toStdString();

    // The actions that carry a string.
    if (n == "submitNote") return hasText ? std::optional<NotchAction>(SubmitNote{arg}) : std::nullopt;
    if (n == "submitPark") return hasText ? std::optional<NotchAction>(SubmitPark{arg}) : std::nullopt;
    if (n == "switchTo") return hasText ? std::optional<NotchAction>(SwitchTo{ContextKey(arg)}) : std::nullopt;
    if (n == "restoreTask") return hasText ? std::optional<NotchAction>(RestoreTask{ContextKey(arg)}) : std::nullopt;
    if (n == "pin") return hasText ? std::optional<NotchAction>(Pin{ContextKey(arg)}) : std::nullopt;
    if (n == "switchToProject") return hasText ? std::optional<NotchAction>(SwitchToProject{arg}) : std::nullopt;
    if (n == "restoreProject") return hasText ? std::optional<NotchAction>(RestoreProject{arg}) : std::nullopt;
    if (n == "pinProject") return hasText ? std::optional<NotchAction>(PinProject{arg}) : std::nullopt;
    if (n == "toggleDayTask") return hasText ? std::optional<NotchAction>(ToggleDayTask{arg}) : std::nullopt;
    if (n == "toggleThought") {
        if (!hasText) return std::nullopt;
        const auto id = Uuid::parse(arg);
        return id ? std::optional<NotchAction>(ToggleThought{*id}) : std::nullopt;
    }

    // The rest carry nothing.
    static const std::pair<std::string_view, NotchAction> plain[] = {
        {"goBack", GoBack{}},         {"snooze", Snooze{}},           {"activateInput", ActivateInput{}},
        {"dismissQuestion", DismissQuestion{}}, {"restoreWorkspace", RestoreWorkspace{}},
        {"acknowledge", Acknowledge{}}, {"startFocus", StartFocus{}}, {"stopFocus", StopFocus{}},
        {"acceptGentle", AcceptGentle{}}, {"unpin", Unpin{}},         {"notATask", NotATask{}},
        {"partOfTask", PartOfTask{}}, {"confirmDay", ConfirmDay{}},   {"timedOut", TimedOut{}},
    };
    for (const auto& [caseName, value] : plain)
        if (caseName == n) return value;
    return std::nullopt;
}

} // namespace quenlot::qml
