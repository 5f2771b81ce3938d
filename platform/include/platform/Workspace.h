#pragma once

// The desktop's applications: which one is in front, which run, and how to launch them or
// open files and pages with them. An application is named by its identifier (on Linux its
// desktop-entry id, such as "org.gnome.gedit").
#ifndef Q_MOC_RUN
#include "platform/Async.h"
#endif

#include <QObject>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

struct RunningApplication {
    // None while it cannot be told for good (the desktop's entries not read yet): the
    // applicationsChanged that follows names it.
    std::optional<std::string> bundleID;
    std::int32_t pid = 0;
    std::optional<std::string> localizedName;
    bool isRegular = true;  // a normal application with windows, not a panel or a daemon
    bool isHidden = false;  // every window of it is minimised
    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

// An application the desktop's menus list.
struct InstalledApplication {
    std::string bundleID;
    std::string name;                 // in the user's language
    std::optional<std::string> icon;  // a theme icon name or an absolute file path
    friend bool operator==(const InstalledApplication&, const InstalledApplication&) = default;
};

// What a launch or an open came to.
struct LaunchResult {
    enum class Status { launched, notFound, failed };
    Status status = Status::failed;
    std::string error;  // a description when it failed
    bool ok() const { return status == Status::launched; }
    friend bool operator==(const LaunchResult&, const LaunchResult&) = default;
};

class Workspace : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual std::optional<RunningApplication> frontmostApplication() const = 0;
    // In the desktop's order.
    virtual std::vector<RunningApplication> runningApplications() const = 0;

    // Whether an application with this identifier is installed.
    virtual bool hasApplication(const std::string& bundleID) const = 0;
    // Its display name in the user's language; none when it is not installed.
    virtual std::optional<std::string> applicationName(const std::string& bundleID) const = 0;
    // Its icon: a theme icon name or an absolute file path; none when it has none.
    virtual std::optional<std::string> applicationIcon(const std::string& bundleID) const = 0;
    // The applications the desktop's menus list, in no particular order.
    virtual std::vector<InstalledApplication> installedApplications() const = 0;

    // Starts the application (or brings it forward when it runs and `activates`).
    virtual Task<LaunchResult> launch(std::string bundleID, bool activates) = 0;
    // Hands the URLs (files or pages) to the application in one request.
    virtual Task<LaunchResult> open(std::vector<std::string> urls, std::string bundleID, bool activates) = 0;
    // Opens a URL with the user's default handler for it.
    virtual Task<bool> openURL(std::string url) = 0;

signals:
    // Emitted on the GUI thread.
    void applicationActivated(int pid);
    void applicationTerminated(int pid);
    // What is known of the installed applications changed (one installed, removed or edited,
    // the first look at them done): what was asked above may answer otherwise now, the
    // application in front included.
    void applicationsChanged();
};

} // namespace platform
