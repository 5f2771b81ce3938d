#include "platform/fake/FakeDesktop.h"

#include <algorithm>

namespace platform::fake {

// ---- HangSwitch -----------------------------------------------------------------------------

void HangSwitch::hang() {
    std::lock_guard lock(mutex_);
    hanging_ = true;
}

void HangSwitch::release() {
    {
        std::lock_guard lock(mutex_);
        hanging_ = false;
    }
    cv_.notify_all();
}

bool HangSwitch::isHanging() const {
    std::lock_guard lock(mutex_);
    return hanging_;
}

HangSwitch::Passage HangSwitch::passThrough() const {
    std::unique_lock lock(mutex_);
    if (!hanging_) return Passage(nullptr);
    ++waiting_;
    cv_.wait(lock, [&] { return !hanging_; });
    return Passage(this);
}

HangSwitch::Passage::~Passage() {
    if (!held_) return;
    std::lock_guard lock(held_->mutex_);
    --held_->waiting_;
}

int HangSwitch::waiting() const {
    std::lock_guard lock(mutex_);
    return waiting_;
}

// ---- FakeWorkspace --------------------------------------------------------------------------

void FakeWorkspace::addApplication(FakeApplication app) {
    if (app.hasBundleID && !installed_.contains(app.bundleID)) installed_[app.bundleID] = {app.name, std::nullopt};
    apps_.push_back(std::move(app));
}

void FakeWorkspace::activate(std::int32_t pid) {
    front_ = pid;
    emit applicationActivated(pid);
}

void FakeWorkspace::terminate(std::int32_t pid) {
    std::erase_if(apps_, [&](const FakeApplication& a) { return a.pid == pid; });
    if (front_ == pid) front_.reset();
    emit applicationTerminated(pid);
}

void FakeWorkspace::setFrontmost(std::optional<std::int32_t> pid) { front_ = pid; }

void FakeWorkspace::install(std::string bundleID, std::string name, std::optional<std::string> icon) {
    installed_[std::move(bundleID)] = {std::move(name), std::move(icon)};
}

void FakeWorkspace::failLaunches(std::string bundleID, std::string error) {
    launchFailures_[std::move(bundleID)] = std::move(error);
}

void FakeWorkspace::failOpens(std::string bundleID, std::string error) {
    openFailures_[std::move(bundleID)] = std::move(error);
}

RunningApplication FakeWorkspace::running(const FakeApplication& app) const {
    RunningApplication r;
    if (app.hasBundleID) r.bundleID = app.bundleID;
    r.pid = app.pid;
    if (!app.name.empty()) r.localizedName = app.name;
    r.isRegular = app.isRegular;
    r.isHidden = app.isHidden;
    return r;
}

std::optional<RunningApplication> FakeWorkspace::frontmostApplication() const {
    if (!front_) return std::nullopt;
    for (const auto& app : apps_) {
        if (app.pid == *front_) return running(app);
    }
    return std::nullopt;
}

std::vector<RunningApplication> FakeWorkspace::runningApplications() const {
    std::vector<RunningApplication> result;
    for (const auto& app : apps_) result.push_back(running(app));
    return result;
}

bool FakeWorkspace::hasApplication(const std::string& bundleID) const { return installed_.contains(bundleID); }

std::optional<std::string> FakeWorkspace::applicationName(const std::string& bundleID) const {
    auto it = installed_.find(bundleID);
    if (it == installed_.end()) return std::nullopt;
    return it->second.first;
}

std::optional<std::string> FakeWorkspace::applicationIcon(const std::string& bundleID) const {
    auto it = installed_.find(bundleID);
    if (it == installed_.end()) return std::nullopt;
    return it->second.second;
}

std::vector<InstalledApplication> FakeWorkspace::installedApplications() const {
    std::vector<InstalledApplication> list;
    for (const auto& [id, facts] : installed_) list.push_back({id, facts.first, facts.second});
    return list;
}

Task<LaunchResult> FakeWorkspace::launch(std::string bundleID, bool activates) {
    calls_.push_back({"launch", bundleID, {}, activates});
    if (!installed_.contains(bundleID)) co_return LaunchResult{LaunchResult::Status::notFound, {}};
    if (auto it = launchFailures_.find(bundleID); it != launchFailures_.end()) {
        co_return LaunchResult{LaunchResult::Status::failed, it->second};
    }
    auto running = std::find_if(apps_.begin(), apps_.end(), [&](const auto& a) { return a.bundleID == bundleID; });
    std::int32_t pid = 0;
    if (running == apps_.end()) {
        pid = nextPid_++;
        apps_.push_back({bundleID, pid, installed_[bundleID].first});
    } else {
        pid = running->pid;
    }
    if (activates) activate(pid);
    co_return LaunchResult{LaunchResult::Status::launched, {}};
}

Task<LaunchResult> FakeWorkspace::open(std::vector<std::string> urls, std::string bundleID, bool activates) {
    calls_.push_back({"open", bundleID, urls, activates});
    if (!installed_.contains(bundleID)) co_return LaunchResult{LaunchResult::Status::notFound, {}};
    if (auto it = openFailures_.find(bundleID); it != openFailures_.end()) {
        co_return LaunchResult{LaunchResult::Status::failed, it->second};
    }
    co_return LaunchResult{LaunchResult::Status::launched, {}};
}

Task<bool> FakeWorkspace::openURL(std::string url) {
    calls_.push_back({"openURL", {}, {std::move(url)}, true});
    co_return true;
}

// ---- FakeWindowSystem -----------------------------------------------------------------------

void FakeWindowSystem::addWindow(FakeWindow window) {
    std::lock_guard lock(mutex_);
    windows_.push_back(std::move(window));
}

void FakeWindowSystem::removeWindow(WindowHandle handle) {
    std::lock_guard lock(mutex_);
    std::erase_if(windows_, [&](const FakeWindow& w) { return w.handle == handle; });
}

bool FakeWindowSystem::update(WindowHandle handle, const std::function<void(FakeWindow&)>& edit) {
    std::lock_guard lock(mutex_);
    auto* w = find(handle);
    if (!w) return false;
    edit(*w);
    return true;
}

std::optional<FakeWindow> FakeWindowSystem::window(WindowHandle handle) const {
    std::lock_guard lock(mutex_);
    if (const auto* w = find(handle)) return *w;
    return std::nullopt;
}

void FakeWindowSystem::notify(std::int32_t pid) {
    bool isObserved = false;
    {
        std::lock_guard lock(mutex_);
        isObserved = observed_.contains(pid);
    }
    if (isObserved) emit windowChanged(pid);
}

void FakeWindowSystem::changeTitle(WindowHandle handle, std::optional<std::string> title) {
    std::int32_t pid = 0;
    bool isWatched = false;
    {
        std::lock_guard lock(mutex_);
        auto* w = find(handle);
        if (!w) return;
        w->title = std::move(title);
        pid = w->pid;
        auto it = watched_.find(pid);
        isWatched = observed_.contains(pid) && it != watched_.end() && it->second == handle;
    }
    if (isWatched) emit windowChanged(pid);
}

void FakeWindowSystem::failObserving(std::int32_t pid, bool fails) {
    std::lock_guard lock(mutex_);
    if (fails) {
        unobservable_.insert(pid);
    } else {
        unobservable_.erase(pid);
    }
}

std::set<std::int32_t> FakeWindowSystem::observed() const {
    std::lock_guard lock(mutex_);
    return observed_;
}

std::optional<WindowHandle> FakeWindowSystem::watched(std::int32_t pid) const {
    std::lock_guard lock(mutex_);
    auto it = watched_.find(pid);
    if (it == watched_.end()) return std::nullopt;
    return it->second;
}

std::vector<std::string> FakeWindowSystem::log() const {
    std::lock_guard lock(mutex_);
    return log_;
}

const FakeWindow* FakeWindowSystem::find(WindowHandle handle) const {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.handle == handle; });
    return it == windows_.end() ? nullptr : &*it;
}

