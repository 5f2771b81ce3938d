#include "Sense.h"

#include "Replay.h"

#include "ContextCore/Json.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"

#include <gtest/gtest.h>

namespace quenlot::sense {
namespace {

TEST(Sense, EveryEventIdleFlipAndMicrophoneReadingIsOneLineThatTheReplayTakes) {
    platform::fake::FakeDesktop desktop;
    platform::VirtualClock clock{Date(700'000'000)};
    platform::VirtualScheduler scheduler{clock};
    desktop.workspace.addApplication({"org.gnome.gedit", 100, "Text Editor"});
    desktop.workspace.addApplication({"firefox-esr", 200, "Firefox"});
    platform::fake::FakeWindow notes;
    notes.handle = 1;
    notes.pid = 100;
    notes.title = "notes \"draft\".txt";
    notes.document = "file:///home/ana/notes draft.txt";
    notes.focused = true;
    desktop.windows.addWindow(notes);
    desktop.browsers.setTabs("firefox-esr", {"https://example.com/page"});
    desktop.workspace.setFrontmost(100);

    std::vector<std::string> lines;
    Session session(
        {desktop.windows, desktop.workspace, desktop.trust, desktop.browsers, desktop.idle, desktop.audio}, scheduler,
        clock,
        [&](const std::string& line) { lines.push_back(line); }, platform::SerialWorker::Mode::inline_);
    session.start();
    scheduler.runUntilIdle();
    desktop.workspace.activate(200);
    scheduler.runUntilIdle();
    desktop.idle.idleSeconds = 300;  // away since five minutes before the next poll
    scheduler.advance(2);
    desktop.idle.idleSeconds = 0;
    scheduler.advance(2);
    desktop.audio.setDefaultInput({0, 7});
    desktop.audio.setRunning(7, true);
    scheduler.runUntilIdle();

    std::vector<std::string> others;
    std::erase_if(lines, [&](const std::string& line) {
        if (line.starts_with(R"({"event")")) return false;
        others.push_back(line);
        return true;
    });
    const auto at = [](double seconds) { return toText(Json(Date(seconds))); };
    EXPECT_EQ(others, (std::vector<std::string>{
                          R"({"microphone":false,"at":)" + at(700'000'000) + "}",
                          R"({"idleBegan":)" + at(700'000'002 - 300) + "}",
                          R"({"idleEnded":)" + at(700'000'004) + "}",
                          R"({"microphone":false,"at":)" + at(700'000'004) + "}",
                          R"({"microphone":true,"at":)" + at(700'000'004) + "}",
                      }));

    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    EXPECT_TRUE(lines[0].starts_with(R"({"event":{"id":")")) << lines[0];
    EXPECT_NE(lines[0].find(R"("documentURL":"file:///home/ana/notes%20draft.txt")"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find(R"("tabURL":"https://example.com/page")"), std::string::npos) << lines[1];

    replay::Replayer replayer({}, Calendar("UTC", "en_US"), [](const replay::Emitted&) {});
    for (const auto& line : lines) EXPECT_EQ(replayer.feed(line), "") << line;
    for (const auto& line : others) EXPECT_EQ(replayer.feed(line), "") << line;
}

} // namespace
} // namespace quenlot::sense
