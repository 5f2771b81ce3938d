#pragma once

// A store in memory on virtual time in New York, for the history window's lists.
#include "storage/Store.h"

#include "platform/VirtualScheduler.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>

#include <memory>
#include <string>

namespace quenlot::testing {

struct HistoryFixture : ::testing::Test {
    Calendar calendar{"America/New_York", "en_US"};
    // Monday 14 December 2026, 10:00.
    platform::VirtualClock clock{calendar.date(2026, 12, 14, 10, 0), calendar};
    platform::VirtualScheduler scheduler{clock};
    Store store{Store::Location::memory()};

    static platform::LogConfiguration logConfiguration() {
        return platform::LogConfiguration{platform::LogLevel::debug, true, std::make_shared<platform::RecordingLogSink>()};
    }

    JournalEntry journal(const std::string& kindRaw, Date date, Duration duration, const std::string& title = "Draft") {
        JournalEntry entry;
        entry.kindRaw = kindRaw;
        entry.date = date;
        entry.duration = duration;
        entry.title = title;
        entry.appName = "Editor";
        entry.bundleID = "org.example.editor";
        store.insert(entry);
        return entry;
    }

    // A column of the model's rows, by role name.
    static std::vector<std::string> column(const QAbstractItemModel& model, const QByteArray& role) {
        const int key = model.roleNames().key(role, -1);
        std::vector<std::string> values;
        for (int row = 0; row < model.rowCount(); ++row)
            values.push_back(model.data(model.index(row, 0), key).toString().toStdString());
        return values;
    }
};

} // namespace quenlot::testing
