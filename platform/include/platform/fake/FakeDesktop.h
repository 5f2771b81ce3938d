#pragma once

// A scripted desktop: applications, windows, tabs, screens, pointer, idle, lock and sleep,
// microphone, calendar and trust, each settable by a test (or a scenario file) and each able
// to fail or hang on demand. Every test above the engine runs against it, with virtual time.
//
// The blocking services (windows, tabs, files) may be called from workers: their state is
// guarded, and a hang blocks the calling thread until the test releases it.
#include "platform/AccessibilityTrust.h"
#include "platform/AudioInput.h"
#include "platform/BrowserTabs.h"
#include "platform/CalendarStore.h"
#include "platform/FileSystem.h"
#include "platform/IdleSession.h"
#include "platform/Screens.h"
#include "platform/WindowSystem.h"
#include "platform/Workspace.h"

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace platform::fake {

// Blocks callers while closed; tests open it to let a hung call finish.
class HangSwitch {
public:
    void hang();
    void release();
    bool isHanging() const;
    // A call let through: while the switch holds it, and until the call has finished, it counts
    // as waiting, so a test that sees none waiting may free what the call reads.
    class [[nodiscard]] Passage {
    public:
        explicit Passage(const HangSwitch* held) : held_(held) {}
        Passage(const Passage&) = delete;
        Passage& operator=(const Passage&) = delete;
        ~Passage();

    private:
        const HangSwitch* held_;
    };
    // Called by a fake on each blocking call, kept until the call returns; returns at once
    // unless hanging.
    Passage passThrough() const;
    int waiting() const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable cv_;
    bool hanging_ = false;
    mutable int waiting_ = 0;
};

struct FakeApplication {
    std::string bundleID;
    std::int32_t pid = 0;
    std::string name;
    bool isRegular = true;
    bool isHidden = false;
    bool hasBundleID = true;
};

class FakeWorkspace final : public Workspace {
    Q_OBJECT
public:
    // ---- the script -------------------------------------------------------------------
    // Running applications in the desktop's order; `activate` brings one to the front and
    // emits the activation, `terminate` removes it and emits the termination.
    void addApplication(FakeApplication app);
    void activate(std::int32_t pid);
    void terminate(std::int32_t pid);
    void setFrontmost(std::optional<std::int32_t> pid);  // silently
    // Installed applications (id → name, icon); running ones are installed too.
    void install(std::string bundleID, std::string name, std::optional<std::string> icon = std::nullopt);
    // What launches and opens answer; `launch` of an installed, stopped application starts it
    // with a new pid unless told to fail.
    void failLaunches(std::string bundleID, std::string error);
    void failOpens(std::string bundleID, std::string error);

    struct Call {
        std::string what;  // "launch", "open", "openURL"
        std::string bundleID;
        std::vector<std::string> urls;
        bool activates = false;
        friend bool operator==(const Call&, const Call&) = default;
    };
    const std::vector<Call>& calls() const { return calls_; }
    void clearCalls() { calls_.clear(); }

    // ---- Workspace ----------------------------------------------------------------------
    std::optional<RunningApplication> frontmostApplication() const override;
    std::vector<RunningApplication> runningApplications() const override;
    bool hasApplication(const std::string& bundleID) const override;
    std::optional<std::string> applicationName(const std::string& bundleID) const override;
    std::optional<std::string> applicationIcon(const std::string& bundleID) const override;
    std::vector<InstalledApplication> installedApplications() const override;
    Task<LaunchResult> launch(std::string bundleID, bool activates) override;
    Task<LaunchResult> open(std::vector<std::string> urls, std::string bundleID, bool activates) override;
    Task<bool> openURL(std::string url) override;

private:
    RunningApplication running(const FakeApplication& app) const;

    std::vector<FakeApplication> apps_;
    std::optional<std::int32_t> front_;
    std::map<std::string, std::pair<std::string, std::optional<std::string>>> installed_;
    std::map<std::string, std::string> launchFailures_;
    std::map<std::string, std::string> openFailures_;
    std::vector<Call> calls_;
    std::int32_t nextPid_ = 5000;
};

struct FakeWindow {
    WindowHandle handle = 0;
    std::int32_t pid = 0;
    std::optional<std::string> title;
    std::optional<std::string> document;
    std::optional<Point> position;
    std::optional<Size> size;
    std::optional<bool> minimized = false;
    bool focused = false;
    bool main = false;
    bool refusesMoves = false;
    std::optional<bool> fullScreen;  // as the window manager tells
};

class FakeWindowSystem final : public WindowSystem {
    Q_OBJECT
public:
    // ---- the script (GUI thread) ---------------------------------------------------------
    void addWindow(FakeWindow window);
    void removeWindow(WindowHandle handle);
    // Edits a window in place; returns false when there is none.
    bool update(WindowHandle handle, const std::function<void(FakeWindow&)>& edit);
    std::optional<FakeWindow> window(WindowHandle handle) const;
    // Emits windowChanged for an observed pid, as a notification of that process would;
    // a title change emits only when that window's title is watched.
    void notify(std::int32_t pid);
    void changeTitle(WindowHandle handle, std::optional<std::string> title);
    void failObserving(std::int32_t pid, bool fails);
    std::set<std::int32_t> observed() const;
    std::optional<WindowHandle> watched(std::int32_t pid) const;
    int raiseResult = 0;
    HangSwitch hangs;

    // ---- WindowSystem (any thread) -------------------------------------------------------
    std::vector<WindowHandle> windows(std::int32_t pid) const override;
    std::optional<bool> isMinimized(WindowHandle window) const override;
    std::optional<std::string> title(WindowHandle window) const override;
    std::optional<std::string> document(WindowHandle window) const override;
    std::optional<Point> position(WindowHandle window) const override;
    std::optional<Size> size(WindowHandle window) const override;
    std::optional<WindowHandle> focusedWindow(std::int32_t pid) const override;
    std::optional<WindowHandle> mainWindow(std::int32_t pid) const override;
    std::optional<bool> isFullScreen(WindowHandle window) const override;
    bool setPosition(WindowHandle window, Point origin) override;
    bool setSize(WindowHandle window, Size size) override;
    bool setMain(WindowHandle window) override;
    int raise(WindowHandle window) override;
    bool observe(std::int32_t pid) override;
    void stopObserving(std::int32_t pid) override;
    void watchTitle(std::int32_t pid, WindowHandle window) override;
    void unwatchTitle(std::int32_t pid, WindowHandle window) override;

    // What was asked of the windows, in order ("setSize 7", "setPosition 7", "raise 7", ...).
    std::vector<std::string> log() const;

private:
    const FakeWindow* find(WindowHandle handle) const;
    FakeWindow* find(WindowHandle handle);

    mutable std::mutex mutex_;
    std::vector<FakeWindow> windows_;
    std::set<std::int32_t> observed_;
    std::set<std::int32_t> unobservable_;
    std::map<std::int32_t, WindowHandle> watched_;
    std::vector<std::string> log_;
};

class FakeAccessibilityTrust final : public AccessibilityTrust {
    Q_OBJECT
public:
    // Changes the state silently; `announce` also emits the system's notification.
    void setTrusted(bool trusted, bool announce = false);
    // What a prompt leads to (the user's answer).
    bool grantsOnPrompt = false;
    int prompts = 0;
    int settingsOpened = 0;
    // How often the state was checked.
    mutable int checks = 0;

    bool isTrusted() const override {
        ++checks;
        return trusted_;
    }
    bool promptForTrust() override;
    void openSettings() override { ++settingsOpened; }

private:
    bool trusted_ = true;
};

class FakeBrowserTabs final : public BrowserTabs {
public:
    // The browsers the reader supports, and each one's front window's tabs (front tab first).
    void setSupported(std::set<std::string> bundleIDs);
    void setTabs(const std::string& bundleID, std::vector<std::string> urls);
    // The window that holds a browser's tabs, which a selection names.
    void setWindow(const std::string& bundleID, WindowHandle window);
    void deny(const std::string& bundleID);
    void fail(const std::string& bundleID, long errorCode);
    HangSwitch hangs;
    int reads() const;

    bool supports(const std::string& bundleID) const override;
    TabReading frontTab(const std::string& bundleID) override;
    TabReading frontWindowTabs(const std::string& bundleID) override;
    TabSelection selectTab(const std::string& bundleID, const std::string& url) override;

private:
    TabReading read(const std::string& bundleID, bool frontOnly);

    mutable std::mutex mutex_;
    std::set<std::string> supported_;
    std::map<std::string, std::vector<std::string>> tabs_;
    std::map<std::string, WindowHandle> windows_;
    std::set<std::string> denied_;
    std::map<std::string, long> failures_;
    int reads_ = 0;
};

class FakeIdleSession final : public IdleSession {
    Q_OBJECT
public:
    std::optional<double> idleSeconds = 0.0;
    std::optional<double> secondsSinceLastInput() const override { return idleSeconds; }
    // Emitters, for readability in tests.
    void lock() { emit screenLocked(); }
    void unlock() { emit screenUnlocked(); }
    void sleep() { emit willSleep(); }
    void wake() { emit didWake(); }
    void switchAway() { emit sessionResignedActive(); }
    void switchBack() { emit sessionBecameActive(); }
};

class FakeAudioInput final : public AudioInput {
    Q_OBJECT
public:
    // Changes the default device and emits the change.
    void setDefaultInput(DefaultInput input);
    // Changes a device's state and emits when it is watched.
    void setRunning(AudioDevice device, std::optional<bool> running);
    std::set<AudioDevice> watchedDevices() const { return watched_; }

    DefaultInput defaultInput() const override { return default_; }
    std::optional<bool> isRunningSomewhere(AudioDevice device) const override;
    void watchRunning(AudioDevice device) override { watched_.insert(device); }
    void unwatchRunning(AudioDevice device) override { watched_.erase(device); }

private:
    DefaultInput default_;
    std::map<AudioDevice, std::optional<bool>> running_;
    std::set<AudioDevice> watched_;
};

class FakeCalendarStore final : public CalendarStore {
public:
    CalendarAuthorization status = CalendarAuthorization::fullAccess;
    // What a request for access turns the status into, and answers.
    CalendarAuthorization statusAfterRequest = CalendarAuthorization::fullAccess;
    std::vector<CalendarEvent> allEvents;
    int queries = 0;
    int resets = 0;

    CalendarAuthorization authorization() const override { return status; }
    Task<bool> requestFullAccess() override;
    void reset() override { ++resets; }
    std::vector<CalendarEvent> events(quenlot::Date from, quenlot::Date to) const override;
};

class FakeScreens final : public Screens {
    Q_OBJECT
public:
    // Replaces the screens and emits the change.
    void setScreens(std::vector<ScreenInfo> screens);
    // Moves the pointer; reported while tracking.
    void movePointer(Point to);
    bool isTracking() const { return tracking_; }

    std::vector<ScreenInfo> screens() const override { return screens_; }
    Point pointerPosition() const override { return pointer_; }
    void startPointerTracking() override { tracking_ = true; }
    void stopPointerTracking() override { tracking_ = false; }

    // A 1512×982 laptop screen with a camera housing and a 1920×1080 external one to its right.
    static ScreenInfo builtInNotched();
    static ScreenInfo external(double x = 1512);

private:
    std::vector<ScreenInfo> screens_;
    Point pointer_;
    bool tracking_ = false;
};

class FakeFileSystem final : public FileSystem {
public:
    void addPath(const std::filesystem::path& path);
    void markRemote(const std::filesystem::path& prefix);
    std::filesystem::path home = "/home/ana";
    HangSwitch hangs;
    int lookups() const;

    bool exists(const std::filesystem::path& path) const override;
    bool isLocal(const std::filesystem::path& path) const override;
    std::filesystem::path homeDirectory() const override { return home; }

private:
    mutable std::mutex mutex_;
    std::set<std::string> paths_;
    std::vector<std::string> remote_;
    mutable int lookups_ = 0;
};

// All of it together, as one scripted machine.
struct FakeDesktop {
    FakeWorkspace workspace;
    FakeWindowSystem windows;
    FakeAccessibilityTrust trust;
    FakeBrowserTabs browsers;
    FakeIdleSession idle;
    FakeAudioInput audio;
    FakeCalendarStore calendar;
    FakeScreens screens;
    FakeFileSystem files;
};

} // namespace platform::fake
