#pragma once

// Journeys: the real quenlot program on the headless desktop, started as a user starts it, with
// folders of its own, and watched from outside (its log, its command line, its store).
#include "Desktop.h"

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quenlot::journey {

struct ProgramOptions {
    // The welcome tour done and this version's news seen, so that neither window opens; false
    // starts as a first launch.
    bool onboardingCompleted = true;
    // More user defaults written before the start, by key.
    std::map<std::string, platform::DefaultsValue> defaults;
    QStringList arguments;
    // Added to (or replacing in) the test's environment.
    std::map<QString, QString> environment;
    // The folder it starts in (where a terminal would start it); the test's own when empty.
    QString workingDirectory;
    // The log's threshold ("debug" shows the decisions as well).
    QString logLevel = QStringLiteral("debug");
    // Whether start() waits for the program to own its name on the test's session bus; a test
    // that gives it a bus of its own watches that bus itself.
    bool waitForBusName = true;
};

struct CommandResult {
    bool finished = false;  // false when it did not end in time
    int exitCode = -1;
    QByteArray output;
    QByteArray error;
};

// One run of quenlot with fresh XDG config, data and cache folders (the desktop tests share one
// session and home). The destructor stops it when still running.
class Program {
public:
    explicit Program(ProgramOptions options = {});
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    // Starts it and waits until it owns its name on the session bus; false (with the log in
    // `log()`) when it did not.
    bool start();
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 pid() const { return process_.processId(); }

    // Everything it wrote to standard error so far.
    QByteArray log();
    // Everything it wrote to standard output so far.
    QByteArray output();
    // Waits until its log holds `text` (from `since`, a size of `log()` taken earlier).
    bool waitForLog(const QByteArray& text, int timeoutMs = 20000, qsizetype since = 0);

    // Runs `quenlot ARGS...` in the same environment (or in `environment`, a shell's of its own),
    // as a second launch: it hands its command to the running copy.
    CommandResult run(const QStringList& arguments, int timeoutMs = 30000);
    CommandResult run(const QStringList& arguments, const QProcessEnvironment& environment, int timeoutMs = 30000);
    // What a command and this program said, for a check on the command that failed: whether and
    // how it ended, its output and error, and the program's log.
    std::string report(const CommandResult& command);
    // Adds what a command said to the log as log() returns it, for the checks that print the log
    // alone (a helper's command that failed).
    void note(const CommandResult& command);

    // Ctrl+C, then waits: true when it ended by itself with status 0.
    bool stop(int timeoutMs = 20000);
    int exitCode() const { return process_.exitCode(); }

    std::filesystem::path configFolder() const;  // $XDG_CONFIG_HOME/com.quenlot.app
    std::filesystem::path dataFolder() const;    // $XDG_DATA_HOME/com.quenlot.app
    std::filesystem::path storeFile() const { return dataFolder() / "Quenlot.store"; }
    // A user default as the program last wrote it; none when absent.
    std::optional<platform::DefaultsValue> defaultsValue(const std::string& key) const;

    QProcessEnvironment environment() const { return environment_; }

private:
    ProgramOptions options_;
    QTemporaryDir home_;
    QProcessEnvironment environment_;
    QProcess process_;
    QByteArray log_;
    QByteArray output_;
};

// The window `id` of `program` opened from the command line ("quenlot open ID"), as it shows
// with that title; none when the command failed (what it said is then in the program's log())
// or the window did not show in time.
std::optional<WindowInfo> openedWindow(const Desktop& desktop, Program& program, const QString& id,
                                       const QString& title, int timeoutMs = 60000);

// Whether someone owns the program's name (or `name`) on the session bus, and who.
std::optional<qint64> busNameOwnerPid();
std::optional<qint64> busNameOwnerPid(const QString& name);

} // namespace quenlot::journey
