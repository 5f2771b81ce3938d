#include "storage/AppSettings.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <tuple>

namespace quenlot {

namespace {

using platform::DefaultsValue;

constexpr Duration firstDayLength = 86'400;

// Reads the options at creation. An absent key quietly gives the default; a present value of
// the wrong type or out of range gives the default too, and is logged with its key (the key
// is ours, so it is public; the value may be the user's, so it is not logged).
class Reader {
public:
    Reader(const platform::UserDefaults& defaults, const platform::Logger& logger)
        : defaults_(defaults), logger_(logger) {}

    bool boolean(std::string_view key, bool fallback) const {
        const auto stored = defaults_.value(key);
        if (!stored) return fallback;
        if (const auto* b = stored->boolean()) return *b;
        return unreadable(key, fallback);
    }

    // The store's own loose Boolean reading: numbers and words such as "YES" count.
    bool looseBoolean(std::string_view key) const {
        const auto stored = defaults_.value(key);
        if (!stored) return false;
        if (const auto b = platform::looseBoolean(*stored)) return *b;
        return unreadable(key, false);
    }

    int integer(std::string_view key, int fallback, int minimum, int maximum) const {
        const auto stored = defaults_.value(key);
        if (!stored) return fallback;
        if (const auto* i = stored->integer(); i != nullptr && *i >= minimum && *i <= maximum) return static_cast<int>(*i);
        return unreadable(key, fallback);
    }

    template <class T>
    T enumeration(std::string_view key, T fallback, std::optional<T> (*fromRawValue)(std::string_view)) const {
        const auto stored = defaults_.value(key);
        if (!stored) return fallback;
        if (const auto* s = stored->string()) {
            if (const auto value = fromRawValue(*s)) return *value;
        }
        return unreadable(key, fallback);
    }

    QStringList strings(std::string_view key, const QStringList& fallback) const {
        const auto stored = defaults_.value(key);
        if (!stored) return fallback;
        const auto strings = stored->stringArray();
        if (!strings) return unreadable(key, fallback);
        QStringList out;
        out.reserve(static_cast<qsizetype>(strings->size()));
        for (const auto& s : *strings) out.push_back(QString::fromStdString(s));
        return out;
    }

    std::optional<Date> date(std::string_view key) const {
        const auto stored = defaults_.value(key);
        if (!stored) return std::nullopt;
        if (const auto* d = stored->date()) return *d;
        return unreadable(key, std::optional<Date>());
    }

private:
    template <class T>
    T unreadable(std::string_view key, T fallback) const {
        logger_.notice(LogText::settingUnreadable, key);
        return fallback;
    }

