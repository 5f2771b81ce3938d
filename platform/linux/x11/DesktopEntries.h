#pragma once

// The installed applications from their desktop entries. The folders are read on a worker of
// their own, never on the thread that asks: a lookup answers at once from the last complete
// index (nothing before the first one has landed) and asks for another look, which runs after
// the one in hand, all asks meanwhile taken together. That look lists the folders again only
// when one of them changed, the user's language changed, or an entry asked about was edited in
// place; and reads again only the entries whose file changed (its modification time, size and
// inode): reading an entry makes GIO search PATH for its program.
//
// Other programs put files in these folders. An entry is read only when it is a regular file
// of at most `largestDesktopEntry` bytes, without blocking on a named pipe or opening a device; GIO
// gets the bytes, never the path. The others are left out and logged once.
#include "ApplicationIdentity.h"
#include "DesktopEntryFile.h"

#include "platform/BoundedFile.h"
#include "platform/Log.h"
#include "platform/SerialWorker.h"
#include "platform/linux/DesktopLauncher.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace platform::x11 {

class DesktopEntries final : public ApplicationCatalog {
public:
    // The entries menus show, for a list to choose from.
    struct Shown {
        std::string id;
        std::string name;
        std::optional<std::string> icon;
    };

    // The folders searched are the XDG data folders' "applications", the user's first. Make it
    // on the scheduler's thread (the GUI thread); the first look is asked for at once and runs
    // once that thread's loop turns. `changed` runs there each time another index lands.
    DesktopEntries(Scheduler& scheduler, Logger logger, std::function<void()> changed = {},
                   SerialWorker::Mode mode = SerialWorker::Mode::thread);
    ~DesktopEntries() override;
    DesktopEntries(const DesktopEntries&) = delete;
    DesktopEntries& operator=(const DesktopEntries&) = delete;

    // From any thread, without waiting.
    bool has(const std::string& id) const override;
    std::optional<std::string> withStartupWMClass(const std::string& wmClass) const override;
    std::optional<std::string> withExecutable(const std::string& name) const override;
    std::optional<std::string> name(const std::string& id) const override;
    std::optional<std::string> icon(const std::string& id) const override;
    std::vector<Shown> shown() const;
    // Where the last complete index has an entry, for the launcher: from any thread, and for as
    // long as the caller keeps it, this object gone or not. Asks for no look.
    DesktopLauncher::EntryFiles files() const;
    // How many indexes have landed: an answer can change only when this does.
    std::uint64_t generation() const;
    // Whether the first look is over: its index landed, or it ran past its deadline and the
    // answers stay empty until a later look lands. Before then a window's application would be
    // named by its class alone, and otherwise once the index lands. `changed` runs when it
    // becomes true, either way.
    bool settled() const;

private:
    struct Entry {
        std::filesystem::path file;
        FileStamp stamp;  // of the file as read
        EntryFacts facts;
    };
    struct Index {
        std::string language;  // that the names are in
        std::map<std::string, Entry> entries;               // by id
        std::map<std::string, std::string> wmClasses;       // StartupWMClass → id
        std::map<std::string, std::string> executables;     // program file name → id
        // Every folder listed, with its modification time then.
        std::vector<std::pair<std::filesystem::path, std::filesystem::file_time_type>> folders;
    };
    struct Look {
        std::shared_ptr<const Index> index;
        // (file, why) of the entries left out, when the folders were listed.
        std::optional<std::vector<std::pair<std::string, std::string>>> skipped;
    };
    // What the askers on every thread share with the look on the scheduler's thread.
    struct Shared {
        std::mutex mutex;
        std::shared_ptr<const Index> index;
        std::uint64_t generation = 0;
        bool settled = false;
        std::set<std::string> asked;  // ids looked up since the last look began
        bool wanted = false;          // a look is asked for and has not begun
        std::atomic<bool> closing = false;  // a look in hand stops short: nobody takes it
    };

    static Look look(const std::vector<std::filesystem::path>& folders, std::shared_ptr<const Index> previous,
                     const std::set<std::string>& asked, const std::atomic<bool>& closing);
    static Look scan(const std::vector<std::filesystem::path>& folders, const Index* previous, std::string language,
                     const std::atomic<bool>& closing);
    static bool isStale(const Index& index, const std::vector<std::filesystem::path>& folders);

    // The current index, and a look asked for (with `id` among those to check for an edit).
    std::shared_ptr<const Index> current(const std::string* asked) const;
    void begin();
    platform::Task<> run();
    void logSkipped(const std::vector<std::pair<std::string, std::string>>& skipped);

    Scheduler& scheduler_;
    Logger logger_;
    std::function<void()> changed_;
    std::vector<std::filesystem::path> folders_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    // Where askers on other threads hand the look to the scheduler's thread.
    std::unique_ptr<QObject> context_ = std::make_unique<QObject>();
    bool looking_ = false;
    std::set<std::pair<std::string, std::string>> logged_;  // skipped files said, as they still are
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // Last, so that it goes first.
    SerialWorker worker_;
};

} // namespace platform::x11
