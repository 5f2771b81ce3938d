// The settings window on the headless desktop: every pane drawn and kept as a screenshot in
// the build folder, and showing a folder through the file-manager
// interface of the session bus.
#include "settings/FolderReveal.h"
#include "settings/SettingsWindow.h"

#include "ModelHarness.h"

#include "platform/testing/Wait.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace quenlot;
using namespace quenlot::testing;
using platform::testing::waitUntil;

namespace {

// Stands in for the desktop's file manager: records what it is asked to show.
class FileManager final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
public:
    QStringList shown;
public slots:
    void ShowItems(const QStringList& uris, const QString&) { shown += uris; }
};

// Whether the window shows something beyond its background: enough pixels that differ from the
// corner's colour.
bool isDrawn(const QImage& image) {
    if (image.isNull()) return false;
    const QColor background = image.pixelColor(image.width() - 2, image.height() - 2);
    int differing = 0;
    for (int y = 0; y < image.height(); y += 4) {
        for (int x = 0; x < image.width(); x += 4) differing += image.pixelColor(x, y) != background ? 1 : 0;
    }
    return differing > 200;
}

struct SettingsOnScreen : ModelHarness {};

} // namespace

TEST_F(SettingsOnScreen, EveryPaneIsDrawn) {
    auto& model = make();
    auto& settings = *model.settings();
    settings.setDistractionHosts({"news.example.org"});
    settings.setNotTaskKeys({"org.gnome.TextEditor|file:///home/ana/my%20notes.txt", "project:acme-site"});
    desktop.workspace.install("org.gnome.TextEditor", "Text Editor");
    desktop.calendar.status = platform::CalendarAuthorization::notDetermined;

    SettingsWindow::Services services{desktop.workspace, desktop.trust};
    services.websiteURL = [](const QString& page) -> std::optional<QString> {
        return "https://quenlot.example/en/" + page;
    };
    services.supportAddress = "help@quenlot.example";
    services.installedApplications = [] { return std::vector<InstalledApplication>{}; };
    SettingsWindow window(model, services);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return window.window() && window.window()->isExposed(); }));

    for (const auto& pane : window.panes()) {
        const QString raw = pane.toMap()["raw"].toString();
        window.setSelectedPane(raw);
        QImage image;
        ASSERT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            image = window.window()->grabWindow();
            return isDrawn(image);
        })) << raw.toStdString();
        const QString path = QStringLiteral(QUENLOT_ARTIFACT_DIR "/settings-%1.png").arg(raw);
        EXPECT_TRUE(image.save(path)) << path.toStdString();
        EXPECT_EQ(image.size() / window.window()->devicePixelRatio(), QSize(800, 620));
    }

    // Showing it again raises the same window.
    auto* first = window.window();
    window.show();
    EXPECT_EQ(window.window(), first);
}

TEST(FolderReveal, TheFileManagerShowsTheFolderElseItIsOpened) {
    auto bus = QDBusConnection::sessionBus();
    ASSERT_TRUE(bus.isConnected());
    platform::fake::FakeWorkspace workspace;
    const std::filesystem::path folder = "/tmp/quenlot reveal/com.quenlot.app";

    if (bus.interface()->isServiceRegistered("org.freedesktop.FileManager1")) {
        GTEST_SKIP() << "a file manager runs on this bus";
    }
    {
        std::optional<bool> answered;
        revealInFileManager(folder, workspace, bus, [&](bool shown) { answered = shown; });
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_FALSE(*answered);
        ASSERT_EQ(workspace.calls().size(), 1u);
        EXPECT_EQ(workspace.calls()[0].what, "openURL");
        EXPECT_EQ(workspace.calls()[0].urls, std::vector<std::string>{"file:///tmp/quenlot%20reveal/com.quenlot.app"});
        workspace.clearCalls();

        FileManager manager;
        ASSERT_TRUE(bus.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(bus.registerService("org.freedesktop.FileManager1"));
        answered.reset();
        revealInFileManager(folder, workspace, bus, [&](bool shown) { answered = shown; });
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_TRUE(*answered);
        EXPECT_EQ(manager.shown, QStringList{"file:///tmp/quenlot%20reveal/com.quenlot.app"});
        EXPECT_TRUE(workspace.calls().empty());
        bus.unregisterService("org.freedesktop.FileManager1");
        bus.unregisterObject("/org/freedesktop/FileManager1");
    }
}

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND")) qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

#include "SettingsDesktopTests.moc"
