#include "WindowManagers.h"

#include "platform/testing/Wait.h"

namespace quenlot::journey {

using platform::testing::waitUntil;

std::vector<WindowManager> windowManagers() {
    return {WindowManager{"Openbox", "openbox", {QStringLiteral("--replace"), QStringLiteral("--sm-disable")}},
            WindowManager{"Xfwm4", "xfwm4", {QStringLiteral("--replace"), QStringLiteral("--compositor=off")}},
            WindowManager{"Metacity", "metacity", {QStringLiteral("--replace")}}};
}

std::string testName(const WindowManager& manager) { return manager.binary; }

QString shell(const QString& command) {
    QProcess process;
    process.start(QStringLiteral("sh"), {QStringLiteral("-c"), command});
    if (!process.waitForFinished(30000)) return {};
    return QString::fromLocal8Bit(process.readAllStandardOutput());
}

bool startDetached(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    return process.startDetached();
}

QString windowManagerName() {
    return shell(QStringLiteral("xprop -id \"$(xprop -root _NET_SUPPORTING_WM_CHECK | sed 's/.*# //')\" _NET_WM_NAME"));
}

ReplacedWindowManager::ReplacedWindowManager(const WindowManager& manager) {
    if (windowManagerName().contains(QLatin1String(manager.name))) {
        ready_ = true;
        return;
    }
    process_.setStandardOutputFile(QProcess::nullDevice());
    process_.setStandardErrorFile(QProcess::nullDevice());
    process_.start(QString::fromLatin1(manager.binary), manager.arguments);
    ready_ = waitUntil([&] { return windowManagerName().contains(QLatin1String(manager.name)); });
}

ReplacedWindowManager::~ReplacedWindowManager() {
    if (process_.state() == QProcess::NotRunning) return;
    startDetached(QStringLiteral("openbox"), {QStringLiteral("--replace"), QStringLiteral("--sm-disable")});
    waitUntil([] { return windowManagerName().contains(QLatin1String("Openbox")); });
    process_.waitForFinished(20000);
}

} // namespace quenlot::journey
