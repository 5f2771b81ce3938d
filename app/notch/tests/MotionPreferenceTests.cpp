// The desktop's reduce-motion preference: KDE's rule over its files, KDE's files followed in a
// throw-away config folder, GNOME's setting through GSettings' memory backend.
#include "notch/MotionPreference.h"

#include "platform/testing/Wait.h"

#include <QDir>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#undef signals
#include <gio/gio.h>
#define signals Q_SIGNALS

#include <gtest/gtest.h>

using namespace quenlot;

namespace {

// Sets environment variables for one test and puts the old values back.
class ScopedEnv {
public:
    ScopedEnv(std::initializer_list<std::pair<const char*, QByteArray>> values) {
        for (const auto& [name, value] : values) {
            saved_.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
            qputenv(name, value);
        }
    }
    ~ScopedEnv() {
        for (const auto& s : saved_) {
            if (s.wasSet) {
                qputenv(s.name, s.value);
            } else {
                qunsetenv(s.name);
            }
        }
    }

private:
    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved_;
};

TEST(MotionPreference, KdeRuleOverItsFiles) {
    struct Case {
        const char* name;
        QStringList files;  // the user's first
        std::optional<bool> off;
    };
    const Case cases[] = {
        {"factor 0 turns animations off", {"[KDE]\nAnimationDurationFactor=0\n"}, true},
        {"a slower or faster factor keeps them", {"[KDE]\nAnimationDurationFactor=0.5\n"}, false},
        {"spaces and other keys around it", {"[General]\nX=1\n\n[KDE]\n# c\nLookAndFeel=a\nAnimationDurationFactor = 0 \n"},
         true},
        {"an immutable entry is the same key", {"[KDE]\nAnimationDurationFactor[$i]=0\n"}, true},
        {"the key in another group", {"[General]\nAnimationDurationFactor=0\n[KDE]\n"}, std::nullopt},
        {"a nested group is another group", {"[KDE][Sub]\nAnimationDurationFactor=0\n"}, std::nullopt},
        {"not a number", {"[KDE]\nAnimationDurationFactor=none\n"}, std::nullopt},
        {"no file sets it", {"", "[KDE]\nSingleClick=false\n"}, std::nullopt},
        {"the system's file when the user's is silent", {"[KDE]\nSingleClick=false\n", "[KDE]\nAnimationDurationFactor=0\n"},
         true},
        {"the user's file wins", {"[KDE]\nAnimationDurationFactor=1\n", "[KDE]\nAnimationDurationFactor=0\n"}, false},
        {"Windows line ends", {"[KDE]\r\nAnimationDurationFactor=0\r\n"}, true},
    };
    for (const auto& c : cases) EXPECT_EQ(kdeAnimationsOff(c.files), c.off) << c.name;
}

void writeAtomically(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
    ASSERT_TRUE(file.commit());
}

TEST(MotionPreference, FollowsKdeFilesOnAKdeDesktop) {
    QTemporaryDir home;
    QTemporaryDir system;
    ASSERT_TRUE(home.isValid() && system.isValid());
    const ScopedEnv env{{"XDG_CURRENT_DESKTOP", "KDE"},
                        {"XDG_CONFIG_HOME", home.path().toUtf8()},
                        {"XDG_CONFIG_DIRS", system.path().toUtf8()}};
    const QString user = QDir(home.path()).filePath("kdeglobals");
    writeAtomically(user, "[KDE]\nAnimationDurationFactor=0\n");

    MotionPreference preference;
    QSignalSpy changed(&preference, &MotionPreference::reduceMotionChanged);
    preference.followDesktop();
    EXPECT_EQ(preference.source(), MotionPreference::Source::kde);
    EXPECT_TRUE(preference.reduceMotion());

    // KDE replaces the file when it saves; the change is still seen, and seen again after.
    writeAtomically(user, "[KDE]\nAnimationDurationFactor=1\n");
    EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));
    writeAtomically(user, "[KDE]\nAnimationDurationFactor=0\n");
    EXPECT_TRUE(platform::testing::waitUntil([&] { return preference.reduceMotion(); }));
    // The file removed: back to the default.
    ASSERT_TRUE(QFile::remove(user));
    EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));
    EXPECT_EQ(changed.count(), 4);
}

TEST(MotionPreference, WithoutAnySettingMotionStaysOn) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const ScopedEnv env{{"XDG_CURRENT_DESKTOP", "KDE"},
                        {"XDG_CONFIG_HOME", QDir(home.path()).filePath("missing").toUtf8()},
                        {"XDG_CONFIG_DIRS", home.path().toUtf8()}};
    MotionPreference preference;
    preference.followDesktop();
    EXPECT_FALSE(preference.reduceMotion());
}

TEST(MotionPreference, FollowsGnomeSetting) {
    // GSettings keeps its backend for the process: the memory one, so nothing real is read or
    // written.
    const ScopedEnv env{{"XDG_CURRENT_DESKTOP", "GNOME"}, {"GSETTINGS_BACKEND", "memory"}};
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, "org.gnome.desktop.interface", TRUE)
                                     : nullptr;
    if (!schema) GTEST_SKIP() << "GNOME's desktop schemas are not installed";
    g_settings_schema_unref(schema);
    GSettings* settings = g_settings_new("org.gnome.desktop.interface");
    g_settings_set_boolean(settings, "enable-animations", FALSE);

    MotionPreference preference;
    preference.followDesktop();
    EXPECT_EQ(preference.source(), MotionPreference::Source::gnome);
    EXPECT_TRUE(preference.reduceMotion());

    g_settings_set_boolean(settings, "enable-animations", TRUE);
    EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));
    g_settings_set_boolean(settings, "enable-animations", FALSE);
    EXPECT_TRUE(platform::testing::waitUntil([&] { return preference.reduceMotion(); }));
    g_object_unref(settings);
}

} // namespace
