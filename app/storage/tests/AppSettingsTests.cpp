#include "storage/AppSettings.h"

#include "platform/FileUserDefaults.h"
#include "platform/VirtualScheduler.h"

#include <QMetaProperty>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>

using namespace quenlot;
using platform::DefaultsValue;
using Array = DefaultsValue::Array;

namespace {

// In-memory defaults that count the writes of each key. While `refuses` holds a reason, a
// write does not happen and says why, as the file's store does when its file cannot be written.
class CountingDefaults final : public platform::UserDefaults {
public:
    std::optional<DefaultsValue> value(std::string_view key) const override { return inner.value(key); }
    platform::DefaultsWrite set(std::string_view key, DefaultsValue value) override {
        ++writes[std::string(key)];
        if (refuses) return {refuses};
        return inner.set(key, std::move(value));
    }
    platform::DefaultsWrite remove(std::string_view key) override { return inner.remove(key); }

    platform::MemoryUserDefaults inner;
    std::map<std::string, int> writes;
    std::optional<std::string> refuses;
};

// Counts the emissions of one NOTIFY signal.
class SignalCounter : public QObject {
    Q_OBJECT
public:
    int count = 0;
public slots:
    void hit() { ++count; }
};

const Date launch = Date::fromUnix(1'714'558'500);  // 2024-05-01T10:15:00Z

struct Settings : testing::Test {
    CountingDefaults defaults;
    ManualClock clock{launch};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();

    std::unique_ptr<AppSettings> make(std::optional<std::string> own = std::string("com.quenlot.app")) {
        return makeOver(defaults, std::move(own));
    }
    std::unique_ptr<AppSettings> makeOver(platform::UserDefaults& store,
                                          std::optional<std::string> own = std::string("com.quenlot.app")) {
        return std::make_unique<AppSettings>(store, clock, Calendar("Europe/Paris", "fr_FR"), std::move(own),
                                             platform::Logger("com.quenlot.app", "Persistence",
                                                              {platform::LogLevel::debug, false, sink}));
    }
};

TEST_F(Settings, EmptyDefaultsGiveTheDefaultsAndStoreTheFirstLaunch) {
    auto s = make();
    EXPECT_TRUE(s->driftRemindersEnabled());
    EXPECT_EQ(s->sensitivity(), Sensitivity::balanced);
    EXPECT_EQ(s->deepFocusMinutes(), 15);
    EXPECT_EQ(s->ignoredBundleIDs(), AppSettings::defaultIgnoredBundleIDs());
    EXPECT_TRUE(s->notTaskKeys().isEmpty());
    EXPECT_TRUE(s->distractionHosts().isEmpty());
    EXPECT_EQ(s->notchAppearance(), AppSettings::NotchAppearance::automatic);
    EXPECT_EQ(s->displayTarget(), AppSettings::DisplayTarget::activeWindow);
    EXPECT_EQ(s->eveningMinutes(), 1110);
    EXPECT_EQ(s->focusMinutes(), 50);
    EXPECT_FALSE(s->demoMode());
    const auto* meta = s->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const auto property = meta->property(i);
        if (property.metaType() == QMetaType::fromType<bool>() && property.name() != QString("demoMode")) {
            EXPECT_TRUE(property.read(s.get()).toBool()) << property.name();
        }
    }

    EXPECT_EQ(s->firstLaunchDate(), launch);
    EXPECT_EQ(defaults.value("firstLaunchDate"), DefaultsValue(launch));
    EXPECT_EQ(defaults.writes, (std::map<std::string, int>{{"firstLaunchDate", 1}}));
    // The first day: the balanced preset's 180, 900 and 1200 s read 90, 300 and 300.
    EXPECT_EQ(s->thresholds().focusMinDuration, 90);
    EXPECT_EQ(s->thresholds().deepFocusDuration, 300);
    EXPECT_EQ(s->thresholds().returnMinAway, 300);
    EXPECT_TRUE(sink->entries().empty());
}

struct ReadingCase {
    std::string name;
    std::string key;
    DefaultsValue stored;
    QVariant expected;  // the property named like the key
    bool logged;        // a present value that is unreadable
    friend void PrintTo(const ReadingCase& c, std::ostream* os) { *os << c.name; }
};

class ReadingRules : public Settings, public testing::WithParamInterface<ReadingCase> {};

TEST_P(ReadingRules, StoredValueReadsAs) {
    const auto& c = GetParam();
    defaults.inner.set(c.key, c.stored);
    auto s = make();
    const QVariant actual = s->property(c.key.c_str());
    EXPECT_TRUE(actual == c.expected) << actual.toString().toStdString();
    if (c.logged) {
        ASSERT_EQ(sink->entries().size(), 1u);
        EXPECT_EQ(sink->entries()[0].level, platform::LogLevel::notice);
        EXPECT_EQ(sink->entries()[0].message, "Réglage " + c.key + " illisible : valeur par défaut");
    } else {
        EXPECT_TRUE(sink->entries().empty());
    }
    // Reading never writes an option back.
    EXPECT_EQ(defaults.writes.count(c.key), 0u);
}

QVariant strings(QStringList list) { return QVariant(list); }

INSTANTIATE_TEST_SUITE_P(
    Table, ReadingRules,
    testing::Values(
        ReadingCase{"BooleanStored", "driftRemindersEnabled", false, false, false},
        ReadingCase{"StringIsNoBoolean", "driftRemindersEnabled", "NO", true, true},
        ReadingCase{"NumberIsNoBoolean", "quietInFullScreen", 0, true, true},
        ReadingCase{"DemoModeTakesYes", "demoMode", "YES", true, false},
        ReadingCase{"DemoModeTakesNumbers", "demoMode", 1, true, false},
        ReadingCase{"DemoModeTakesNo", "demoMode", "no", false, false},
        ReadingCase{"DemoModeWithoutBooleanReading", "demoMode", Array{}, false, true},
        ReadingCase{"Integer", "deepFocusMinutes", 45, 45, false},
        ReadingCase{"DoubleIsNoInteger", "deepFocusMinutes", 45.0, 15, true},
        ReadingCase{"StringIsNoInteger", "focusMinutes", "25", 50, true},
        ReadingCase{"ZeroMinutes", "focusMinutes", 0, 50, true},
        ReadingCase{"BeyondAnInt", "focusMinutes", std::int64_t{1} << 40, 50, true},
        ReadingCase{"LastMinuteOfTheDay", "eveningMinutes", 1439, 1439, false},
        ReadingCase{"EveningPastMidnight", "eveningMinutes", 1440, 1110, true},
        ReadingCase{"NegativeEvening", "eveningMinutes", -1, 1110, true},
        ReadingCase{"Sensitivity", "sensitivity", "strict", QVariant::fromValue(Sensitivity::strict), false},
        ReadingCase{"SensitivityIsCaseSensitive", "sensitivity", "Strict", QVariant::fromValue(Sensitivity::balanced),
                    true},
        ReadingCase{"SensitivityNotAString", "sensitivity", 2, QVariant::fromValue(Sensitivity::balanced), true},
        ReadingCase{"Pill", "notchAppearance", "pill", QVariant::fromValue(AppSettings::NotchAppearance::pill), false},
        ReadingCase{"PillIsCaseSensitive", "notchAppearance", "Pill",
                    QVariant::fromValue(AppSettings::NotchAppearance::automatic), true},
        ReadingCase{"BuiltIn", "displayTarget", "builtIn", QVariant::fromValue(AppSettings::DisplayTarget::builtIn),
                    false},
        ReadingCase{"Main", "displayTarget", "main", QVariant::fromValue(AppSettings::DisplayTarget::main), false},
        ReadingCase{"OtherDisplay", "displayTarget", "external",
                    QVariant::fromValue(AppSettings::DisplayTarget::activeWindow), true},
        ReadingCase{"EmptyArrayIsEmpty", "ignoredBundleIDs", Array{}, strings({}), false},
        ReadingCase{"ArrayWithANumber", "ignoredBundleIDs", Array{DefaultsValue(1)},
                    strings(AppSettings::defaultIgnoredBundleIDs()), true},
        ReadingCase{"MixedArray", "ignoredBundleIDs", Array{DefaultsValue("org.example.a"), DefaultsValue(2)},
                    strings(AppSettings::defaultIgnoredBundleIDs()), true},
        ReadingCase{"StringIsNoArray", "ignoredBundleIDs", "org.example.a",
                    strings(AppSettings::defaultIgnoredBundleIDs()), true},
        ReadingCase{"Strings", "notTaskKeys", Array{DefaultsValue("site:news.example"), DefaultsValue("app|x")},
                    strings({"site:news.example", "app|x"}), false},
        ReadingCase{"DictionaryIsNoArray", "distractionHosts", DefaultsValue::Dictionary{}, strings({}), true}),
    [](const auto& info) { return info.param.name; });

// What an assignment leaves is what the next start reads: out-of-range minutes are brought to
// the nearest bound that reading accepts, and logged.
TEST_F(Settings, MinutesAssignedOutOfRangeAreClampedAsReadingWould) {
    struct Case {
        const char* key;
        void (AppSettings::*set)(int);
        int assigned;
        int kept;
    };
    const Case cases[] = {
        {"deepFocusMinutes", &AppSettings::setDeepFocusMinutes, -5, 1},
        {"deepFocusMinutes", &AppSettings::setDeepFocusMinutes, 0, 1},
        {"deepFocusMinutes", &AppSettings::setDeepFocusMinutes, 1441, 1440},
        {"deepFocusMinutes", &AppSettings::setDeepFocusMinutes, 1440, 1440},
        {"eveningMinutes", &AppSettings::setEveningMinutes, 2000, 1439},
        {"eveningMinutes", &AppSettings::setEveningMinutes, -1, 0},
        {"eveningMinutes", &AppSettings::setEveningMinutes, 0, 0},
        {"focusMinutes", &AppSettings::setFocusMinutes, 0, 1},
        {"focusMinutes", &AppSettings::setFocusMinutes, std::numeric_limits<int>::max(), 1440},
        {"focusMinutes", &AppSettings::setFocusMinutes, 25, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " " + std::to_string(c.assigned));
        sink = std::make_shared<platform::RecordingLogSink>();
        auto s = make();
        (s.get()->*c.set)(c.assigned);
        EXPECT_EQ(s->property(c.key).toInt(), c.kept);
        EXPECT_EQ(defaults.value(c.key), DefaultsValue(c.kept));
        EXPECT_EQ(make()->property(c.key).toInt(), c.kept);
        const auto entries = sink->entries();
        if (c.kept == c.assigned) {
            EXPECT_TRUE(entries.empty());
        } else {
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].message, std::string("Réglage ") + c.key + " hors limites (" +
                                              std::to_string(c.assigned) + ") : " + std::to_string(c.kept) + " retenu");
        }
    }
    // The deep-focus question is never prepared after a negative time, the evening never
    // falls on the next day.
    auto s = make();
    s->setDeepFocusMinutes(-5);
    EXPECT_GT(s->thresholds().deepFocusDuration, 0);
    s->setEveningMinutes(2000);
    EXPECT_EQ(s->eveningDate(), Calendar("Europe/Paris", "fr_FR").date(2024, 5, 1, 23, 59));
}

