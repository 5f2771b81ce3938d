// The program on a HiDPI session: the X resources at 192 dpi, as a desktop's display settings
// write them for a screen of twice the usual density, so that Qt scales by 2. The island and its
// cards show whole at the top centre, twice as large, the pointer on the island opens it where it
// is drawn, and every window lands whole on the screen.
#include "journey/Journey.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <cstdlib>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// xrdb with these arguments and input; its output, none when it failed.
std::optional<QByteArray> xrdb(const QStringList& arguments, const QByteArray& input = {}) {
    QProcess process;
    process.start(QStringLiteral("xrdb"), QStringList{QStringLiteral("-nocpp")} + arguments);
    if (!process.waitForStarted(20000)) return std::nullopt;
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(20000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return process.readAllStandardOutput();
}

// The session's X resources with `lines` merged in, for the object's life: the desktop's later
// tests get them back as they were.
class MergedResources {
public:
    explicit MergedResources(const QByteArray& lines) {
        const auto saved = xrdb({QStringLiteral("-query")});
        if (!saved) return;
        saved_ = *saved;
        merged_ = xrdb({QStringLiteral("-merge")}, lines).has_value();
    }
    MergedResources(const MergedResources&) = delete;
    MergedResources& operator=(const MergedResources&) = delete;
    ~MergedResources() {
        if (saved_.isEmpty()) xrdb({QStringLiteral("-remove")});
        else xrdb({QStringLiteral("-load")}, saved_);
    }
    bool isMerged() const { return merged_; }

private:
    QByteArray saved_;
    bool merged_ = false;
};

// The program's windows by their address and title.
struct ProgramWindow {
    QString id;
    QString title;
};
const std::vector<ProgramWindow> programWindows{
    {QStringLiteral("settings"), QStringLiteral("Settings")},
    {QStringLiteral("history"), QStringLiteral("History")},
    {QStringLiteral("onboarding"), QStringLiteral("Welcome")},
    {QStringLiteral("whatsNew"), QStringLiteral("What’s New")},
    {QStringLiteral("update"), QStringLiteral("Update")},
};

TEST(ScaledJourneyTests, AtTwiceTheDensityTheIslandItsCardsAndTheWindowsShowWhole) {
    const MergedResources dpi("Xft.dpi: 192\n");
    ASSERT_TRUE(dpi.isMerged());
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    const QRect screen = desktop.screen();
    ASSERT_TRUE(desktop.movePointer(restingPlace(desktop)));
    TestWindow background(desktop);
    ASSERT_TRUE(background.isShown());
    ASSERT_TRUE(background.maximize());
    ASSERT_TRUE(background.activate());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();

    // The panel: 560 by 80 points, at the top centre.
    const auto panel = waitForPanel(desktop, program, 2);
    ASSERT_TRUE(panel) << program.log().toStdString() << desktop.describeWindows().toStdString();
    EXPECT_EQ(panel->frame.size(), QSize(1120, 160));
    EXPECT_LE(std::abs(panel->frame.center().x() - screen.center().x()), 2) << "the panel is off centre";
    EXPECT_TRUE(screen.contains(panel->frame));
    // The island drawn in it, whole: 68 by 20 points.
    const QRect island = waitForIsland(desktop, panel->frame);
    ASSERT_FALSE(island.isEmpty()) << program.log().toStdString();
    saveArtifact(desktop.grab(panel->frame.adjusted(0, 0, 0, -80)), QStringLiteral("island-at-192-dpi"));
    EXPECT_LE(std::abs(island.width() - 136), 4) << island.width();
    EXPECT_LE(std::abs(island.height() - 40), 4) << island.height();
    EXPECT_LE(std::abs(island.center().x() - screen.center().x()), 3) << "the island is off centre";

    // The pointer on the island, where it is drawn, opens the switcher there.
    auto since = program.log().size();
    ASSERT_TRUE(desktop.movePointer(screen.center()));
    ASSERT_TRUE(desktop.movePointerSlowly(island.center() + QPoint(island.width() / 3, 0), 30, 15));
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    const QRect column(panel->frame.x(), 0, panel->frame.width(), screen.height());
    const QRect switcher = waitForDarkShape(desktop, column, {600, 150});
    ASSERT_FALSE(switcher.isEmpty()) << "no switcher drawn";
    saveArtifact(desktop.grab(switcher.adjusted(-20, 0, 20, 20)), QStringLiteral("switcher-at-192-dpi"));
    EXPECT_TRUE(screen.contains(switcher));
    ASSERT_TRUE(desktop.movePointerSlowly(restingPlace(desktop), 10, 15));
    ASSERT_TRUE(waitUntil([&] { return darkShape(desktop, column).height() < 60; })) << "the switcher stayed";

    // A card asked for shows whole and takes the keyboard; Escape gives it back.
    since = program.log().size();
    const auto park = program.run({QStringLiteral("park")});
    ASSERT_EQ(park.exitCode, 0) << program.report(park);
    ASSERT_TRUE(program.waitForLog("[Notch] info: Notch déplié", 20000, since)) << program.log().toStdString();
    const QRect card = waitForDarkShape(desktop, column, {800, 200});
    ASSERT_FALSE(card.isEmpty()) << "no card drawn";
    saveArtifact(desktop.grab(card.adjusted(-20, 0, 20, 20)), QStringLiteral("park-card-at-192-dpi"));
    EXPECT_TRUE(screen.contains(card));
    EXPECT_LE(std::abs(card.center().x() - screen.center().x()), 3) << "the card is off centre";
    EXPECT_TRUE(waitUntil([&] { return desktop.hasKeyboard(panel->id); })) << "the card never took the keyboard";
    ASSERT_TRUE(desktop.key(QStringLiteral("Escape")));
    EXPECT_TRUE(waitUntil([&] { return desktop.hasKeyboard(background.id()); })) << "the keyboard stayed in the card";

    // Each window lands whole on the screen, larger ones made to fit it.
    const QImage behind = desktop.grab(screen);
    for (const auto& window : programWindows) {
        SCOPED_TRACE(window.id.toStdString());
        const auto shown = openedWindow(desktop, program, window.id, window.title);
        ASSERT_TRUE(shown) << program.log().toStdString();
        const auto settled = desktop.settledFrame(shown->id);
        ASSERT_TRUE(settled) << program.log().toStdString();
        EXPECT_TRUE(screen.contains(*settled)) << settled->x() << "," << settled->y() << " " << settled->width()
                                               << "x" << settled->height();
        // Drawn: most of it differs from what was behind.
        QImage shot;
        EXPECT_TRUE(waitUntil([&] {
            shot = desktop.grab(*settled);
            const QRect drawn = changedArea(behind.copy(*settled), shot);
            return drawn.width() > settled->width() / 2 && drawn.height() > settled->height() / 2;
        })) << "the window was never drawn";
        saveArtifact(shot, QStringLiteral("%1-at-192-dpi").arg(window.id));
        ASSERT_TRUE(desktop.close(shown->id));
    }
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

} // namespace
