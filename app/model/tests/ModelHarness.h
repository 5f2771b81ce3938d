#pragma once

// The application model on the scripted desktop and virtual time: a store in memory, user
// defaults that count their writes, a recording notch, loggers the test reads, and helpers to
// script activity.
#include "RecordingNotchController.h"

#include "model/AppModel.h"

#include "platform/VirtualScheduler.h"
#include "platform/fake/FakeDesktop.h"
#include "platform/fake/FakeLanguageModel.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

// The tests' door into the store's database, to count rows.
class StoreTestAccess {
public:
    static sqlite3* handle(const Store& store) { return store.databaseHandle(); }
};

namespace testing {

// User defaults in memory that count the writes of each key (removals too), and fail them all
// with `failure` when it is set (the key left as it was, as the file store leaves it).
class CountingDefaults final : public platform::UserDefaults {
public:
    std::optional<platform::DefaultsValue> value(std::string_view key) const override { return values.value(key); }
    platform::DefaultsWrite set(std::string_view key, platform::DefaultsValue value) override {
        ++writes[std::string(key)];
        if (!failure) values.set(key, std::move(value));
        return {failure};
    }
    platform::DefaultsWrite remove(std::string_view key) override {
        ++writes[std::string(key)];
        if (!failure) values.remove(key);
        return {failure};
    }
    int writesOf(std::string_view key) const {
        const auto found = writes.find(std::string(key));
        return found == writes.end() ? 0 : found->second;
    }

    platform::MemoryUserDefaults values;
    std::map<std::string, int> writes;
    std::optional<std::string> failure;
};

// 2026-03-10, a Tuesday, in Paris.
inline const Calendar& paris() {
    static const Calendar calendar("Europe/Paris", "fr_FR");
    return calendar;
}

// A shell part that notes when it is used, into a shared trace.
struct Trace {
    std::vector<std::string> steps;
    std::function<void(const std::string&)> onStep;
    void note(const std::string& step) {
        steps.push_back(step);
        if (onStep) onStep(step);
    }
};

class TracingUpdater final : public AppUpdater {
public:
    explicit TracingUpdater(Trace& trace) : trace_(trace) {}
    void start() override { trace_.note("updater"); }

private:
    Trace& trace_;
};

class TracingShortcuts final : public GlobalShortcuts {
public:
    explicit TracingShortcuts(Trace& trace) : trace_(trace) {}
    void onKeyUp(const ShortcutName& name, std::function<void()> handler) override {
        trace_.note("shortcut " + std::string(name.name));
        handlers[std::string(name.name)] = std::move(handler);
    }
    std::map<std::string, std::function<void()>> handlers;

private:
    Trace& trace_;
};

class ScriptedFocusFilter final : public FocusFilter {
public:
    explicit ScriptedFocusFilter(std::optional<bool> value) : value_(value) {}
    // A copy: QCoro moves from an lvalue given to co_return.
    platform::Task<std::optional<bool>> remindsWhenDrifting() override { co_return std::optional<bool>(value_); }

private:
    std::optional<bool> value_;
};

class RecordingWindowOpener final : public WindowOpener {
public:
    void open(const WindowRequest& request) override { opened.push_back(request); }
    std::vector<WindowRequest> opened;
};

struct ModelHarness : ::testing::Test {
    platform::VirtualClock clock{paris().date(2026, 3, 10, 9, 0), paris()};
    platform::VirtualScheduler scheduler{clock};
    CountingDefaults defaults;
    platform::fake::FakeDesktop desktop;
    platform::fake::FakeLanguageModel languageModel{scheduler, platform::LanguageModelAvailability::unsupported};
    std::shared_ptr<platform::RecordingLogSink> sink = std::make_shared<platform::RecordingLogSink>();
    std::unique_ptr<Store> store = std::make_unique<Store>(Store::Location::memory(), logger("Persistence"));
    Trace trace;
    RecordingNotchController* notch = nullptr;
    RecordingWindowOpener* opener = nullptr;
    std::unique_ptr<AppModel> model;
    std::set<std::int32_t> runningPids;

    // Every level; private values shown.
    platform::Logger logger(std::string_view category) const {
        return platform::Logger("com.quenlot.app", std::string(category),
                                platform::LogConfiguration{platform::LogLevel::debug, true, sink});
    }
    std::vector<std::string> logged(std::string_view category) const {
        std::vector<std::string> lines;
        for (const auto& entry : sink->entries()) {
            if (entry.category == category) lines.push_back(entry.message);
        }
        return lines;
    }
    std::size_t countLogged(std::string_view category, std::string_view prefix) const {
        std::size_t count = 0;
        for (const auto& line : logged(category)) count += line.starts_with(prefix) ? 1 : 0;
        return count;
    }