    const platform::UserDefaults& defaults_;
    const platform::Logger& logger_;
};

std::optional<Sensitivity> sensitivityFromRaw(std::string_view raw) { return sensitivityFromRawValue(raw); }

// An assigned number of minutes kept within the range that reading accepts, so that the
// session never runs on a value the next start would refuse.
int clamped(int value, int minimum, int maximum, std::string_view key, const platform::Logger& logger) {
    const int kept = std::clamp(value, minimum, maximum);
    if (kept != value) logger.notice(LogText::settingClamped, key, value, kept);
    return kept;
}

// The stored forms: Booleans, integers, raw strings and arrays of strings.
DefaultsValue stored(bool value) { return value; }
DefaultsValue stored(int value) { return static_cast<std::int64_t>(value); }
DefaultsValue stored(Sensitivity value) { return rawValue(value); }
DefaultsValue stored(AppSettings::DisplayTarget value) { return AppSettings::rawValue(value); }
DefaultsValue stored(AppSettings::NotchAppearance value) { return AppSettings::rawValue(value); }
DefaultsValue stored(const QStringList& value) {
    DefaultsValue::Array array;
    array.reserve(static_cast<std::size_t>(value.size()));
    for (const auto& s : value) array.emplace_back(s.toStdString());
    return array;
}

} // namespace

std::string_view AppSettings::rawValue(DisplayTarget target) {
    switch (target) {
    case DisplayTarget::activeWindow: return "activeWindow";
    case DisplayTarget::builtIn: return "builtIn";
    case DisplayTarget::main: return "main";
    }
    return "activeWindow";
}

std::string_view AppSettings::rawValue(NotchAppearance appearance) {
    switch (appearance) {
    case NotchAppearance::automatic: return "automatic";
    case NotchAppearance::pill: return "pill";
    }
    return "automatic";
}

std::optional<AppSettings::DisplayTarget> AppSettings::displayTargetFromRawValue(std::string_view raw) {
    for (auto target : allDisplayTargets) {
        if (rawValue(target) == raw) return target;
    }
    return std::nullopt;
}

std::optional<AppSettings::NotchAppearance> AppSettings::notchAppearanceFromRawValue(std::string_view raw) {
    for (auto appearance : allNotchAppearances) {
        if (rawValue(appearance) == raw) return appearance;
    }
    return std::nullopt;
}

const QStringList& AppSettings::defaultIgnoredBundleIDs() {
    static const QStringList ids{
        // The system surfaces of the other desktop the rules were first written for.
        "com.apple.Spotlight",
        "com.apple.controlcenter",
        "com.apple.notificationcenterui",
        "com.apple.dock",
        "com.apple.loginwindow",
        "com.apple.SystemUIServer",
        "com.apple.WindowManager",
        "com.apple.UserNotificationCenter",
        "com.apple.screencaptureui",
        "com.apple.SecurityAgent",
        "com.apple.ScreenSaver.Engine",
        "com.apple.wallpaper.agent",
        // The same surfaces on Linux desktops, by desktop-entry id or, where they have none,
        // by executable name. Desktop shells, panels and their launchers:
        "org.gnome.Shell",
        "gnome-shell",
        "org.kde.plasmashell",
        "org.kde.krunner",
        "xfce4-panel",
        "xfdesktop",
        "cinnamon",
        "mate-panel",
        // Lock screens and screen savers:
        "kscreenlocker_greet",
        "xscreensaver",
        "light-locker",
        "xfce4-screensaver",
        "cinnamon-screensaver",
        "mate-screensaver",
        "i3lock",
        // Notification daemons:
        "notification-daemon",
        "xfce4-notifyd",
        "mate-notification-daemon",
        "dunst",
        // Screenshot interfaces:
        "org.gnome.Screenshot",
        "org.kde.spectacle",
        "xfce4-screenshooter",
        "org.xfce.screenshooter",
        "org.flameshot.Flameshot",
        // Window managers and their window switchers:
        "kwin_x11",
        "xfwm4",
        "marco",
        "muffin",
        "alttab",
    };
    return ids;
}

AppSettings::AppSettings(platform::UserDefaults& defaults, const WallClock& clock, Calendar calendar,
                         std::optional<std::string> ownBundleIdentifier, platform::Logger logger, QObject* parent)
    : QObject(parent),
      defaults_(defaults),
      clock_(clock),
      calendar_(std::move(calendar)),
      ownBundleIdentifier_(std::move(ownBundleIdentifier)),
      logger_(std::move(logger)) {
    const Reader read(defaults_, logger_);
    driftRemindersEnabled_ = read.boolean("driftRemindersEnabled", true);
    sensitivity_ = read.enumeration("sensitivity", Sensitivity::balanced, &sensitivityFromRaw);
    resumeQuestionEnabled_ = read.boolean("resumeQuestionEnabled", true);
    // The ranges are the setters' too.
    deepFocusMinutes_ = read.integer("deepFocusMinutes", 15, 1, maximumMinutes);
    aiSuggestionsEnabled_ = read.boolean("aiSuggestionsEnabled", true);
    offerRestore_ = read.boolean("offerRestore", true);
    ignoredBundleIDs_ = read.strings("ignoredBundleIDs", defaultIgnoredBundleIDs());
    notTaskKeys_ = read.strings("notTaskKeys", {});
    distractionHosts_ = read.strings("distractionHosts", {});
    notchAppearance_ = read.enumeration("notchAppearance", NotchAppearance::automatic, &notchAppearanceFromRawValue);
    displayTarget_ = read.enumeration("displayTarget", DisplayTarget::activeWindow, &displayTargetFromRawValue);
    hapticFeedback_ = read.boolean("hapticFeedback", true);
    quietInFullScreen_ = read.boolean("quietInFullScreen", true);
    switcherOnHover_ = read.boolean("switcherOnHover", true);
    meetingNotesEnabled_ = read.boolean("meetingNotesEnabled", true);
    callReturnEnabled_ = read.boolean("callReturnEnabled", true);
    eveningQuestionEnabled_ = read.boolean("eveningQuestionEnabled", true);
    eveningMinutes_ = read.integer("eveningMinutes", 1110, 0, maximumMinutes - 1);
    morningRecapEnabled_ = read.boolean("morningRecapEnabled", true);
    dayPlanEnabled_ = read.boolean("dayPlanEnabled", true);
    weekReviewEnabled_ = read.boolean("weekReviewEnabled", true);
    focusMinutes_ = read.integer("focusMinutes", 50, 1, maximumMinutes);
    meetingCountdownEnabled_ = read.boolean("meetingCountdownEnabled", true);
    if (const auto first = read.date("firstLaunchDate")) {
        firstLaunchDate_ = *first;
    } else {
        firstLaunchDate_ = clock_.now();
        // Refused (a full disk at a first start), it waits with the settings the file lacks.
        const auto written = defaults_.set("firstLaunchDate", firstLaunchDate_);
        if (!written.saved()) {
            unsaved_.insert_or_assign("firstLaunchDate", firstLaunchDate_);
            notSavedText_ = settingNotSavedText(*written.failure);
        }
    }
    demoMode_ = read.looseBoolean("demoMode");
}

AppSettings::~AppSettings() {
    retryTimer_.cancel();
    if (!unsaved_.empty()) writeUnsaved();
}

void AppSettings::retryWith(platform::Scheduler& scheduler) {
    scheduler_ = &scheduler;
    tell({});
}

template <class T>
void AppSettings::assign(T& field, const T& value, std::string_view key, void (AppSettings::*changed)()) {
    const bool differs = field != value;
    // The session goes by the value whether or not the file takes it.
    field = value;
    // Written on every assignment, equal or not; observers hear only of real changes.
    write(key, stored(value));
    if (differs) emit(this->*changed)();
}

// The store undoes a change that did not reach the file, so a later write of another key (the
// once-a-minute lastActive among them) never saves it behind the user's back, nor does it end
// the notice: a value stays unsaved here until a write of this object's own goes through, and
// then it is written again with it, and `saved` tells those who hold one of their own.
void AppSettings::write(std::string_view key, DefaultsValue value) {
    auto written = defaults_.set(key, value);
    const bool reached = written.saved();
    if (reached) {
        unsaved_.erase(std::string(key));
        written = writeUnsaved();
    } else if (defaults_.value(key) == value) {
        // The file already holds it (a switch put back as it was): nothing of it would be lost.
        unsaved_.erase(std::string(key));
    } else {
        unsaved_.insert_or_assign(std::string(key), std::move(value));
    }
    tell(written);
    if (reached) emit saved();
}

platform::DefaultsWrite AppSettings::writeUnsaved() {
    platform::DefaultsWrite written;
    for (auto it = unsaved_.begin(); it != unsaved_.end() && written.saved();) {
        written = defaults_.set(it->first, it->second);
        it = written.saved() ? unsaved_.erase(it) : std::next(it);
    }
    return written;
}

// Once the space is back, the file has what the session shows without waiting for the user's
// next change, and a value held elsewhere for want of the file (`saved`) is written with it.
void AppSettings::retryUnsaved() {
    retryTimer_.cancel();
    const auto before = unsaved_.size();
    const auto written = writeUnsaved();
    if (!written.saved()) retryPause_ = std::min(retryPause_ * 2, lastRetry);
    tell(written);
    if (unsaved_.size() < before) emit saved();
}

void AppSettings::tell(const platform::DefaultsWrite& written) {
    QString text;
    if (!unsaved_.empty()) text = written.failure ? settingNotSavedText(*written.failure) : notSavedText_;
    if (text != notSavedText_) {
        notSavedText_ = text;
        emit notSavedTextChanged();
    }
    if (unsaved_.empty()) {
        retryTimer_.cancel();
        retryPause_ = firstRetry;
    } else if (scheduler_ != nullptr && !retryTimer_.isActive()) {
        retryTimer_ = scheduler_->after(retryPause_, [this] { retryUnsaved(); });
    }
}

QString settingNotSavedText(std::string_view why) {
    return QCoreApplication::translate("AppSettings", "Not saved: Quenlot can\u2019t write its settings file (%1).")
        .arg(QString::fromUtf8(why.data(), static_cast<qsizetype>(why.size())));
}

void AppSettings::setDriftRemindersEnabled(bool value) {
    assign(driftRemindersEnabled_, value, "driftRemindersEnabled", &AppSettings::driftRemindersEnabledChanged);
}
void AppSettings::setSensitivity(Sensitivity value) {
    assign(sensitivity_, value, "sensitivity", &AppSettings::sensitivityChanged);
}
void AppSettings::setResumeQuestionEnabled(bool value) {
    assign(resumeQuestionEnabled_, value, "resumeQuestionEnabled", &AppSettings::resumeQuestionEnabledChanged);
}
void AppSettings::setDeepFocusMinutes(int value) {
    const int kept = clamped(value, 1, maximumMinutes, "deepFocusMinutes", logger_);
    assign(deepFocusMinutes_, kept, "deepFocusMinutes", &AppSettings::deepFocusMinutesChanged);
}
void AppSettings::setAiSuggestionsEnabled(bool value) {
    assign(aiSuggestionsEnabled_, value, "aiSuggestionsEnabled", &AppSettings::aiSuggestionsEnabledChanged);
}
void AppSettings::setOfferRestore(bool value) {
    assign(offerRestore_, value, "offerRestore", &AppSettings::offerRestoreChanged);
}
void AppSettings::setIgnoredBundleIDs(const QStringList& value) {
    assign(ignoredBundleIDs_, value, "ignoredBundleIDs", &AppSettings::ignoredBundleIDsChanged);
}
void AppSettings::setNotTaskKeys(const QStringList& value) {
    assign(notTaskKeys_, value, "notTaskKeys", &AppSettings::notTaskKeysChanged);
}
void AppSettings::setDistractionHosts(const QStringList& value) {
    assign(distractionHosts_, value, "distractionHosts", &AppSettings::distractionHostsChanged);
}
void AppSettings::setNotchAppearance(NotchAppearance value) {
    assign(notchAppearance_, value, "notchAppearance", &AppSettings::notchAppearanceChanged);
}
void AppSettings::setDisplayTarget(DisplayTarget value) {
    assign(displayTarget_, value, "displayTarget", &AppSettings::displayTargetChanged);
}
void AppSettings::setHapticFeedback(bool value) {
    assign(hapticFeedback_, value, "hapticFeedback", &AppSettings::hapticFeedbackChanged);
}
void AppSettings::setQuietInFullScreen(bool value) {
    assign(quietInFullScreen_, value, "quietInFullScreen", &AppSettings::quietInFullScreenChanged);
}
void AppSettings::setSwitcherOnHover(bool value) {
    assign(switcherOnHover_, value, "switcherOnHover", &AppSettings::switcherOnHoverChanged);
}
void AppSettings::setMeetingNotesEnabled(bool value) {
    assign(meetingNotesEnabled_, value, "meetingNotesEnabled", &AppSettings::meetingNotesEnabledChanged);
}
void AppSettings::setCallReturnEnabled(bool value) {
    assign(callReturnEnabled_, value, "callReturnEnabled", &AppSettings::callReturnEnabledChanged);
}
void AppSettings::setEveningQuestionEnabled(bool value) {
    assign(eveningQuestionEnabled_, value, "eveningQuestionEnabled", &AppSettings::eveningQuestionEnabledChanged);
}
void AppSettings::setEveningMinutes(int value) {
    const int kept = clamped(value, 0, maximumMinutes - 1, "eveningMinutes", logger_);
    assign(eveningMinutes_, kept, "eveningMinutes", &AppSettings::eveningMinutesChanged);
}
void AppSettings::setMorningRecapEnabled(bool value) {
    assign(morningRecapEnabled_, value, "morningRecapEnabled", &AppSettings::morningRecapEnabledChanged);
}
void AppSettings::setDayPlanEnabled(bool value) {
    assign(dayPlanEnabled_, value, "dayPlanEnabled", &AppSettings::dayPlanEnabledChanged);
}
void AppSettings::setWeekReviewEnabled(bool value) {
    assign(weekReviewEnabled_, value, "weekReviewEnabled", &AppSettings::weekReviewEnabledChanged);
}
void AppSettings::setFocusMinutes(int value) {
    const int kept = clamped(value, 1, maximumMinutes, "focusMinutes", logger_);
    assign(focusMinutes_, kept, "focusMinutes", &AppSettings::focusMinutesChanged);
}
void AppSettings::setMeetingCountdownEnabled(bool value) {
    assign(meetingCountdownEnabled_, value, "meetingCountdownEnabled", &AppSettings::meetingCountdownEnabledChanged);
}
void AppSettings::setDemoMode(bool value) {
    assign(demoMode_, value, "demoMode", &AppSettings::demoModeChanged);
}

Thresholds AppSettings::thresholds() const {
    if (demoMode_) return Thresholds::presentation();
    const auto preset = Thresholds::forSensitivity(sensitivity_, deepFocusMinutes_ * 60.0);
    // A first launch in the future (the clock was set back) is still the first day.
    return clock_.now() - firstLaunchDate_ < firstDayLength ? preset.firstDay() : preset;
}

std::unordered_set<std::string> AppSettings::effectiveIgnoredBundleIDs() const {
    std::unordered_set<std::string> ids;
    for (const auto& id : ignoredBundleIDs_) ids.insert(id.toStdString());
    if (ownBundleIdentifier_ && !ownBundleIdentifier_->empty()) ids.insert(*ownBundleIdentifier_);
    return ids;
}

Date AppSettings::eveningDate() const {
    const Date now = clock_.now();
    const int hour = eveningMinutes_ / 60;
    const int minute = eveningMinutes_ % 60;
    try {
        const auto today = calendar_.components(now);
        const auto day = std::tuple(today.year, today.month, today.day);
        const auto isWanted = [&](Date d) {
            const auto c = calendar_.components(d);
            return std::tuple(c.year, c.month, c.day) == day && c.hour == hour && c.minute == minute && c.second == 0;
        };
        const Date candidate = calendar_.date(today.year, today.month, today.day, hour, minute);
        if (isWanted(candidate)) {
            // A time that occurs twice (the clock set back) is taken at its first occurrence.
            Date first = candidate;
            for (Duration back : {1800.0, 3600.0, 7200.0}) {
                if (isWanted(candidate - back)) first = candidate - back;
            }
            return first;
        }
        // The clock skips this time today: the next existing time is the first instant of the
        // day whose wall-clock time is at or after it. Local times only go forward across a
        // skip, so a search by halving over the day's whole seconds finds it.
        const auto reached = [&](Date d) {
            const auto c = calendar_.components(d);
            const auto at = std::tuple(c.year, c.month, c.day);
            if (at != day) return at > day;
            return c.hour * 60 + c.minute >= eveningMinutes_;
        };
        const Date start = calendar_.startOfDay(now);
        auto low = std::int64_t{0};
        auto high = static_cast<std::int64_t>(calendar_.addingDays(1, start) - start);
        while (low < high) {
            const auto middle = low + (high - low) / 2;
            if (reached(start + static_cast<Duration>(middle))) {
                high = middle;
            } else {
                low = middle + 1;
            }
        }
        return start + static_cast<Duration>(low);
    } catch (const std::exception&) {
        return now;  // the calendar could not give a date
    }
}

void AppSettings::setEveningTime(Date date) {
    const auto c = calendar_.components(date);
    setEveningMinutes(c.hour * 60 + c.minute);
}

} // namespace quenlot

#include "moc_AppSettings.cpp"
