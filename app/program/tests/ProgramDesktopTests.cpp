// The quenlot program on the headless desktop: one copy per user, a clean end on Ctrl+C with
// the store in place, and a one-line refusal without a display.
#include "platform/InstanceLock.h"
#include "platform/testing/Wait.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>

namespace {

using platform::testing::waitUntil;

QByteArray fileText(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ProgramDesktopTests, ASecondCopyRefusesToStartAndCtrlCEndsTheFirstCleanly) {
    const auto lock = platform::InstanceLock::standardFile("com.quenlot.app");
    ASSERT_TRUE(lock.has_value()) << "the headless desktop sets XDG_RUNTIME_DIR";
    QProcess first;
    first.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(first.waitForStarted(20000));
    const auto pid = QByteArray::number(first.processId());
    // It runs once its lock names it.
    ASSERT_TRUE(waitUntil([&] { return fileText(*lock).trimmed() == pid; })) << first.readAllStandardError().toStdString();

    QProcess second;
    second.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(20000));
    EXPECT_EQ(second.exitCode(), 1);
    const auto refusal = second.readAllStandardError();
    EXPECT_TRUE(refusal.contains("already running") && refusal.contains(pid)) << refusal.toStdString();
    EXPECT_EQ(first.state(), QProcess::Running);

    ::kill(static_cast<pid_t>(first.processId()), SIGINT);
    ASSERT_TRUE(first.waitForFinished(20000));
    EXPECT_EQ(first.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first.exitCode(), 0) << first.readAllStandardError().toStdString();

    // The store stayed on disk, and the lock is free again.
    const char* data = std::getenv("XDG_DATA_HOME");
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(data) / "com.quenlot.app" / "Quenlot.store"));
    EXPECT_TRUE(std::holds_alternative<platform::InstanceLock>(platform::InstanceLock::acquire(*lock)));
}

TEST(ProgramDesktopTests, WithoutADisplayItSaysSoInOneLine) {
    QProcess program;
    auto environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUENLOT_PROGRAM), {});
    ASSERT_TRUE(program.waitForFinished(20000));
    EXPECT_EQ(program.exitCode(), 1);
    const auto message = program.readAllStandardError();
    EXPECT_EQ(message, "quenlot: no X display: DISPLAY is not set\n");
}

} // namespace
