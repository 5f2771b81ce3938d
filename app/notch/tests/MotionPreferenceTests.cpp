// The desktop's reduce-motion preference: KDE's rule over its files, KDE's files followed in a
// throw-away config folder, GNOME's setting through GSettings' memory backend, and the settings
// portal stubbed on a private bus.
#include "notch/MotionPreference.h"

#include "platform/testing/PrivateBus.h"
#include "platform/testing/Wait.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSignalSpy>
#include <QTemporaryDir>

// GIO's headers name a member "signals", which Qt defines as a keyword; files compiled together
// may have Qt's definition in force here.
#pragma push_macro("signals")
#undef signals
#include <gio/gio.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <utility>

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

// A KDE desktop whose user and system configuration folders are the test's own.
struct KdeDesktop {
    QTemporaryDir home;
    QTemporaryDir system;
    ScopedEnv env{{"XDG_CURRENT_DESKTOP", "KDE"},
                  {"XDG_CONFIG_HOME", home.path().toUtf8()},
                  {"XDG_CONFIG_DIRS", system.path().toUtf8()}};
    QString userFile() const { return QDir(home.path()).filePath("kdeglobals"); }
    QString systemFile() const { return QDir(system.path()).filePath("kdeglobals"); }
};

TEST(MotionPreference, FollowsKdeFilesOnAKdeDesktop) {
    KdeDesktop kde;
    ASSERT_TRUE(kde.home.isValid() && kde.system.isValid());
    const QString user = kde.userFile();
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

// The user's kdeglobals linked to a named pipe (opening it would wait for a writer): it is no
// file, and the system's rule holds, at once.
TEST(MotionPreference, AKdeFileThatIsANamedPipeIsPassedOver) {
    KdeDesktop kde;
    ASSERT_TRUE(kde.home.isValid() && kde.system.isValid());
    writeAtomically(kde.systemFile(), "[KDE]\nAnimationDurationFactor=0\n");
    ASSERT_EQ(::mkfifo(QFile::encodeName(kde.userFile()).constData(), 0600), 0);

    MotionPreference preference;
    preference.followDesktop();
    EXPECT_EQ(preference.source(), MotionPreference::Source::kde);
    EXPECT_TRUE(preference.reduceMotion());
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

// The portal's settings interface: the values it holds, ReadOne (or only Read, as its first
// version), and SettingChanged when the test changes one. A held portal answers only when the
// test releases it.
class PortalStub : public QDBusVirtualObject {
public:
    QMap<QPair<QString, QString>, QVariant> values;
    bool onlyRead = false;
    bool holding = false;
    QList<QDBusMessage> held;

    explicit PortalStub(QDBusConnection bus) : bus_(std::move(bus)) {}

    QString introspect(const QString&) const override { return {}; }
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (holding) {
            held.append(message);
            return true;
        }
        answer(message, connection);
        return true;
    }
    void release() {
        holding = false;
        for (const auto& message : std::exchange(held, {})) answer(message, bus_);
    }
    void answer(const QDBusMessage& message, const QDBusConnection& connection) {
        const bool readOne = message.member() == "ReadOne" && !onlyRead;
        if (!readOne && message.member() != "Read") {
            connection.send(message.createErrorReply(QDBusError::UnknownMethod, "no such method"));
            return;
        }
        const auto args = message.arguments();
        const auto key = qMakePair(args.value(0).toString(), args.value(1).toString());
        if (!values.contains(key)) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such key"));
            return;
        }
        const QVariant value = readOne ? values[key] : QVariant::fromValue(QDBusVariant(values[key]));
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(value))));
    }
    void change(const QString& group, const QString& key, const QVariant& value) {
        values[qMakePair(group, key)] = value;
        auto signal = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                 "SettingChanged");
        signal << group << key << QVariant::fromValue(QDBusVariant(value));
        bus_.send(signal);
    }

private:
    QDBusConnection bus_;
};

