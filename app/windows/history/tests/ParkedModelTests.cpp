#include "HistoryFixture.h"

#include "windows/history/ParkedModel.h"

#include <gtest/gtest.h>

using namespace quenlot;
using namespace quenlot::history;

namespace {

struct ParkedModelTests : quenlot::testing::HistoryFixture {
    ParkedModel model{store, clock, scheduler, {}};

    ParkedThought park(const std::string& text, Date createdAt, std::optional<Date> doneAt = std::nullopt,
                       std::optional<std::string> task = std::nullopt) {
        ParkedThought thought(text, createdAt, std::nullopt);
        thought.doneAt = doneAt;
        thought.taskTitle = std::move(task);
        store.insert(thought);
        return thought;
    }
    qint64 idOf(int row) const {
        return model.data(model.index(row), ParkedModel::IdRole).toLongLong();
    }
};

TEST_F(ParkedModelTests, OpenThoughtsThenTheTwentyNewestDoneOnes) {
    const Date start = calendar.date(2026, 12, 1, 9, 0);
    for (int i = 0; i < 25; ++i) park("done " + std::to_string(i), start + i * 3600.0, start + 100000);
    park("old open", start - 3600);
    park("new open", start + 30 * 3600.0);
    store.save();
    model.setActive(true);

    ASSERT_EQ(model.rowCount(), 22);
    const auto texts = column(model, "text");
    EXPECT_EQ(texts[0], "new open");
    EXPECT_EQ(texts[1], "old open");
    EXPECT_EQ(texts[2], "done 24");   // newest created first, not newest done
    EXPECT_EQ(texts[21], "done 5");  // the oldest five are not reachable here
    EXPECT_EQ(column(model, "section")[1], "open");
    EXPECT_EQ(column(model, "section")[2], "done");

    // Ticking the old open thought off: it is older than the twenty shown, so it leaves the page.
    model.toggle(idOf(1));
    scheduler.runUntilIdle();
    EXPECT_EQ(model.rowCount(), 21);
    // Ticking the newest one off puts it first among the done ones, its row marked as the one
    // that swaps its toggle in.
    const qint64 newest = idOf(0);
    model.toggle(newest);
    scheduler.runUntilIdle();
    EXPECT_EQ(model.lastToggled(), newest);
    EXPECT_EQ(column(model, "text")[0], "new open");
    EXPECT_EQ(column(model, "section")[0], "done");
    EXPECT_EQ(model.rowCount(), 20);
}

TEST_F(ParkedModelTests, UntickingPutsAThoughtBackByItsCreationTime) {
    park("first", calendar.date(2026, 12, 14, 8, 0));
    park("second", calendar.date(2026, 12, 14, 9, 0), calendar.date(2026, 12, 14, 9, 30));
    park("third", calendar.date(2026, 12, 14, 9, 45));
    store.save();
    model.setActive(true);
    ASSERT_EQ(column(model, "text"), (std::vector<std::string>{"third", "first", "second"}));

    model.toggle(idOf(2));
    scheduler.runUntilIdle();
    EXPECT_EQ(column(model, "text"), (std::vector<std::string>{"third", "second", "first"}));
    EXPECT_EQ(column(model, "isDone"), (std::vector<std::string>{"false", "false", "false"}));

    model.remove(idOf(0));
    scheduler.runUntilIdle();
    EXPECT_EQ(column(model, "text"), (std::vector<std::string>{"second", "first"}));
    EXPECT_EQ(store.parkedThoughts().size(), 2u);
}

TEST_F(ParkedModelTests, CaptionNamesTheTaskWhenThereIsOne) {
    park("call the bank", clock.now() - 300, std::nullopt, std::string("Quarterly %1 report"));
    park("buy milk", clock.now() - 7200);
    store.save();
    model.setActive(true);
    EXPECT_EQ(column(model, "caption"),
              (std::vector<std::string>{"While on Quarterly %1 report · 5 minutes ago", "2 hours ago"}));
}

TEST_F(ParkedModelTests, ShortcutTextComesFromTheCaller) {
    EXPECT_EQ(model.shortcutText(), QString());
    ParkedModel withShortcut{store, clock, scheduler, [] { return std::optional<std::string>("Ctrl+Alt+K"); }};
    EXPECT_EQ(withShortcut.shortcutText(), QStringLiteral("Ctrl+Alt+K"));
}

} // namespace