    AppServices services() {
        AppServices s{clock,
                      scheduler,
                      defaults,
                      desktop.workspace,
                      desktop.windows,
                      desktop.trust,
                      desktop.browsers,
                      desktop.idle,
                      desktop.audio,
                      desktop.calendar,
                      desktop.screens,
                      desktop.files,
                      languageModel};
        auto recording = std::make_unique<RecordingNotchController>(clock, desktop.screens);
        notch = recording.get();
        s.notch = std::move(recording);
        auto windowOpener = std::make_unique<RecordingWindowOpener>();
        opener = windowOpener.get();
        s.windowOpener = std::move(windowOpener);
        s.bundleIdentifier = "com.quenlot.app";
        s.workerMode = platform::SerialWorker::Mode::inline_;
        s.loggers = ModelLoggers{logger("Activity"),    logger("Accessibility"), logger("Browsers"),
                                 logger("Permissions"), logger("Restore"),       logger("Engine"),
                                 logger("Notch"),       logger("Persistence"),   logger("Intelligence")};
        return s;
    }

    // The model as a launch makes it; `adjust` changes the services first.
    AppModel& make(const std::function<void(AppServices&)>& adjust = {}) {
        auto s = services();
        if (adjust) adjust(s);
        model = std::make_unique<AppModel>(*store, std::move(s));
        return *model;
    }
    // Made and started, with the first tick run.
    AppModel& launch(const std::function<void(AppServices&)>& adjust = {}) {
        make(adjust);
        model->start();
        scheduler.runUntilIdle();
        return *model;
    }
    // The onboarding done, so that prompts may show.
    void onboard() { defaults.values.set(AppModel::Keys::hasCompletedOnboarding, true); }

    void TearDown() override {
        model.reset();
        scheduler.runUntilIdle();
    }

    // ---- the scripted desktop ------------------------------------------------------------------
    // An application with one focused window, brought to the front.
    void front(std::int32_t pid, const std::string& bundleID, const std::string& name, std::optional<std::string> title,
               std::optional<std::string> document = std::nullopt) {
        if (runningPids.insert(pid).second) desktop.workspace.addApplication({bundleID, pid, name});
        const auto handle = static_cast<platform::WindowHandle>(pid * 10);
        if (desktop.windows.window(handle)) {
            desktop.windows.update(handle, [&](platform::fake::FakeWindow& w) {
                w.title = title;
                w.document = document;
            });
        } else {
            platform::fake::FakeWindow w;
            w.handle = handle;
            w.pid = pid;
            w.title = title;
            w.document = document;
            w.position = platform::Point{100, 100};
            w.size = platform::Size{800, 600};
            w.focused = true;
            w.main = true;
            desktop.windows.addWindow(w);
        }
        desktop.workspace.activate(pid);
        scheduler.runUntilIdle();
    }

    // Moves time on by whole seconds, as the user stays put.
    void stay(Duration seconds) { scheduler.advance(seconds); }

    // Makes the store refuse to delete parked thoughts, as an erase meets a store that fails; the
    // store deletes them again once `refused` is false.
    void refuseThoughtDeletes(bool refused) {
        if (!refused) {
            sqlite3_set_authorizer(StoreTestAccess::handle(*store), nullptr, nullptr);
            return;
        }
        sqlite3_set_authorizer(
            StoreTestAccess::handle(*store),
            [](void*, int action, const char* table, const char*, const char*, const char*) {
                const bool thoughts = table != nullptr && std::string_view(table) == "ParkedThought";
                return action == SQLITE_DELETE && thoughts ? SQLITE_DENY : SQLITE_OK;
            },
            nullptr);
    }

    // Samples are kept in a table per day, and in the one table of stores from before.
    int activityRows() const {
        std::vector<std::string> tables;
        sqlite3_exec(
            StoreTestAccess::handle(*store),
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name GLOB 'Activity[DR]*'",
            [](void* out, int, char** values, char**) {
                static_cast<std::vector<std::string>*>(out)->emplace_back(values[0]);
                return 0;
            },
            &tables, nullptr);
        int rows = 0;
        for (const auto& table : tables) rows += count(table);
        return rows;
    }
    int journalRows(std::string_view kind) const {
        return count("JournalEntry", " WHERE kindRaw = '" + std::string(kind) + "'");
    }
    int count(std::string_view table, const std::string& where = {}) const {
        sqlite3_stmt* statement = nullptr;
        const auto sql = "SELECT count(*) FROM " + std::string(table) + where;
        int rows = -1;
        if (sqlite3_prepare_v2(StoreTestAccess::handle(*store), sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW) {
            rows = sqlite3_column_int(statement, 0);
        }
        sqlite3_finalize(statement);
        return rows;
    }
};

// An event of the frontmost window, as the activity monitor would make it.
inline ActivityEvent event(Date at, std::string bundleID, std::string appName, std::optional<std::string> title,
                           std::optional<std::string> document = std::nullopt,
                           std::optional<std::string> tab = std::nullopt, std::int32_t pid = 4000) {
    ActivityEvent e;
    e.id = Uuid::random();
    e.timestamp = at;
    e.bundleID = std::move(bundleID);
    e.appName = std::move(appName);
    e.pid = pid;
    e.windowTitle = std::move(title);
    if (document) e.documentURL = Url::parse(*document);
    if (tab) e.tabURL = Url::parse(*tab);
    return e;
}

inline ContextInfo context(std::string bundleID, std::string appName, std::string title,
                           std::optional<std::string> document = std::nullopt) {
    return ContextInfo(event(Date(), std::move(bundleID), std::move(appName), std::move(title), std::move(document)));
}

} // namespace testing
} // namespace quenlot