FakeWindow* FakeWindowSystem::find(WindowHandle handle) {
    auto it = std::find_if(windows_.begin(), windows_.end(), [&](const auto& w) { return w.handle == handle; });
    return it == windows_.end() ? nullptr : &*it;
}

std::vector<WindowHandle> FakeWindowSystem::windows(std::int32_t pid) const {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    std::vector<WindowHandle> result;
    for (const auto& w : windows_) {
        if (w.pid == pid) result.push_back(w.handle);
    }
    return result;
}

#define QUENLOT_FAKE_WINDOW_READ(field)                \
    const auto passage = hangs.passThrough();          \
    std::lock_guard lock(mutex_);                      \
    if (const auto* w = find(window)) return w->field; \
    return std::nullopt;

std::optional<bool> FakeWindowSystem::isMinimized(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(minimized) }
std::optional<std::string> FakeWindowSystem::title(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(title) }
std::optional<std::string> FakeWindowSystem::document(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(document) }
std::optional<Point> FakeWindowSystem::position(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(position) }
std::optional<Size> FakeWindowSystem::size(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(size) }
std::optional<bool> FakeWindowSystem::isFullScreen(WindowHandle window) const { QUENLOT_FAKE_WINDOW_READ(fullScreen) }

#undef QUENLOT_FAKE_WINDOW_READ

