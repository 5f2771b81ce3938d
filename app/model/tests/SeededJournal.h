#pragma once

// Writing a past week into the store: journal lines, resume notes and parked thoughts at chosen
// times of the harness's Paris calendar, for the cards that look back over the journal.
#include "ModelHarness.h"

#include <string>

namespace quenlot::testing {

struct SeededJournal : ModelHarness {
    // The harness's day is Tuesday 2026-03-10; `daysAgo` counts back from it.
    Date at(int daysAgo, int hour, int minute = 0) const {
        return paris().addingDays(-daysAgo, paris().date(2026, 3, 10, hour, minute));
    }

    void journal(JournalEntry::Kind kind, const ContextInfo& context, Date start, Duration duration) {
        JournalEntry entry(kind, context, start, duration);
        store->insert(entry);
        store->save();
    }
    void visit(const ContextInfo& context, Date start, Duration duration) {
        journal(JournalEntry::Kind::anchor, context, start, duration);
    }
    ResumeRecord note(const ContextInfo& context, std::optional<std::string> text, Date createdAt,
                      const WorkspaceSnapshot& snapshot = WorkspaceSnapshot::empty(),
                      ResumeRecord::Kind kind = ResumeRecord::Kind::leaving) {
        ResumeRecord record(context, std::move(text), createdAt, createdAt, snapshot, kind);
        store->insert(record);
        store->save();
        return record;
    }

    // A workspace of one editor window, which a restore could put back.
    static WorkspaceSnapshot oneWindow(Date takenAt) {
        WorkspaceSnapshot snapshot;
        snapshot.takenAt = takenAt;
        snapshot.windows.push_back(WindowSnapshot{"code", "Code", "a.cpp", std::nullopt, WindowFrame{0, 0, 800, 600},
                                                  std::nullopt});
        return snapshot;
    }

    // The screen the hover sensor would report.
    NotchScreen hoveredScreen() const { return NotchDesktop::read(desktop.screens).screens.front(); }

    // An event of the frontmost window through the activity monitor's stream.
    void work(const std::string& bundleID, const std::string& appName, const std::string& title,
              std::optional<std::string> document = std::nullopt, std::int32_t pid = 4000) {
        model->monitor().events().send(event(clock.now(), bundleID, appName, title, std::move(document), std::nullopt, pid));
        scheduler.runUntilIdle();
    }

    template <class Card>
    const Card* lastShown() const {
        if (notch->shown.empty()) return nullptr;
        return std::get_if<Card>(&notch->shown.back().content);
    }
};

} // namespace quenlot::testing
