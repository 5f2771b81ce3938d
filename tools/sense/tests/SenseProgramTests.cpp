// The program itself under the headless desktop: it prints the events of a live session and
// ends cleanly when told to.
#include "platform/testing/Wait.h"

#include "Replay.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

using namespace quenlot;
using platform::testing::waitUntil;

TEST(SenseProgram, PrintsTheFrontWindowsEventAndEndsCleanlyOnSigterm) {
    QProcess terminal;
    terminal.start(QStringLiteral("xterm"), {QStringLiteral("-T"), QStringLiteral("Sensed"), QStringLiteral("-e"),
                                             QStringLiteral("sleep"), QStringLiteral("600")});
    ASSERT_TRUE(terminal.waitForStarted(20000));
    QProcess sense;
    sense.start(QStringLiteral(QUENLOT_SENSE), {});
    ASSERT_TRUE(sense.waitForStarted(20000));

    QByteArray output;
    const bool printed = waitUntil([&] {
        sense.waitForReadyRead(50);
        output += sense.readAllStandardOutput();
        return output.contains("\"windowTitle\":\"Sensed\"");
    });
    sense.terminate();
    EXPECT_TRUE(sense.waitForFinished(20000));
    terminal.kill();
    terminal.waitForFinished(5000);

    EXPECT_TRUE(printed) << output.toStdString() << sense.readAllStandardError().toStdString();
    // One JSON object a line: events, and the microphone's readings from the null source.
    for (const auto& line : output.trimmed().split('\n')) {
        EXPECT_TRUE(line.startsWith("{\"event\":{") || line.startsWith("{\"microphone\":")) << line.toStdString();
    }
    // What it printed replays as it is, whatever order its sources' lines came in.
    replay::Replayer replayer({}, Calendar("UTC", "en_US"), [](const replay::Emitted&) {});
    for (const auto& line : output.trimmed().split('\n')) {
        EXPECT_EQ(replayer.feed(line.toStdString()), "") << line.toStdString();
    }
    EXPECT_EQ(sense.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(sense.exitCode(), 0) << sense.readAllStandardError().toStdString();
}

TEST(SenseProgram, WithoutADisplayItSaysSoAndFails) {
    for (const auto* display : {"", ":4093"}) {
        QProcess sense;
        auto environment = QProcessEnvironment::systemEnvironment();
        if (*display) {
            environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display));
        } else {
            environment.remove(QStringLiteral("DISPLAY"));
        }
        sense.setProcessEnvironment(environment);
        sense.start(QStringLiteral(QUENLOT_SENSE), {});
        ASSERT_TRUE(sense.waitForFinished(20000));
        EXPECT_NE(sense.exitCode(), 0) << display;
        EXPECT_TRUE(sense.readAllStandardError().contains("quenlot-sense: no X display")) << display;
        EXPECT_TRUE(sense.readAllStandardOutput().isEmpty());
    }
}

} // namespace
