// The shortcuts by name over scripted hot keys: defaults, recorded combinations in the user
// defaults, removal, refusal by another application and the pause while a recorder records.
#include "shortcuts/ShortcutCenter.h"

#include "platform/fake/FakeHotKeys.h"

#include <QSignalSpy>

#include <gmock/gmock.h>

namespace quenlot {
namespace {

using platform::KeyShortcut;
using ::testing::ElementsAre;
using Status = ShortcutCenter::Status;

struct ShortcutCenterTests : ::testing::Test {
    platform::fake::FakeHotKeys keys;
    platform::MemoryUserDefaults defaults;
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    std::unique_ptr<ShortcutCenter> center;
    std::map<std::string, int> fired;

    void SetUp() override { make(); }
    void make() {
        center.reset();
        center = std::make_unique<ShortcutCenter>(
            &keys, defaults, platform::Logger("com.quenlot.app", "Shortcuts", {platform::LogLevel::debug, true, sink}));
        for (const auto& name : Shortcuts::all) {
            center->onKeyUp(name, [this, n = std::string(name.name)] { ++fired[n]; });
        }
    }
    static KeyShortcut keys_(const char* text) { return *KeyShortcut::parse(text); }
};

TEST_F(ShortcutCenterTests, TheDefaultsAreTakenUntilTheUserRecordsOthers) {
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Alt+Super+K"}));
    EXPECT_EQ(center->status("askResumeNote"), Status::bound);
    EXPECT_EQ(center->status("toggleFocus"), Status::unset);
    ASSERT_TRUE(keys.release(keys_("Alt+Super+K")));
    EXPECT_EQ(fired["parkThought"], 1);

    center->setShortcut("toggleFocus", keys_("Ctrl+Alt+F"));
    center->setShortcut("parkThought", keys_("Ctrl+Alt+P"));
    EXPECT_EQ(defaults.value("shortcut.toggleFocus")->string() ? *defaults.value("shortcut.toggleFocus")->string() : "",
              "Ctrl+Alt+F");
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Ctrl+Alt+P", "Ctrl+Alt+F"}));
    ASSERT_TRUE(keys.release(keys_("Ctrl+Alt+F")));
    EXPECT_EQ(fired["toggleFocus"], 1);

    // A later launch reads them back.
    make();
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Ctrl+Alt+P", "Ctrl+Alt+F"}));
    EXPECT_EQ(center->shortcut("parkThought")->displayText(), "Ctrl+Alt+P");
}

TEST_F(ShortcutCenterTests, ARemovedShortcutStaysRemovedAndAResetBringsTheDefaultBack) {
    QSignalSpy changes(center.get(), &ShortcutCenter::shortcutChanged);
    center->setShortcut("askResumeNote", std::nullopt);
    EXPECT_EQ(*defaults.value("shortcut.askResumeNote")->string(), "");
    EXPECT_EQ(center->status("askResumeNote"), Status::unset);
    EXPECT_EQ(keys.grabbed(), std::set<std::string>{"Alt+Super+K"});
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), "askResumeNote");

    make();
    EXPECT_EQ(center->shortcut("askResumeNote"), std::nullopt);
    center->resetShortcut("askResumeNote");
    EXPECT_EQ(defaults.value("shortcut.askResumeNote"), std::nullopt);
    EXPECT_EQ(center->status("askResumeNote"), Status::bound);
}

TEST_F(ShortcutCenterTests, AStoredValueThatDoesNotReadIsTheDefault) {
    defaults.set("shortcut.parkThought", "Hyper+Nothing");
    defaults.set("shortcut.askResumeNote", std::int64_t{42});
    make();
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Alt+Super+K"}));
}

TEST_F(ShortcutCenterTests, ACombinationHeldElsewhereIsReportedAndNeverFires) {
    keys.heldElsewhere = {"Alt+Super+K"};
    make();
    EXPECT_EQ(center->status("parkThought"), Status::heldElsewhere);
    EXPECT_EQ(center->status("askResumeNote"), Status::bound);
    EXPECT_FALSE(keys.release(keys_("Alt+Super+K")));
    EXPECT_EQ(fired["parkThought"], 0);

    // Recording another one clears the report.
    center->setShortcut("parkThought", keys_("Ctrl+Alt+P"));
    EXPECT_EQ(center->status("parkThought"), Status::bound);
}

TEST_F(ShortcutCenterTests, NothingIsTakenWhileARecorderRecords) {
    center->beginRecording();
    center->beginRecording();
    EXPECT_TRUE(keys.grabbed().empty());
    center->endRecording();
    EXPECT_TRUE(keys.grabbed().empty());
    center->endRecording();
    center->endRecording();  // unbalanced: ignored
    EXPECT_EQ(keys.suspensions, 0);
    EXPECT_EQ(keys.grabbed(), (std::set<std::string>{"Alt+Super+J", "Alt+Super+K"}));
}

TEST_F(ShortcutCenterTests, WithoutADesktopEveryShortcutIsUnavailable) {
    ShortcutCenter none(nullptr, defaults, platform::Logger("com.quenlot.app", "Shortcuts", {platform::LogLevel::debug, true, sink}));
    none.onKeyUp(Shortcuts::parkThought, [] {});
    EXPECT_EQ(none.status("parkThought"), Status::unavailable);
    none.beginRecording();
    none.endRecording();
}

} // namespace
} // namespace quenlot
