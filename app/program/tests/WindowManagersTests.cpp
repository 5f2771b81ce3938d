// The journeys put the window managers users have in place of the desktop's own and bring it
// back after. Each counts as started once it handles requests, whatever the manager before it
// was still doing, and a manager that does not make way is ended rather than waited on.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <csignal>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

const WindowManager& manager(const char* binary) {
    static const std::vector<WindowManager> all = windowManagers();
    for (const WindowManager& each : all) {
        if (std::string(each.binary) == binary) return each;
    }
    throw std::invalid_argument(binary);
}

// Whether the process is gone, or only waits for its parent to hear of its end.
bool hasEnded(qint64 pid) {
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return true;
    const QByteArray line = stat.readAll();
    const qsizetype afterName = line.lastIndexOf(')');
    return afterName < 0 || line.mid(afterName + 2, 1) == "Z";
}

// A manager stopped where it stands holds its name on its check window but reads nothing: the
// state of one that has named itself and not yet started reading.
class Stopped {
public:
    explicit Stopped(qint64 pid) : pid_(pid) { ::kill(static_cast<pid_t>(pid_), SIGSTOP); }
    Stopped(const Stopped&) = delete;
    Stopped& operator=(const Stopped&) = delete;
    ~Stopped() { ::kill(static_cast<pid_t>(pid_), SIGCONT); }

private:
    qint64 pid_;
};

TEST(WindowManagersTests, AManagerCountsAsRunningOnceItAnswersNotOnceItIsNamed) {
    const qint64 openbox = windowManagerPid();
    ASSERT_GT(openbox, 0);
    ASSERT_TRUE(windowManagerAnswers());
    {
        Stopped stopped(openbox);
        EXPECT_EQ(windowManagerName(), QStringLiteral("Openbox"));
        EXPECT_FALSE(windowManagerAnswers(1000));
    }
    EXPECT_TRUE(windowManagerAnswers());
}

// Openbox, restored as one case ends, named its check window before it read any request: the
// next case's manager, asked for at once, waited on it until something else woke it.
TEST(WindowManagersTests, AManagerReplacingAnOpenboxRestoredAMomentBeforeStarts) {
    for (const char* binary : {"metacity", "xfwm4"}) {
        for (int round = 0; round < 2; ++round) {
            ReplacedWindowManager replaced(manager(binary));
            ASSERT_TRUE(replaced.isReady()) << "round " << round << ": " << replaced.failure().toStdString();
            EXPECT_EQ(windowManagerName(), QString::fromLatin1(manager(binary).name));
        }
        EXPECT_EQ(windowManagerName(), QStringLiteral("Openbox"));
    }
}

// However long the manager in place would leave a replace request unread, its successor starts:
// the one in place is ended by its process id.
TEST(WindowManagersTests, AManagerThatDoesNotMakeWayIsEndedAndItsSuccessorStarts) {
    const qint64 openbox = windowManagerPid();
    ASSERT_GT(openbox, 0);
    {
        Stopped stopped(openbox);
        ReplacedWindowManager metacity(manager("metacity"));
        ASSERT_TRUE(metacity.isReady()) << metacity.failure().toStdString();
        EXPECT_TRUE(waitUntil([&] { return hasEnded(openbox); })) << "the stopped Openbox is still there";
    }
    EXPECT_EQ(windowManagerName(), QStringLiteral("Openbox"));
    EXPECT_TRUE(windowManagerAnswers());
}

// A shell command given up on ends with what it started: `sh` killed alone left its command
// running, and an `xfce4-panel --quit` left so quits whichever panel runs when it gets there.
TEST(WindowManagersTests, AShellCommandOutOfTimeEndsWithWhatItStarted) {
    const QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("started"));
    EXPECT_EQ(shell(QStringLiteral("sleep 600 & echo $! >%1; wait").arg(file), 2000), QString());
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const qint64 started = written.readAll().trimmed().toLongLong();
    ASSERT_GT(started, 0);
    EXPECT_TRUE(hasEnded(started)) << "what the command started runs on";
    EXPECT_EQ(shell(QStringLiteral("echo in time")), QStringLiteral("in time\n"));
}

} // namespace