std::optional<WindowHandle> FakeWindowSystem::focusedWindow(std::int32_t pid) const {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
        if (w.pid == pid && w.focused) return w.handle;
    }
    return std::nullopt;
}

std::optional<WindowHandle> FakeWindowSystem::mainWindow(std::int32_t pid) const {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    for (const auto& w : windows_) {
        if (w.pid == pid && w.main) return w.handle;
    }
    return std::nullopt;
}

bool FakeWindowSystem::setPosition(WindowHandle window, Point origin) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    log_.push_back("setPosition " + std::to_string(window));
    auto* w = find(window);
    if (!w || w->refusesMoves) return false;
    w->position = origin;
    return true;
}

bool FakeWindowSystem::setSize(WindowHandle window, Size size) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    log_.push_back("setSize " + std::to_string(window));
    auto* w = find(window);
    if (!w || w->refusesMoves) return false;
    w->size = size;
    return true;
}

bool FakeWindowSystem::setMain(WindowHandle window) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    log_.push_back("setMain " + std::to_string(window));
    auto* w = find(window);
    if (!w) return false;
    for (auto& other : windows_) {
        if (other.pid == w->pid) other.main = false;
    }
    w->main = true;
    return true;
}

int FakeWindowSystem::raise(WindowHandle window) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    log_.push_back("raise " + std::to_string(window));
    if (!find(window)) return -1;
    return raiseResult;
}

bool FakeWindowSystem::observe(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    if (unobservable_.contains(pid)) return false;
    observed_.insert(pid);
    return true;
}

void FakeWindowSystem::stopObserving(std::int32_t pid) {
    std::lock_guard lock(mutex_);
    observed_.erase(pid);
    watched_.erase(pid);
}

void FakeWindowSystem::watchTitle(std::int32_t pid, WindowHandle window) {
    std::lock_guard lock(mutex_);
    watched_[pid] = window;
}

void FakeWindowSystem::unwatchTitle(std::int32_t pid, WindowHandle window) {
    std::lock_guard lock(mutex_);
    auto it = watched_.find(pid);
    if (it != watched_.end() && it->second == window) watched_.erase(it);
}

// ---- FakeAccessibilityTrust -----------------------------------------------------------------

void FakeAccessibilityTrust::setTrusted(bool trusted, bool announce) {
    trusted_ = trusted;
    if (announce) emit accessibilityChanged();
}

bool FakeAccessibilityTrust::promptForTrust() {
    ++prompts;
    if (!trusted_ && grantsOnPrompt) trusted_ = true;
    return trusted_;
}

// ---- FakeBrowserTabs ------------------------------------------------------------------------

void FakeBrowserTabs::setSupported(std::set<std::string> bundleIDs) {
    std::lock_guard lock(mutex_);
    supported_ = std::move(bundleIDs);
}

void FakeBrowserTabs::setTabs(const std::string& bundleID, std::vector<std::string> urls) {
    std::lock_guard lock(mutex_);
    tabs_[bundleID] = std::move(urls);
}

void FakeBrowserTabs::setWindow(const std::string& bundleID, WindowHandle window) {
    std::lock_guard lock(mutex_);
    windows_[bundleID] = window;
}

void FakeBrowserTabs::deny(const std::string& bundleID) {
    std::lock_guard lock(mutex_);
    denied_.insert(bundleID);
}

void FakeBrowserTabs::fail(const std::string& bundleID, long errorCode) {
    std::lock_guard lock(mutex_);
    failures_[bundleID] = errorCode;
}

int FakeBrowserTabs::reads() const {
    std::lock_guard lock(mutex_);
    return reads_;
}

bool FakeBrowserTabs::supports(const std::string& bundleID) const {
    std::lock_guard lock(mutex_);
    return supported_.contains(bundleID);
}

TabReading FakeBrowserTabs::read(const std::string& bundleID, bool frontOnly) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    ++reads_;
    if (denied_.contains(bundleID)) return {TabReading::Status::denied, 0, {}};
    if (auto it = failures_.find(bundleID); it != failures_.end()) return {TabReading::Status::failed, it->second, {}};
    TabReading reading;
    if (auto it = tabs_.find(bundleID); it != tabs_.end()) {
        reading.urls = it->second;
        if (frontOnly && reading.urls.size() > 1) reading.urls.resize(1);
    }
    return reading;
}