TEST(MotionPreference, FollowsTheSettingsPortal) {
    platform::testing::PrivateBus bus;
    QDBusConnection service = bus.connect();
    ASSERT_TRUE(service.isConnected()) << "no private bus";
    for (const bool firstVersion : {false, true}) {
        SCOPED_TRACE(firstVersion ? "Read only" : "ReadOne");
        PortalStub portal(service);
        portal.onlyRead = firstVersion;
        portal.values[{"org.gnome.desktop.interface", "enable-animations"}] = false;
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
        ASSERT_TRUE(service.registerService("org.freedesktop.portal.Desktop"));

        MotionPreference preference;
        preference.followPortal(bus.connect());
        EXPECT_EQ(preference.source(), MotionPreference::Source::portal);
        EXPECT_TRUE(platform::testing::waitUntil([&] { return preference.reduceMotion(); }));

        portal.change("org.gnome.desktop.interface", "enable-animations", true);
        EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));
        // KDE's factor, handed on as kdeglobals' text; other keys change nothing.
        portal.change("org.kde.kdeglobals.KDE", "AnimationDurationFactor", "0");
        EXPECT_TRUE(platform::testing::waitUntil([&] { return preference.reduceMotion(); }));
        portal.change("org.gnome.desktop.interface", "gtk-theme", "Adwaita");
        portal.change("org.kde.kdeglobals.KDE", "AnimationDurationFactor", 0.5);
        EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));

        service.unregisterService("org.freedesktop.portal.Desktop");
        service.unregisterObject("/org/freedesktop/portal/desktop");
    }
}

// The session bus came back as another daemon: the portal there is read and followed, the one
// on the lost connection no longer, and its answer to a read from before the return, coming
// after the new portal's, changes nothing.
TEST(MotionPreference, FollowsThePortalOnTheSessionBusThatCameBack) {
    platform::testing::PrivateBus lost, back;
    QDBusConnection oldService = lost.connect(), service = back.connect();
    ASSERT_TRUE(oldService.isConnected() && service.isConnected()) << "no private bus";
    PortalStub oldPortal(oldService), portal(service);
    oldPortal.values[{"org.gnome.desktop.interface", "enable-animations"}] = true;
    oldPortal.holding = true;
    portal.values[{"org.gnome.desktop.interface", "enable-animations"}] = false;
    for (const auto& [connection, stub] : {std::pair{&oldService, &oldPortal}, std::pair{&service, &portal}}) {
        ASSERT_TRUE(connection->registerVirtualObject("/org/freedesktop/portal/desktop", stub));
        ASSERT_TRUE(connection->registerService("org.freedesktop.portal.Desktop"));
    }

    MotionPreference preference;
    auto oldClient = lost.connect();
    preference.followPortal(oldClient);
    ASSERT_TRUE(platform::testing::waitUntil([&] { return oldPortal.held.size() == 2; }));
    preference.moveToBus(back.connect());
    EXPECT_TRUE(platform::testing::waitUntil([&] { return preference.reduceMotion(); }));

    // Once a call from the old portal's connection and then one from ours are answered, what
    // that portal sent before them has come.
    auto lostHasSpoken = [&] {
        ASSERT_TRUE(oldService.interface()->isServiceRegistered("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(oldClient.interface()->isServiceRegistered("org.freedesktop.portal.Desktop"));
        QCoreApplication::processEvents();
    };
    oldPortal.release();
    lostHasSpoken();
    EXPECT_TRUE(preference.reduceMotion()) << "a late answer from the lost bus was taken";
    oldPortal.change("org.gnome.desktop.interface", "enable-animations", true);
    lostHasSpoken();
    EXPECT_TRUE(preference.reduceMotion()) << "the lost bus's portal is still followed";
    portal.change("org.gnome.desktop.interface", "enable-animations", true);
    EXPECT_TRUE(platform::testing::waitUntil([&] { return !preference.reduceMotion(); }));
}

} // namespace
