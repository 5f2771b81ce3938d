#include "Program.h"

#include "platform/FileUserDefaults.h"
#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>

#include <csignal>
#include <fstream>
#include <sstream>

namespace quenlot::journey {

namespace {

constexpr auto bundleIdentifier = "com.quenlot.app";

using platform::testing::waitUntil;

} // namespace

std::optional<qint64> busNameOwnerPid() { return busNameOwnerPid(QString::fromLatin1(bundleIdentifier)); }

std::optional<qint64> busNameOwnerPid(const QString& name) {
    auto* bus = QDBusConnection::sessionBus().interface();
    if (!bus) return std::nullopt;
    const auto owned = bus->isServiceRegistered(name);
    if (!owned.isValid() || !owned.value()) return std::nullopt;
    const auto pid = bus->servicePid(name);
    if (!pid.isValid()) return std::nullopt;
    return static_cast<qint64>(pid.value());
}

Program::Program(ProgramOptions options) : options_(std::move(options)) {
    const QString root = home_.path();
    environment_ = QProcessEnvironment::systemEnvironment();
    environment_.insert(QStringLiteral("XDG_CONFIG_HOME"), root + QStringLiteral("/config"));
    environment_.insert(QStringLiteral("XDG_DATA_HOME"), root + QStringLiteral("/data"));
    environment_.insert(QStringLiteral("XDG_CACHE_HOME"), root + QStringLiteral("/cache"));
    environment_.insert(QStringLiteral("XDG_STATE_HOME"), root + QStringLiteral("/state"));
    // Qt's platform plugins are unloaded before the leak check runs, so what they keep until exit
    // cannot be told from our own: journeys check behaviour, the unit tests the leaks.
    environment_.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0:abort_on_error=1"));
    environment_.insert(QStringLiteral("QUENLOT_LOG_LEVEL"), options_.logLevel);
    // The log is read from standard error, also where the machine's journal would take it.
    environment_.insert(QStringLiteral("QUENLOT_LOG_TARGET"), QStringLiteral("stderr"));
    for (const auto& [name, value] : options_.environment) environment_.insert(name, value);

    auto defaults = options_.defaults;
    if (options_.onboardingCompleted) {
        defaults.emplace("hasCompletedOnboarding", true);
        // Nor does the what's-new window: this version was seen.
        defaults.emplace("whatsNewLastSeenVersion", QUENLOT_VERSION);
    }
    if (!defaults.empty()) {
        std::error_code error;
        const auto folder = configFolder();
        std::filesystem::create_directories(folder, error);
        std::filesystem::permissions(folder, std::filesystem::perms::owner_all, error);
        platform::DefaultsFile file;
        file.values.insert(defaults.begin(), defaults.end());
        const auto path = folder / platform::FileUserDefaults::fileName;
        std::ofstream(path) << platform::encodeDefaults(file);
        std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     error);
    }
    process_.setProcessEnvironment(environment_);
    if (!options_.workingDirectory.isEmpty()) process_.setWorkingDirectory(options_.workingDirectory);
}

Program::~Program() {
    if (process_.state() != QProcess::NotRunning && !stop()) {
        process_.kill();
        process_.waitForFinished(20000);
    }
}

std::filesystem::path Program::configFolder() const {
    return std::filesystem::path(environment_.value(QStringLiteral("XDG_CONFIG_HOME")).toStdString()) / bundleIdentifier;
}

std::filesystem::path Program::dataFolder() const {
    return std::filesystem::path(environment_.value(QStringLiteral("XDG_DATA_HOME")).toStdString()) / bundleIdentifier;
}

std::optional<platform::DefaultsValue> Program::defaultsValue(const std::string& key) const {
    std::ifstream in(configFolder() / platform::FileUserDefaults::fileName);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    try {
        const auto file = platform::decodeDefaults(text.str());
        const auto found = file.values.find(key);
        if (found == file.values.end()) return std::nullopt;
        return found->second;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

bool Program::start() {
    // A copy left by an earlier test would take our command instead of running.
    if (!waitUntil([] { return !busNameOwnerPid().has_value(); })) {
        log_ += "journey: another quenlot still owns the bus name\n";
        return false;
    }
    process_.start(QStringLiteral(QUENLOT_PROGRAM), options_.arguments);
    if (!process_.waitForStarted(20000)) return false;
    if (!options_.waitForBusName) return true;
    const qint64 own = process_.processId();
    return waitUntil([&] { return busNameOwnerPid() == own || process_.state() == QProcess::NotRunning; }) &&
           process_.state() == QProcess::Running;
}

QByteArray Program::log() {
    log_ += process_.readAllStandardError();
    return log_;
}

QByteArray Program::output() {
    output_ += process_.readAllStandardOutput();
    return output_;
}

bool Program::waitForLog(const QByteArray& text, int timeoutMs, qsizetype since) {
    return waitUntil([&] { return log().indexOf(text, since) >= 0; }, timeoutMs);
}

CommandResult Program::run(const QStringList& arguments, int timeoutMs) {
    return run(arguments, environment_, timeoutMs);
}

CommandResult Program::run(const QStringList& arguments, const QProcessEnvironment& environment, int timeoutMs) {
    QProcess command;
    command.setProcessEnvironment(environment);
    command.start(QStringLiteral(QUENLOT_PROGRAM), arguments);
    CommandResult result;
    // Keep the event loop turning: the running copy may answer this test's own bus calls.
    result.finished = waitUntil([&] { return command.state() == QProcess::NotRunning || command.waitForFinished(10); }, timeoutMs);
    if (!result.finished) {
        command.kill();
        command.waitForFinished(5000);
    }
    result.exitCode = command.exitStatus() == QProcess::NormalExit ? command.exitCode() : -1;
    result.output = command.readAllStandardOutput();
    result.error = command.readAllStandardError();
    return result;
}

namespace {

std::string said(const CommandResult& command) {
    std::string said = command.finished ? "the command ended with status " + std::to_string(command.exitCode)
                                        : std::string("the command did not end in time, and was killed");
    said += "\n--- its output:\n" + command.output.toStdString();
    said += "\n--- its error:\n" + command.error.toStdString();
    return said;
}

} // namespace

std::string Program::report(const CommandResult& command) {
    return said(command) + "\n--- the program's log:\n" + log().toStdString();
}

void Program::note(const CommandResult& command) {
    log();
    log_ += QByteArray::fromStdString("journey: " + said(command) + "\n--- the program's log goes on:\n");
}

bool Program::stop(int timeoutMs) {
    if (process_.state() == QProcess::NotRunning) {
        return process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }
    ::kill(static_cast<pid_t>(process_.processId()), SIGINT);
    const bool ended = waitUntil([&] { return process_.state() == QProcess::NotRunning || process_.waitForFinished(10); }, timeoutMs);
    log();
    return ended && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
}

std::optional<WindowInfo> openedWindow(const Desktop& desktop, Program& program, const QString& id,
                                       const QString& title, int timeoutMs) {
    const auto opened = program.run({QStringLiteral("open"), id}, timeoutMs);
    if (!opened.finished || opened.exitCode != 0) {
        program.note(opened);
        return std::nullopt;
    }
    return desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == program.pid() && info.title == title; }, timeoutMs);
}

} // namespace quenlot::journey