TabReading FakeBrowserTabs::frontTab(const std::string& bundleID) { return read(bundleID, true); }
TabReading FakeBrowserTabs::frontWindowTabs(const std::string& bundleID) { return read(bundleID, false); }

TabSelection FakeBrowserTabs::selectTab(const std::string& bundleID, const std::string& url) {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    if (auto it = failures_.find(bundleID); it != failures_.end()) return {false, it->second, std::nullopt};
    auto it = tabs_.find(bundleID);
    if (it == tabs_.end()) return {};
    auto& urls = it->second;
    auto found = std::find(urls.begin(), urls.end(), url);
    if (found == urls.end()) return {};
    std::rotate(urls.begin(), found, found + 1);  // the selected tab becomes the front one
    std::optional<WindowHandle> window;
    if (auto w = windows_.find(bundleID); w != windows_.end()) window = w->second;
    return {true, std::nullopt, window};
}

// ---- FakeAudioInput -------------------------------------------------------------------------

void FakeAudioInput::setDefaultInput(DefaultInput input) {
    default_ = input;
    emit defaultInputChanged();
}

void FakeAudioInput::setRunning(AudioDevice device, std::optional<bool> running) {
    running_[device] = running;
    if (watched_.contains(device)) emit runningChanged(device);
}

std::optional<bool> FakeAudioInput::isRunningSomewhere(AudioDevice device) const {
    auto it = running_.find(device);
    if (it == running_.end()) return device == 0 ? std::nullopt : std::optional<bool>(false);
    return it->second;
}

// ---- FakeCalendarStore ----------------------------------------------------------------------

Task<bool> FakeCalendarStore::requestFullAccess() {
    status = statusAfterRequest;
    co_return status == CalendarAuthorization::fullAccess;
}

std::vector<CalendarEvent> FakeCalendarStore::events(quenlot::Date from, quenlot::Date to) const {
    ++const_cast<FakeCalendarStore*>(this)->queries;
    std::vector<CalendarEvent> result;
    for (const auto& e : allEvents) {
        if (e.start <= to && e.end >= from) result.push_back(e);
    }
    return result;
}

// ---- FakeScreens ----------------------------------------------------------------------------

void FakeScreens::setScreens(std::vector<ScreenInfo> screens) {
    screens_ = std::move(screens);
    emit screensChanged();
}

void FakeScreens::movePointer(Point to) {
    pointer_ = to;
    if (tracking_) emit pointerMoved(to.x, to.y);
}

ScreenInfo FakeScreens::builtInNotched() {
    ScreenInfo s;
    s.id = "eDP-1";
    s.name = "Built-in Display";
    s.frame = {0, 0, 1512, 982};
    s.visibleFrame = {0, 37, 1512, 945};
    s.isBuiltIn = true;
    s.notch = Rect{(1512 - 185) / 2.0, 0, 185, 32};
    return s;
}

ScreenInfo FakeScreens::external(double x) {
    ScreenInfo s;
    s.id = "DP-1";
    s.name = "External Display";
    s.frame = {x, 0, 1920, 1080};
    s.visibleFrame = {x, 24, 1920, 1056};
    return s;
}

// ---- FakeFileSystem -------------------------------------------------------------------------

void FakeFileSystem::addPath(const std::filesystem::path& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path.lexically_normal().string());
}

void FakeFileSystem::markRemote(const std::filesystem::path& prefix) {
    std::lock_guard lock(mutex_);
    remote_.push_back(prefix.lexically_normal().string());
}

int FakeFileSystem::lookups() const {
    std::lock_guard lock(mutex_);
    return lookups_;
}

bool FakeFileSystem::exists(const std::filesystem::path& path) const {
    const auto passage = hangs.passThrough();
    std::lock_guard lock(mutex_);
    ++lookups_;
    return paths_.contains(path.lexically_normal().string());
}

bool FakeFileSystem::isLocal(const std::filesystem::path& path) const {
    std::lock_guard lock(mutex_);
    const auto p = path.lexically_normal().string();
    return std::none_of(remote_.begin(), remote_.end(), [&](const std::string& r) { return p.starts_with(r); });
}

} // namespace platform::fake

#include "platform/fake/moc_FakeDesktop.cpp"
// The service interfaces have no source file of their own: their meta-object code is compiled here.
#include "platform/moc_AccessibilityTrust.cpp"
#include "platform/moc_AudioInput.cpp"
#include "platform/moc_DesktopFocus.cpp"
#include "platform/moc_IdleSession.cpp"
#include "platform/moc_Screens.cpp"
#include "platform/moc_WindowSystem.cpp"
#include "platform/moc_Workspace.cpp"
