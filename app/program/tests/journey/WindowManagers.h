#pragma once

// Journeys: the window managers users have, each started in place of the headless desktop's own
// (Openbox), which comes back at the end; and shell commands of the desktop's tools.
#include <QProcess>
#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace quenlot::journey {

struct WindowManager {
    const char* name;  // as it tells it on its check window
    const char* binary;
    QStringList arguments;
};

// Openbox (which raises a clicked dock over everything), xfwm4 (its compositor off) and Metacity
// (which stacks docks as GNOME's window managers do).
std::vector<WindowManager> windowManagers();
// A test's name for the manager: its binary's.
std::string testName(const WindowManager& manager);

// The running window manager's name, as it tells it on its check window.
QString windowManagerName();

// `manager` in place of the desktop's own until this goes; Openbox comes back then.
class ReplacedWindowManager {
public:
    explicit ReplacedWindowManager(const WindowManager& manager);
    ReplacedWindowManager(const ReplacedWindowManager&) = delete;
    ReplacedWindowManager& operator=(const ReplacedWindowManager&) = delete;
    ~ReplacedWindowManager();
    bool isReady() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

// A shell command's standard output, once it ended; empty when it did not end in time.
QString shell(const QString& command);

// Started on its own, to outlive the test; its output goes nowhere, so that it holds no pipe of
// the test's open (CTest waits until every one is closed).
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace quenlot::journey
