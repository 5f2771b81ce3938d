// The Linux idle session where there is no display and no bus: it says so once per source and
// reports nothing.
#include "platform/linux/LinuxIdleSession.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace platform {
namespace {

using ::testing::UnorderedElementsAre;

TEST(LinuxIdleSession, WithoutDisplayOrBusesItLogsOnceAndReportsNothing) {
    // Before anything opens the buses: both point at sockets that do not exist.
    ::unsetenv("DISPLAY");
    ::setenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=/nonexistent/quenlot-system-bus", 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quenlot-session-bus", 1);

    auto sink = std::make_shared<RecordingLogSink>();
    LinuxIdleSession session(Logger("test", "Engine", LogConfiguration{LogLevel::debug, false, sink}));
    EXPECT_TRUE(session.hasSettled());
    EXPECT_EQ(session.secondsSinceLastInput(), std::nullopt);
    EXPECT_EQ(session.secondsSinceLastInput(), std::nullopt);

    std::vector<std::string> lines;
    for (const auto& e : sink->entries()) lines.push_back(e.message);
    EXPECT_THAT(lines, UnorderedElementsAre(
                           "Pas d'écran X (DISPLAY vide) : l'inactivité du clavier et de la souris n'est pas suivie",
                           "Bus système injoignable : verrouillage, veille et changements de session non suivis",
                           "Bus de session injoignable : économiseurs d'écran non suivis"));
}

} // namespace
} // namespace platform
