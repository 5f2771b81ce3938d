// The model's observed state: the write rule of its properties and the state it keeps in the
// user defaults.
#include "model/AppModel.h"

#include "ContextCore/Json.h"

#include <exception>

namespace quenlot {

namespace {

std::string_view storedText(const std::vector<std::uint8_t>& data) {
    return {reinterpret_cast<const char*>(data.data()), data.size()};
}

// The JSON form of a value as user-defaults data; none when it cannot be encoded (a text that
// is not UTF-8, a number JSON cannot hold).
template <class T>
std::optional<platform::DefaultsValue::Data> encoded(const T& value) {
    try {
        const Json json = value;
        const auto dumped = json.dump();
        return platform::DefaultsValue::Data(dumped.begin(), dumped.end());
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

} // namespace

std::string_view rawValue(SettingsPane pane) {
    switch (pane) {
    case SettingsPane::general: return "general";
    case SettingsPane::reminders: return "reminders";
    case SettingsPane::resume: return "resume";
    case SettingsPane::day: return "day";
    case SettingsPane::privacy: return "privacy";
    case SettingsPane::about: return "about";
    }
    return "general";
}

std::string_view rawValue(HistorySection section) {
    switch (section) {
    case HistorySection::today: return "today";
    case HistorySection::notes: return "notes";
    case HistorySection::parked: return "parked";
    }
    return "today";
}

const std::unordered_set<std::string>& callAppBundleIDs() {
    // The other platform's five, then the desktop ids of the same applications here.
    static const std::unordered_set<std::string> ids{
        "us.zoom.xos",
        "com.microsoft.teams2",
        "com.microsoft.teams",
        "com.apple.FaceTime",
        "com.cisco.webexmeetingsapp",
        "zoom",
        "Zoom",
        "us.zoom.Zoom",
        "teams-for-linux",
        "com.github.IsmaelMartinez.teams_for_linux",
        "teams",
        "com.microsoft.Teams",
        "webex",
        "Webex",
    };
    return ids;
}

// ---- the write rule ----------------------------------------------------------------------------

template <class T>
void AppModel::assign(T& field, T value, void (AppModel::*changed)()) {
    if (field == value) {
        field = std::move(value);
        return;
    }
    field = std::move(value);
    (this->*changed)();
}

void AppModel::setReminderStats(const ReminderStats& value) {
    assign(reminderStats_, value, &AppModel::reminderStatsChanged);
    writeReminderStats();
}

void AppModel::writeReminderStats() {
    // A value that cannot be encoded leaves the stored one.
    if (auto data = encoded(reminderStats_)) services_.defaults.set(Keys::reminderStats, std::move(*data));
}

void AppModel::setDayPicks(const MaybeDayPicks& value) {
    assign(dayPicks_, value, &AppModel::dayPicksChanged);
    std::optional<platform::DefaultsValue::Data> data;
    if (dayPicks_) data = encoded(*dayPicks_);
    if (data) {
        services_.defaults.set(Keys::dayPicks, std::move(*data));
    } else {
        services_.defaults.remove(Keys::dayPicks);
    }
}

void AppModel::setTour(const TourProgress& value) { assign(tour_, value, &AppModel::tourChanged); }

void AppModel::tickTour(bool TourProgress::*gesture) {
    if (tour_.*gesture) return;
    auto tour = tour_;
    tour.*gesture = true;
    setTour(tour);
    const auto name = gesture == &TourProgress::hovered  ? LogText::tourHovered
                      : gesture == &TourProgress::pinned ? LogText::tourPinned
                                                         : LogText::tourParked;
    services_.loggers.engine.info(LogText::tourGestureDone, name);
}

void AppModel::setHistorySection(const MaybeHistorySection& value) {
    assign(historySection_, value, &AppModel::historySectionChanged);
}

void AppModel::setSettingsPane(const MaybeSettingsPane& value) {
    assign(settingsPane_, value, &AppModel::settingsPaneChanged);
}

void AppModel::setHasCompletedOnboarding(bool value) {
    assign(hasCompletedOnboarding_, value, &AppModel::hasCompletedOnboardingChanged);
    services_.defaults.set(Keys::hasCompletedOnboarding, hasCompletedOnboarding_);
}

void AppModel::setRecentEvents(ActivityEvents value) {
    assign(recentEvents_, std::move(value), &AppModel::recentEventsChanged);
}
void AppModel::setAnchor(MaybeContext value) { assign(anchor_, std::move(value), &AppModel::anchorChanged); }
void AppModel::setIsIdle(bool value) { assign(isIdle_, value, &AppModel::isIdleChanged); }
void AppModel::setPausedUntil(MaybeDate value) { assign(pausedUntil_, value, &AppModel::pausedUntilChanged); }
void AppModel::setLastRestoreReport(MaybeRestoreReport value) {
    assign(lastRestoreReport_, std::move(value), &AppModel::lastRestoreReportChanged);
}
void AppModel::setAnchorSince(MaybeDate value) { assign(anchorSince_, value, &AppModel::anchorSinceChanged); }
void AppModel::setFocusSession(MaybeFocusSession value) {
    assign(focusSession_, std::move(value), &AppModel::focusSessionChanged);
}
void AppModel::setFocusMinutesLeft(MaybeMinutes value) {
    assign(focusMinutesLeft_, value, &AppModel::focusMinutesLeftChanged);
}
void AppModel::setNextMeeting(MaybeMeeting value) {
    assign(nextMeeting_, std::move(value), &AppModel::nextMeetingChanged);
}
void AppModel::setDriftHint(MaybeBreadcrumb value) { assign(driftHint_, std::move(value), &AppModel::driftHintChanged); }
void AppModel::setIsTaskPinned(bool value) { assign(isTaskPinned_, value, &AppModel::isTaskPinnedChanged); }
void AppModel::setWindowRequest(MaybeWindowRequest value) {
    assign(windowRequest_, std::move(value), &AppModel::windowRequestChanged);
}

void AppModel::setDismissalsToday(DismissalsToday value) {
    dismissalsToday_ = value;
    emit dismissalsTodayChanged();
}

void AppModel::setLearnedLinks(LearnedLinks value) {
    learnedLinks_ = std::move(value);
    emit learnedLinksChanged();
}

// ---- the user defaults -------------------------------------------------------------------------

std::optional<Date> AppModel::storedDate(std::string_view key) const {
    const auto value = services_.defaults.value(key);
    if (!value || !value->date()) return std::nullopt;
    return *value->date();
}

void AppModel::restoreState() {
    lastActive_ = storedDate(Keys::lastActive);
    lastEveningAsk_ = storedDate(Keys::lastEveningAsk);
    lastDayPlan_ = storedDate(Keys::lastDayPlan);
    lastWeekShown_ = storedDate(Keys::lastWeekShown);

    if (const auto value = services_.defaults.value(Keys::reminderStats); value && value->data()) {
        reminderStats_ = ReminderStats::fromStoredText(storedText(*value->data()));
    }
    if (const auto value = services_.defaults.value(Keys::dayPicks); value && value->data()) {
        dayPicks_ = DayPicks::fromStoredText(storedText(*value->data()));
    }
    hasCompletedOnboarding_ = services_.defaults.boolValue(Keys::hasCompletedOnboarding);
    opensWhatsNewAtLaunch_ =
        shouldOpenWhatsNewAtLaunch(services_.defaults, services_.shortVersion, services_.hasReleaseNotes);
}

bool AppModel::shouldOpenWhatsNewAtLaunch(platform::UserDefaults& defaults, const std::string& shortVersion,
                                          const std::function<bool(std::string_view)>& hasReleaseNotes) {
    std::optional<std::string> lastSeen;
    if (const auto value = defaults.value(Keys::whatsNewLastSeenVersion); value && value->string()) {
        lastSeen = *value->string();
    }
    const bool onboarded = defaults.boolValue(Keys::hasCompletedOnboarding);
    const bool notes = hasReleaseNotes && hasReleaseNotes(shortVersion);
    const bool opens = WhatsNewPolicy::shouldShow(shortVersion, lastSeen, notes, onboarded);
    defaults.set(Keys::whatsNewLastSeenVersion, shortVersion);
    return opens;
}

void AppModel::saveWorkingSet() {
    savedWorkingSet_ = engine_.workingSet;
    setLearnedLinks(savedWorkingSet_.linkedMembers());
    if (auto data = encoded(savedWorkingSet_)) services_.defaults.set(Keys::workingSet, std::move(*data));
}

} // namespace quenlot

#include "moc_AppModel.cpp"
