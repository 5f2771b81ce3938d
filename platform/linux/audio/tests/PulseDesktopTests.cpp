// The microphone as the headless desktop's sound server tells it: a null source as the default
// input, recorded from by parecord.
#include "platform/linux/PulseAudioInput.h"
#include "platform/VirtualScheduler.h"

#include "platform/testing/Wait.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace platform {
namespace {

using ::testing::ElementsAre;
using testing::waitUntil;

struct PulseDesktopTests : ::testing::Test {
    SystemClock clock;
    QtScheduler scheduler{clock};
    std::shared_ptr<RecordingLogSink> sink = std::make_shared<RecordingLogSink>();

    Logger logger() const { return Logger("test", "Engine", LogConfiguration{LogLevel::debug, false, sink}); }
    std::vector<std::string> logLines() const {
        std::vector<std::string> lines;
        for (const auto& e : sink->entries()) lines.push_back(e.message);
        return lines;
    }
};

// A recording that runs until the test ends it.
class Recording {
public:
    explicit Recording(QStringList arguments = {}) {
        process_.start(QStringLiteral("parecord"), arguments << QStringLiteral("--raw") << QStringLiteral("/dev/null"));
    }
    ~Recording() { stop(); }
    bool started() { return process_.waitForStarted(); }
    void stop() {
        if (process_.state() == QProcess::NotRunning) return;
        process_.terminate();
        if (!process_.waitForFinished(10000)) process_.kill();
        process_.waitForFinished();
    }

private:
    QProcess process_;
};

bool pactl(const QStringList& arguments) { return QProcess::execute(QStringLiteral("pactl"), arguments) == 0; }

TEST_F(PulseDesktopTests, ARecordingOnTheDefaultSourceFlipsItToInUseAndBack) {
    PulseAudioInput audio(scheduler, logger());
    ASSERT_TRUE(waitUntil([&] { return audio.defaultInput().device != 0; }));
    EXPECT_EQ(audio.defaultInput().status, 0);
    const auto mic = audio.defaultInput().device;
    audio.watchRunning(mic);
    std::vector<quint32> changes;
    const QObject whileChangesLive;  // the source outlives what the note writes into
    QObject::connect(&audio, &AudioInput::runningChanged, &whileChangesLive, [&](quint32 device) { changes.push_back(device); });
    EXPECT_EQ(audio.isRunningSomewhere(mic), false);

    Recording recording;
    ASSERT_TRUE(recording.started());
    EXPECT_TRUE(waitUntil([&] { return audio.isRunningSomewhere(mic) == true && !changes.empty(); }));
    recording.stop();
    EXPECT_TRUE(waitUntil([&] { return audio.isRunningSomewhere(mic) == false && changes.size() == 2; }));
    EXPECT_THAT(changes, ElementsAre(mic, mic));
    EXPECT_TRUE(logLines().empty());
}

TEST_F(PulseDesktopTests, ANewDefaultSourceIsAnnouncedAndAMonitorSourceIsNeverInUse) {
    PulseAudioInput audio(scheduler, logger());
    int announced = 0;
    const QObject whileAnnouncedLives;
    QObject::connect(&audio, &AudioInput::defaultInputChanged, &whileAnnouncedLives, [&] { ++announced; });
    // The first news: the server's default source, where there was none.
    ASSERT_TRUE(waitUntil([&] { return announced == 1; }));
    const auto mic = audio.defaultInput().device;
    ASSERT_NE(mic, 0u);

    ASSERT_TRUE(pactl({QStringLiteral("set-default-source"), QStringLiteral("test_sink.monitor")}));
    EXPECT_TRUE(waitUntil([&] { return announced == 2; }));
    const auto monitor = audio.defaultInput().device;
    EXPECT_NE(monitor, mic);
    audio.watchRunning(monitor);
    {
        Recording fromMonitor({QStringLiteral("--device=test_sink.monitor")});
        ASSERT_TRUE(fromMonitor.started());
        // The recorder shows up on the server, yet the monitor source stays free.
        Recording fromMic({QStringLiteral("--device=test_mic")});
        ASSERT_TRUE(fromMic.started());
        EXPECT_TRUE(waitUntil([&] { return audio.isRunningSomewhere(mic) == true; }));
        EXPECT_EQ(audio.isRunningSomewhere(monitor), false);
    }
    ASSERT_TRUE(pactl({QStringLiteral("set-default-source"), QStringLiteral("test_mic")}));
    EXPECT_TRUE(waitUntil([&] { return announced == 3 && audio.defaultInput().device == mic; }));
}

// A sound server of the test's own on its own socket, with one null source.
class PrivateServer {
public:
    PrivateServer(const QTemporaryDir& folder, const QString& socket) {
        QFile script(folder.filePath(QStringLiteral("server.pa")));
        if (!script.open(QIODevice::WriteOnly)) return;
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "load-module module-null-source source_name=spare_mic\n"
                                    "set-default-source spare_mic\n")
                         .arg(socket)
                         .toUtf8());
        script.close();
        process_.setProcessChannelMode(QProcess::ForwardedChannels);
        // Off the session bus, where the desktop's own server holds the sound server's name.
        auto environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        process_.setProcessEnvironment(environment);
        process_.start(QStringLiteral("pulseaudio"),
                       {QStringLiteral("--daemonize=no"), QStringLiteral("-n"), QStringLiteral("-F"), script.fileName(),
                        QStringLiteral("--exit-idle-time=-1"), QStringLiteral("--use-pid-file=no"),
                        QStringLiteral("--disallow-exit"), QStringLiteral("--log-target=stderr"),
                        QStringLiteral("--log-level=error")});
    }
    ~PrivateServer() { stop(); }
    bool started() { return process_.waitForStarted(); }
    bool stop() {
        if (process_.state() == QProcess::NotRunning) return true;
        process_.terminate();
        return process_.waitForFinished(20000);
    }

