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
// The process that holds the window manager's selection, as the X server knows it; 0 for none.
qint64 windowManagerPid();
// Whether the running window manager answers a request within `timeoutMs`, as only a manager
// that reads its requests does.
bool windowManagerAnswers(int timeoutMs = 20000);

// `manager` in place of the desktop's own until this goes; Openbox comes back then. Each counts
// as started once it answers a request that only a running manager answers (a property on its
// check window is set before it reads any), and a manager that does not make way for its
// successor within a few seconds is ended by its process id.
class ReplacedWindowManager {
public:
    explicit ReplacedWindowManager(const WindowManager& manager);
    ReplacedWindowManager(const ReplacedWindowManager&) = delete;
    ReplacedWindowManager& operator=(const ReplacedWindowManager&) = delete;
    ~ReplacedWindowManager();
    bool isReady() const { return failure_.isEmpty(); }
    // Which manager did not start or did not make way, and after how long; empty when ready.
    QString failure() const { return failure_; }

private:
    QProcess process_;
    bool started_ = false;
    QString failure_;
};

// A shell command's standard output, once it ended; empty when it did not end in time, and then
// it is ended with every process it started, so that none outlives the step.
QString shell(const QString& command, int timeoutMs = 30000);

// Whether a process of the process group runs; a zombie (ended, its parent not yet told, or
// none left to reap it) does not.
bool processGroupRuns(qint64 group);

// Started on its own, to outlive the test; its output goes nowhere, so that it holds no pipe of
// the test's open (CTest waits until every one is closed).
bool startDetached(const QString& program, const QStringList& arguments);

} // namespace quenlot::journey
