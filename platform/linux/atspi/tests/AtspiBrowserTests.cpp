// A real Firefox ESR with a throw-away profile shows a page served on the loopback address; its
// front tab's URL comes over AT-SPI. Slow (the browser takes seconds to start): its own label.
#include "platform/linux/Atspi.h"

#include "Processes.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace platform::atspi {
namespace {

using platform::testing::waitUntil;

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

TEST(AtspiBrowser, FirefoxGivesItsFrontTabsAddress) {
    if (QStandardPaths::findExecutable(QStringLiteral("firefox-esr")).isEmpty()) {
        GTEST_SKIP() << "firefox-esr is not installed";
    }
    QTemporaryDir site, profile;
    ASSERT_TRUE(site.isValid() && profile.isValid());
    ASSERT_TRUE(writeFile(QDir(site.path()).filePath(QStringLiteral("page one.html")),
                          "<html><head><title>Probe Page</title></head><body><p>One</p>"
                          "<iframe src=\"frame.html\"></iframe></body></html>"));
    ASSERT_TRUE(writeFile(QDir(site.path()).filePath(QStringLiteral("frame.html")),
                          "<html><head><title>Inner</title></head><body>inner</body></html>"));
    // No first-run pages, no default-browser question, no network chatter.
    ASSERT_TRUE(writeFile(QDir(profile.path()).filePath(QStringLiteral("user.js")),
                          "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                          "user_pref(\"browser.aboutwelcome.enabled\", false);\n"
                          "user_pref(\"browser.startup.homepage_override.mstone\", \"ignore\");\n"
                          "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                          "user_pref(\"toolkit.telemetry.reportingpolicy.firstRun\", false);\n"
                          "user_pref(\"app.update.disabledForTesting\", true);\n"
                          "user_pref(\"browser.tabs.warnOnClose\", false);\n"));

    testing::Programs programs;
    auto* server = programs.start(
        QStringLiteral("python3"),
        {QStringLiteral("-u"), QStringLiteral("-m"), QStringLiteral("http.server"), QStringLiteral("0"),
         QStringLiteral("--bind"), QStringLiteral("127.0.0.1"), QStringLiteral("--directory"), site.path()});
    ASSERT_NE(server, nullptr) << "python3 is needed to serve the page";
    QString port;
    ASSERT_TRUE(waitUntil([&] {
        server->waitForReadyRead(50);
        const auto match =
            QRegularExpression(QStringLiteral("port (\\d+)")).match(QString::fromUtf8(server->peek(4096)));
        if (match.hasMatch()) port = match.captured(1);
        return !port.isEmpty();
    }));
    const auto base = QStringLiteral("http://127.0.0.1:%1/").arg(port).toStdString();

    auto environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("GNOME_ACCESSIBILITY"), QStringLiteral("1"));
    environment.insert(QStringLiteral("MOZ_CRASHREPORTER_DISABLE"), QStringLiteral("1"));
    auto* firefox = programs.start(QStringLiteral("firefox-esr"),
                                   {QStringLiteral("--no-remote"), QStringLiteral("--profile"), profile.path(),
                                    QString::fromStdString(base + "page%20one.html")},
                                   environment);
    ASSERT_NE(firefox, nullptr);

    SystemClock clock;
    const auto bus = sessionAccessibilityBus(clock);
    AtspiBrowserTabs tabs(bus, Logger("test", "Browsers", LogConfiguration{}));
    ASSERT_TRUE(tabs.supports("firefox-esr"));
    TabReading reading;
    const bool read = waitUntil(
        [&] {
            reading = tabs.frontTab("firefox-esr");
            return !reading.urls.empty() && reading.urls.front().starts_with(base + "page");
        },
        120000);
    ASSERT_TRUE(read) << "Firefox never showed the page on the accessibility bus";
    EXPECT_EQ(reading.status, TabReading::Status::ok);
    EXPECT_EQ(reading.urls, (std::vector<std::string>{base + "page%20one.html"})) << "the page, not its inner frame";

    const auto pid = static_cast<std::int32_t>(firefox->processId());
    EXPECT_EQ(makeDocumentSource(bus)(0, pid, std::nullopt), base + "page%20one.html")
        << "the page is the document of Firefox's only window";

    EXPECT_EQ(tabs.frontWindowTabs("firefox-esr"), TabReading{});
    EXPECT_FALSE(tabs.selectTab("firefox-esr", base + "page%20one.html").selected);
    EXPECT_EQ(tabs.frontTab("chromium"), TabReading{}) << "a browser that does not run has no front tab";
}

} // namespace
} // namespace platform::atspi