private:
    QProcess process_;
};

TEST_F(PulseDesktopTests, ALostServerReadsAsUnreadableAndIsReconnected) {
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("native"));
    PulseAudioInput audio(scheduler, logger(), "unix:" + socket.toStdString());
    ASSERT_TRUE(waitUntil([&] { return audio.defaultInput().status != 0; }));
    EXPECT_EQ(audio.defaultInput().device, 0u);
    EXPECT_EQ(audio.isRunningSomewhere(1), std::nullopt);

    PrivateServer server(folder, socket);
    ASSERT_TRUE(server.started());
    EXPECT_TRUE(waitUntil([&] { return audio.defaultInput().status == 0 && audio.defaultInput().device != 0; }));
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 2; }));

    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(waitUntil([&] { return logLines().size() == 3; }));
    EXPECT_FALSE(audio.isConnected());
    EXPECT_NE(audio.defaultInput().status, 0);
    EXPECT_EQ(audio.defaultInput().device, 0u);

    // One line per outage, however many attempts it takes.
    const auto lines = logLines();
    EXPECT_THAT(lines[0], ::testing::StartsWith("Serveur de son injoignable ("));
    EXPECT_EQ(lines[1], "Serveur de son de nouveau joignable");
    EXPECT_THAT(lines[2], ::testing::StartsWith("Serveur de son injoignable ("));
}

// In virtual time, so that the delays themselves can be read.
TEST_F(PulseDesktopTests, AConnectionMadeStartsTheNextOutageAtTheShortestDelay) {
    QTemporaryDir folder;
    const QString socket = folder.filePath(QStringLiteral("native"));
    VirtualClock virtualClock;
    VirtualScheduler virtualScheduler(virtualClock);
    PulseAudioInput audio(virtualScheduler, logger(), "unix:" + socket.toStdString());
    for (Duration expected : {1, 2, 4}) {
        ASSERT_TRUE(waitUntil([&] { return virtualScheduler.pendingCount() == 1; }));
        EXPECT_EQ(virtualScheduler.nextDelay(), expected);
        virtualScheduler.runNext();
    }
    ASSERT_TRUE(waitUntil([&] { return virtualScheduler.pendingCount() == 1; }));
    EXPECT_EQ(virtualScheduler.nextDelay(), 8);

    PrivateServer server(folder, socket);
    ASSERT_TRUE(server.started());
    // Attempts until the server listens; each failed one waits longer.
    ASSERT_TRUE(waitUntil([&] {
        if (virtualScheduler.pendingCount() == 1) virtualScheduler.runNext();
        return audio.isConnected();
    }));
    ASSERT_TRUE(server.stop());
    ASSERT_TRUE(waitUntil([&] { return virtualScheduler.pendingCount() == 1; }));
    EXPECT_EQ(virtualScheduler.nextDelay(), 1);
}

} // namespace
} // namespace platform