TEST_F(Settings, FirstLaunchDateIsKeptOrReplacedWhenUnreadable) {
    const Date earlier = launch - 5 * 86'400.0;
    defaults.inner.set("firstLaunchDate", earlier);
    EXPECT_EQ(make()->firstLaunchDate(), earlier);
    EXPECT_EQ(defaults.writes.count("firstLaunchDate"), 0u);

    defaults.inner.set("firstLaunchDate", earlier.seconds);  // a number, not a date
    EXPECT_EQ(make()->firstLaunchDate(), launch);
    EXPECT_EQ(defaults.value("firstLaunchDate"), DefaultsValue(launch));
    EXPECT_EQ(sink->entries().size(), 1u);
}

TEST_F(Settings, FirstDayCapsEndAfterExactly86400Seconds) {
    auto s = make();
    const auto balanced = Thresholds::standard();
    // Elapsed time since the first launch, and whether the caps apply.
    const std::vector<std::pair<Duration, bool>> cases{
        {0, true}, {86'399, true}, {86'399.5, true}, {86'400, false}, {200'000, false}, {-3'600, true}};
    for (const auto& [elapsed, capped] : cases) {
        clock.set(launch + elapsed);
        EXPECT_EQ(s->thresholds(), capped ? balanced.firstDay() : balanced) << elapsed;
    }

    clock.set(launch + 2 * 86'400.0);
    s->setDeepFocusMinutes(45);
    EXPECT_EQ(s->thresholds().deepFocusDuration, 2700);
    s->setSensitivity(Sensitivity::gentle);
    EXPECT_EQ(s->thresholds(), Thresholds::forSensitivity(Sensitivity::gentle, 2700));

    // Demo mode gives the presentation set untouched, first day or not.
    s->setDemoMode(true);
    clock.set(launch + 10);
    EXPECT_EQ(s->thresholds(), Thresholds::presentation());
}

struct Assignment {
    const char* property;
    QVariant value;
    DefaultsValue stored;
};

TEST_F(Settings, EveryAssignmentWritesItsKeyAndNotifiesOnlyOnChange) {
    auto s = make();
    defaults.writes.clear();
    std::vector<Assignment> assignments{
        {"sensitivity", QVariant::fromValue(Sensitivity::strict), "strict"},
        {"deepFocusMinutes", 30, 30},
        {"ignoredBundleIDs", QStringList{"org.example.a"}, Array{DefaultsValue("org.example.a")}},
        {"notTaskKeys", QStringList{"site:x.example"}, Array{DefaultsValue("site:x.example")}},
        {"distractionHosts", QStringList{"news.example", "video.example"},
         Array{DefaultsValue("news.example"), DefaultsValue("video.example")}},
        {"notchAppearance", QVariant::fromValue(AppSettings::NotchAppearance::pill), "pill"},
        {"displayTarget", QVariant::fromValue(AppSettings::DisplayTarget::main), "main"},
        {"eveningMinutes", 1200, 1200},
        {"focusMinutes", 25, 25},
    };
    const auto* meta = s->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
        const auto property = meta->property(i);
        if (property.isWritable() && property.metaType() == QMetaType::fromType<bool>()) {
            const bool flipped = !property.read(s.get()).toBool();
            assignments.push_back({property.name(), flipped, flipped});
        }
    }
    // Every writable property is covered: none escapes its key.
    int writable = 0;
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) writable += meta->property(i).isWritable();
    ASSERT_EQ(static_cast<int>(assignments.size()), writable);

    for (const auto& a : assignments) {
        const auto property = meta->property(meta->indexOfProperty(a.property));
        SignalCounter counter;
        QObject::connect(s.get(), property.notifySignal(), &counter,
                         counter.metaObject()->method(counter.metaObject()->indexOfSlot("hit()")));
        ASSERT_TRUE(property.write(s.get(), a.value)) << a.property;
        EXPECT_EQ(defaults.value(a.property), a.stored) << a.property;
        EXPECT_EQ(counter.count, 1) << a.property;
        // The same value again, a list as a fresh but equal copy: written, not notified.
        ASSERT_TRUE(property.write(s.get(), QVariant(a.value)));
        EXPECT_EQ(counter.count, 1) << a.property;
        EXPECT_EQ(defaults.writes[a.property], 2) << a.property;
    }
}

// An assignment that did not reach the file holds for the session, and the settings say it
// was not saved, and why, as the command line says it. The next assignment that is saved writes
// it again with its own, and then the notice goes; a value put back as the file has it is lost
// to no one. (That a write of another key by someone else saves none of it is the store's
// doing: it undoes a change that did not reach the file.)
TEST_F(Settings, AnAssignmentNotSavedHoldsAndIsToldUntilTheFileHasIt) {
    auto s = make();
    s->setSensitivity(Sensitivity::strict);
    SignalCounter told;
    QObject::connect(s.get(), &AppSettings::notSavedTextChanged, &told, &SignalCounter::hit);
    SignalCounter quiet;
    QObject::connect(s.get(), &AppSettings::quietInFullScreenChanged, &quiet, &SignalCounter::hit);

    defaults.refuses = "Permission denied";
    s->setQuietInFullScreen(false);
    EXPECT_FALSE(s->quietInFullScreen());
    EXPECT_EQ(quiet.count, 1);
    EXPECT_EQ(defaults.value("quietInFullScreen"), std::nullopt);
    const QString notSaved = QString::fromUtf8("Not saved: Quenlot can\u2019t write its settings file (Permission denied).");
    EXPECT_EQ(s->notSavedText(), notSaved);
    EXPECT_EQ(s->property("notSavedText").toString(), notSaved);
    EXPECT_EQ(told.count, 1);
    // Strict again: the file has it already.
    s->setSensitivity(Sensitivity::gentle);
    s->setSensitivity(Sensitivity::strict);
    EXPECT_EQ(s->notSavedText(), notSaved);

    defaults.refuses = "No space left on device";
    s->setDriftRemindersEnabled(false);
    EXPECT_FALSE(s->driftRemindersEnabled());
    EXPECT_TRUE(s->notSavedText().contains("(No space left on device)")) << s->notSavedText().toStdString();
    EXPECT_EQ(told.count, 2);

    defaults.refuses.reset();
    s->setSwitcherOnHover(false);
    EXPECT_EQ(s->notSavedText(), QString());
    EXPECT_EQ(told.count, 3);
    EXPECT_EQ(defaults.value("switcherOnHover"), DefaultsValue(false));
    EXPECT_EQ(defaults.value("quietInFullScreen"), DefaultsValue(false));
    EXPECT_EQ(defaults.value("driftRemindersEnabled"), DefaultsValue(false));
    EXPECT_EQ(defaults.value("sensitivity"), DefaultsValue("strict"));
    EXPECT_EQ(quiet.count, 1);
}

// What the file refused (a full disk) is written once it takes writes again, without another
// change: by a try on the scheduler, a second after, then after twice the wait before, up to
// 30 s; or at the end, when the space comes back just before quitting. The first launch date
// refused at a first start waits in the same way. The notice goes once the file has it all.
TEST_F(Settings, WhatTheFileRefusedIsWrittenOnceItTakesWritesAgain) {
    struct Case {
        const char* name;
        bool firstStart;  // refused from the start: the first launch date
        bool whileRunning;  // else only just before quitting
    };
    for (const auto c : {Case{"a setting, the space back while running", false, true},
                         Case{"a setting, the space back just before quitting", false, false},
                         Case{"the first launch date, the space back while running", true, true}}) {
        SCOPED_TRACE(c.name);
        CountingDefaults disk;
        platform::VirtualClock virtualClock;
        platform::VirtualScheduler scheduler(virtualClock);
        const std::string key = c.firstStart ? "firstLaunchDate" : "quietInFullScreen";
        const DefaultsValue expected = c.firstStart ? DefaultsValue(launch) : DefaultsValue(false);
        {
            if (c.firstStart) disk.refuses = "No space left on device";
            auto s = makeOver(disk);
            s->retryWith(scheduler);
            SignalCounter saved;
            QObject::connect(s.get(), &AppSettings::saved, &saved, &SignalCounter::hit);
            disk.refuses = "No space left on device";
            if (!c.firstStart) s->setQuietInFullScreen(false);
            EXPECT_TRUE(s->notSavedText().contains("(No space left on device)")) << s->notSavedText().toStdString();

            // Tried 1, 3, 7, 15 and 31 s after the refusal, and next at 61 s.
            scheduler.advance(60.5);
            EXPECT_EQ(disk.writes[key], 6);
            EXPECT_EQ(disk.value(key), std::nullopt);
            disk.refuses.reset();
            if (c.whileRunning) {
                scheduler.advance(0.5);
                EXPECT_EQ(disk.value(key), expected);
                EXPECT_EQ(s->notSavedText(), QString());
                EXPECT_EQ(saved.count, 1);
                scheduler.advance(300);
                EXPECT_EQ(disk.writes[key], 7) << "no more tries";
            }
        }
        EXPECT_EQ(disk.value(key), expected);
    }
}

TEST_F(Settings, RoundTripAcrossTwoInstancesOnOneFile) {
    std::string pattern = (std::filesystem::temp_directory_path() / "quenlot-settings-XXXXXX").string();
    const std::filesystem::path root = ::mkdtemp(pattern.data());
    const auto folder = root / "com.quenlot.app";
    const platform::Logger logger("com.quenlot.app", "Persistence", {platform::LogLevel::debug, false, sink});
    {
        platform::FileUserDefaults file(folder, clock, logger);
        auto s = makeOver(file);
        s->setSensitivity(Sensitivity::gentle);
        s->setIgnoredBundleIDs({});
        s->setNotTaskKeys({"site:news.example"});
        s->setDisplayTarget(AppSettings::DisplayTarget::builtIn);
        s->setEveningMinutes(1260);
        s->setHapticFeedback(false);
        s->setDemoMode(true);
    }
    clock.advance(3 * 86'400.0);
    platform::FileUserDefaults file(folder, clock, logger);
    auto s = makeOver(file);
    EXPECT_EQ(s->sensitivity(), Sensitivity::gentle);
    EXPECT_TRUE(s->ignoredBundleIDs().isEmpty());
    EXPECT_EQ(s->notTaskKeys(), QStringList{"site:news.example"});
    EXPECT_EQ(s->displayTarget(), AppSettings::DisplayTarget::builtIn);
    EXPECT_EQ(s->eveningMinutes(), 1260);
    EXPECT_FALSE(s->hapticFeedback());
    EXPECT_TRUE(s->demoMode());
    EXPECT_TRUE(s->switcherOnHover());
    EXPECT_EQ(s->firstLaunchDate(), launch);
    EXPECT_TRUE(sink->entries().empty());
    std::filesystem::remove_all(root);
}

TEST_F(Settings, EffectiveIgnoredIdentifiersAddTheApplicationItself) {
    auto s = make();
    s->setIgnoredBundleIDs({});
    EXPECT_EQ(s->effectiveIgnoredBundleIDs(), (std::unordered_set<std::string>{"com.quenlot.app"}));
    EXPECT_TRUE(make(std::nullopt)->effectiveIgnoredBundleIDs().empty());

    const auto& list = AppSettings::defaultIgnoredBundleIDs();
    EXPECT_EQ(list.first(), "com.apple.Spotlight");
    EXPECT_EQ(list.at(11), "com.apple.wallpaper.agent");
    EXPECT_TRUE(list.contains("org.gnome.Shell"));
    EXPECT_EQ(static_cast<qsizetype>(QSet<QString>(list.begin(), list.end()).size()), list.size());
}

struct EveningCase {
    std::string name;
    std::int64_t nowUnix;
    int eveningMinutes;
    std::int64_t expectedUnix;
    friend void PrintTo(const EveningCase& c, std::ostream* os) { *os << c.name; }
};

class EveningTime : public Settings, public testing::WithParamInterface<EveningCase> {};

TEST_P(EveningTime, IsTodayInTheLocalZone) {
    const auto& c = GetParam();
    auto s = make();
    s->setEveningMinutes(c.eveningMinutes);
    clock.set(Date::fromUnix(static_cast<double>(c.nowUnix)));
    EXPECT_EQ(s->eveningDate(), Date::fromUnix(static_cast<double>(c.expectedUnix)));
}

// Paris moves to summer time on 2024-03-31 at 02:00 and back on 2024-10-27 at 03:00.
INSTANTIATE_TEST_SUITE_P(
    AcrossClockChanges, EveningTime,
    testing::Values(EveningCase{"WinterDay", 1'711'800'000, 1110, 1'711'819'800},        // 18:30 = 17:30Z
                    EveningCase{"SpringForwardDay", 1'711'886'400, 1110, 1'711'902'600},  // 18:30 = 16:30Z
                    EveningCase{"SkippedTimeTakesTheNext", 1'711'886'400, 150, 1'711'846'800},  // 03:00
                    EveningCase{"RepeatedTimeTakesTheFirst", 1'730'030'400, 150, 1'729'989'000},  // 02:30 CEST
                    EveningCase{"FallBackDay", 1'730'030'400, 1110, 1'730'050'200},       // 18:30 = 17:30Z
                    EveningCase{"Midnight", 1'730'030'400, 0, 1'729'980'000}),
    [](const auto& info) { return info.param.name; });

TEST_F(Settings, SetEveningTimeStoresLocalHourAndMinute) {
    auto s = make();
    s->setEveningTime(Date::fromUnix(1'714'626'300));  // 07:05 in Paris
    EXPECT_EQ(s->eveningMinutes(), 425);
    EXPECT_EQ(defaults.value("eveningMinutes"), DefaultsValue(425));
    s->setEveningTime(Date::fromUnix(1'729'992'600));  // 02:30 the second time, after falling back
    EXPECT_EQ(s->eveningMinutes(), 150);
}

} // namespace

#include "AppSettingsTests.moc"
