#pragma once

// Firefox ESR with a throw-away profile and accessibility on, showing a page that a local
// python3 http.server serves on the loopback address. For the browser-labelled desktop tests.
#include "Processes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <optional>
#include <string>
#include <vector>

namespace platform::atspi::testing {

class FirefoxPage {
public:
    static bool isInstalled() { return !QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty(); }

    // A page served beside the first, opened after it in a tab of its own, or in a window of
    // its own.
    struct ExtraPage {
        QString fileName;
        QByteArray html;
        bool newWindow = false;
    };

    // Starts the server and the browser on the page (and the extra pages, each in a tab of its
    // own); false when either does not start.
    bool open(const std::vector<ExtraPage>& extraPages = {}) {
        for (const auto& page : extraPages) {
            if (!write(QDir(site_.path()).filePath(page.fileName), page.html)) return false;
        }
        if (!site_.isValid() || !profile_.isValid()) return false;
        if (!write(QDir(site_.path()).filePath(QStringLiteral("page one.html")),
                   "<html><head><title>Probe Page</title></head><body><p>One</p>"
                   "<iframe src=\"frame.html\"></iframe></body></html>") ||
            !write(QDir(site_.path()).filePath(QStringLiteral("frame.html")),
                   "<html><head><title>Inner</title></head><body>inner</body></html>")) {
            return false;
        }
        // No first-run pages, no default-browser question, no updates.
        if (!write(QDir(profile_.path()).filePath(QStringLiteral("user.js")),
                   "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                   "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                   "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                   "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                   "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                   "user_pref(\"app.update.disabledForTesting\", true);\n"
                   "user_pref(\"browser.tabs.warnOnClose\", false);\n"
                   "user_pref(\"browser.tabs.warnOnCloseOtherTabs\", false);\n"
                   "user_pref(\"browser.sessionstore.resume_from_crash\", false);\n")) {
            return false;
        }
        auto* server = programs_.start(
            QStringLiteral("python3"),
            {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
             QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), site_.path()});
        if (!server) return false;
        QString port;
        const bool serving = platform::testing::waitUntil([&] {
            server->waitForReadyRead(50);
            const auto match =
                QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(server->peek(4096)));
            if (match.hasMatch()) port = match.captured(1);
            return !port.isEmpty();
        });
        if (!serving) return false;
        base_ = QStringLiteral("http://127.0.0.1:%1/").arg(port).toStdString();

        auto environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
        environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
        QStringList arguments{QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile_.path(),
                              QString::fromStdString(pageURL())};
        for (const auto& page : extraPages) {
            if (page.newWindow) arguments << QStringLiteral("--new-window");
            arguments << QString::fromStdString(base_) + page.fileName;
        }
        firefox_ = programs_.start(QStringLiteral("firefox-esr"), arguments, environment);
        return firefox_ != nullptr;
    }

    // The page's address as the browser gives it.
    std::string pageURL() const { return base_ + "page%20one.html"; }
    const std::string& base() const { return base_; }
    std::int32_t pid() const { return firefox_ ? static_cast<std::int32_t>(firefox_->processId()) : 0; }

private:
    static bool write(const QString& path, const QByteArray& bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    QTemporaryDir site_;
    QTemporaryDir profile_;
    std::string base_;
    Programs programs_;
    QProcess* firefox_ = nullptr;
};

} // namespace platform::atspi::testing
