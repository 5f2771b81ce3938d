// The tests' own bus on a machine with a desktop: the service files a session bus reads there
// (a notification server that waits for its shell, a tray watcher that never comes) are not
// seen, and only the test's own folder of services is.
#include "platform/testing/PrivateBus.h"

#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ::testing::UnorderedElementsAre;

// A service file for `name` in `folder`/dbus-1/services, whose program never takes the name.
void declareService(const QString& folder, const QString& name) {
    const QString services = folder + QStringLiteral("/dbus-1/services");
    ASSERT_TRUE(QDir().mkpath(services));
    QFile file(services + QLatin1Char('/') + name + QStringLiteral(".service"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=/bin/sleep 1000\n").arg(name).toUtf8());
}

// Sets an environment variable for one test, inherited by the daemons it starts.
struct ScopedVariable {
    const char* name;
    QByteArray saved = qgetenv(name);
    bool wasSet = qEnvironmentVariableIsSet(name);
    ScopedVariable(const char* variable, const QString& value) : name(variable) { qputenv(name, value.toUtf8()); }
    ~ScopedVariable() { wasSet ? qputenv(name, saved) : qunsetenv(name); }
};

TEST(PrivateBus, StartsNoServiceOfTheMachineAndThoseOfItsOwnFolder) {
    // Every folder a session bus of the machine reads.
    QTemporaryDir runtime, dataHome, dataDir, own;
    for (const auto* folder : {&runtime, &dataHome, &dataDir}) {
        ASSERT_NO_FATAL_FAILURE(declareService(folder->path(), QStringLiteral("org.freedesktop.Notifications")));
        ASSERT_NO_FATAL_FAILURE(declareService(folder->path(), QStringLiteral("org.kde.StatusNotifierWatcher")));
    }
    ASSERT_NO_FATAL_FAILURE(declareService(own.path(), QStringLiteral("org.example.Own")));
    const ScopedVariable runtimeDir("XDG_RUNTIME_DIR", runtime.path()), home("XDG_DATA_HOME", dataHome.path()),
        dirs("XDG_DATA_DIRS", dataDir.path());

    platform::testing::PrivateBus bus({}, own.path() + QStringLiteral("/dbus-1/services"));
    auto connection = bus.connect();
    ASSERT_TRUE(connection.isConnected()) << "dbus-daemon did not start";
    const QDBusReply<QStringList> names = connection.interface()->call(QStringLiteral("ListActivatableNames"));
    ASSERT_TRUE(names.isValid()) << names.error().message().toStdString();
    std::vector<std::string> activatable;
    for (const auto& name : names.value()) activatable.push_back(name.toStdString());
    EXPECT_THAT(activatable, UnorderedElementsAre("org.freedesktop.DBus", "org.example.Own"));
}

} // namespace
