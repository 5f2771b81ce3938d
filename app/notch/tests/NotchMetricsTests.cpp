// The numbers the views are drawn with: the surface per look and state, the compact activity's
// elements and rings, the motion of each change, the spring curve, relative times, icons and
// symbols.
#include "notch/AppIcons.h"
#include "notch/NotchMetrics.h"
#include "notch/SpringCurve.h"
#include "notch/Symbols.h"
#include "notch/TimeAgo.h"

#include "platform/fake/FakeDesktop.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <numbers>

using namespace quenlot;
using namespace quenlot::metrics;

namespace {

// ---- the surface ---------------------------------------------------------------------------

struct SurfaceCase {
    const char* name;
    SurfaceInput in;
    Surface expected;
};

SurfaceInput input(NotchStyle style, double w, double h, bool expanded, bool compact, bool showsIsland = true,
                   double islandTop = 4, double menuBar = 24) {
    return SurfaceInput{style, w, h, expanded, compact, showsIsland, islandTop, menuBar};
}

TEST(SurfaceMetrics, EachLookInEachState) {
    const SurfaceCase cases[] = {
        // topRadius, bottomRadius, innerWidth, outerWidth, topRowHeight, opacity, topPadding,
        // strokeOpacity, showsCompact, showsCard
        {"notch closed", input(NotchStyle::notch, 185, 32, false, false),
         {0, 12.8, 185, 185, 32, 1, 0, 0, false, true}},
        {"notch with activity", input(NotchStyle::notch, 185, 32, false, true),
         {6, 16, 249, 261, 32, 1, 0, 0, true, true}},
        {"notch expanded, activity not drawn", input(NotchStyle::notch, 185, 32, true, true),
         {14, 34, 468, 496, 32, 1, 0, 1, false, true}},
        {"island idle and hidden", input(NotchStyle::island, 68, 20, false, false, false, 4),
         {0, 10, 68, 68, 20, 0, 4, 1, false, true}},
        {"island idle and shown", input(NotchStyle::island, 68, 20, false, false, true, 4),
         {0, 10, 68, 68, 20, 1, 4, 1, false, true}},
        {"island with activity", input(NotchStyle::island, 68, 20, false, true, false, 4),
         {0, 15, 128, 128, 30, 1, 6, 1, true, true}},
        {"island expanded", input(NotchStyle::island, 68, 20, true, false, false, 4),
         {0, 34, 468, 468, 20, 1, 6, 1, false, true}},
        {"glass island expanded, no rim", input(NotchStyle::glassIsland, 68, 20, true, false, false, 4),
         {0, 34, 468, 468, 20, 1, 6, 0, false, true}},
        {"pill idle", input(NotchStyle::pill, 185, 32, false, false, true, 0, 24),
         {0, 28, 0, 0, 0, 1, 30, 0, false, false}},
        {"pill bubbles under a 24 bar", input(NotchStyle::pill, 185, 32, false, true, true, 0, 24),
         {0, 28, 0, 0, 30, 1, 30, 0, true, false}},
        {"pill bubbles beside a 38 bar", input(NotchStyle::pill, 185, 32, false, true, true, 0, 38),
         {0, 28, 0, 0, 38, 1, 0, 0, true, false}},
        {"pill card hides the bubbles", input(NotchStyle::pill, 185, 32, true, true, true, 0, 24),
         {0, 28, 412, 448, 0, 1, 32, 0, false, true}},
    };
    for (const auto& c : cases) EXPECT_EQ(surface(c.in), c.expected) << c.name;
}

TEST(SurfaceMetrics, WingsAndShapeRadius) {
    EXPECT_EQ(notchWingWidth(32), 64);
    EXPECT_EQ(notchWingWidth(24), 2 * (20 + 2 * 2));  // p never below 2
    // Less tall than twice the bottom radius: half the height.
    EXPECT_EQ(notchShapeBottomRadius(300, 40, 14, 34), 20);
    // Narrower than the flares leave room for.
    EXPECT_EQ(notchShapeBottomRadius(60, 100, 14, 34), 16);
    EXPECT_EQ(notchShapeBottomRadius(185, 32, 0, 12.8), 12.8);
}

// ---- the day plan's card in its panel ------------------------------------------------------

TEST(DayPlanCard, HeightIsWhatItsPanelLeaves) {
    struct Case {
        const char* name;
        SurfaceInput in;
        std::size_t items;
        double panel;
        double card;
    };
    const Case cases[] = {
        // panel − (top padding + top row + 10 + 22 + bar 14 + 3)
        {"notch, empty plan", input(NotchStyle::notch, 185, 32, false, false), 0, 215, 215 - 81},
        {"notch, three items", input(NotchStyle::notch, 185, 32, false, false), 3, 341, 341 - 81},
        {"taller notch, five items", input(NotchStyle::notch, 200, 37, false, true), 5, 425, 425 - 86},
        // the island is 2 lower than islandTop once it holds a card
        {"island", input(NotchStyle::island, 68, 24, false, false, false, 4), 1, 257, 257 - (6 + 24 + 49)},
        {"glass island", input(NotchStyle::glassIsland, 68, 24, false, false, true, 4), 2, 299, 299 - (6 + 24 + 49)},
        // the pill's card: below the menu bar + 8, padded 18 all round
        {"pill", input(NotchStyle::pill, 185, 32, false, false, true, 4, 24), 2, 299, 299 - (32 + 36 + 17)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(dayPlanPanelHeight(c.items), c.panel) << c.name;
        EXPECT_EQ(dayPlanCardHeight(c.items, c.in), c.card) << c.name;
        // Each item adds a row and its spacing, exactly what the panel grows by.
        EXPECT_EQ(dayPlanCardHeight(c.items + 1, c.in) - dayPlanCardHeight(c.items, c.in),
                  dayPlanRowHeight + dayPlanRowSpacing)
            << c.name;
    }
}

// ---- the compact activity ------------------------------------------------------------------

TEST(CompactActivityMetrics, ElementsAndFrames) {
    EXPECT_EQ(compactElementSize(CompactLayout::wings, 32, std::nullopt), 22);
    EXPECT_EQ(compactWingFrameWidth(32, std::nullopt), 32);
    EXPECT_EQ(compactElementSize(CompactLayout::wings, 24, std::nullopt), 20);
    EXPECT_EQ(compactWingFrameWidth(24, std::nullopt), 24);
    EXPECT_EQ(compactElementSize(CompactLayout::wings, 30, 5.0), 20);
    EXPECT_EQ(compactWingFrameWidth(30, 5.0), 30);
    EXPECT_EQ(compactElementSize(CompactLayout::bubbles, 32, std::nullopt), 22);
    EXPECT_EQ(compactBubbleSpacing(3), 20);
    EXPECT_EQ(compactBubbleSpacing(30), 42);
    EXPECT_EQ(ringLineWidth(18), 2);
    EXPECT_EQ(ringLineWidth(18.5), 2.5);
}

// A 25-minute session moves a 20-point ring's arc by 0.04 points a second: the drawn share
// changes only every few seconds, never strays a quarter point from the true one, and the
// ends stay exact.
TEST(NotchMetrics, TheDrawnRingMovesInStepsThatShow) {
    const double size = 20;
    const double circumference = std::numbers::pi * size;
    int changes = 0;
    double drawn = drawnRingProgress(0, size);
    for (int second = 0; second <= 1500; ++second) {
        const double progress = second / 1500.0;
        const double next = drawnRingProgress(progress, size);
        EXPECT_LE(std::abs(next - progress) * circumference, 0.25) << second;
        if (next != drawn) ++changes;
        drawn = next;
    }
    EXPECT_EQ(drawnRingProgress(0, size), 0);
    EXPECT_EQ(drawnRingProgress(1, size), 1);
    EXPECT_EQ(drawnRingProgress(1.5, size), 1);
    EXPECT_EQ(drawnRingProgress(-1, size), 0);
    EXPECT_GT(drawnRingProgress(0.001, size), 0);  // a started session shows a dot at once
    EXPECT_LT(drawnRingProgress(0.999, size), 1);  // and an unfinished one its gap
    EXPECT_LE(changes, 260);  // one per quarter point, not one per second
    EXPECT_GE(changes, 240);
}

TEST(CompactActivityMetrics, RingsOverTime) {
    const CompactActivity focus = compactActivity::Focus{Date(1000), Date(1000 + 1500), "org.example.editor"};
    const CompactActivity meeting = compactActivity::Meeting{"Standup", Date(5000)};
    struct Case {
        const char* name;
        CompactActivity activity;
        double t;
        Ring expected;
    } cases[] = {
        {"focus at the start", focus, 1000, {25, 0}},
        {"focus with 61 s left", focus, 2500 - 61, {2, (1500 - 61) / 1500.0}},
        {"focus at its end", focus, 2500, {0, 1}},
        {"focus after its end", focus, 3000, {0, 1}},
        {"focus before its start", focus, 900, {27, 0}},
        {"meeting 20 min away: empty", meeting, 5000 - 1200, {20, 0}},
        {"meeting 15 min away", meeting, 5000 - 900, {15, 0}},
        {"meeting 14 min away: a fifteenth", meeting, 5000 - 840, {14, 1 - 14 / 15.0}},
        {"meeting 90 s away rounds up", meeting, 5000 - 90, {2, 1 - 2 / 15.0}},
        {"meeting at its start", meeting, 5000, {0, 1}},
        {"meeting after its start", meeting, 6000, {0, 1}},
    };
    for (const auto& c : cases) {
        const auto ring = compactRing(c.activity, Date(c.t));
        ASSERT_TRUE(ring) << c.name;
        EXPECT_EQ(ring->minutes, c.expected.minutes) << c.name;
        EXPECT_DOUBLE_EQ(ring->progress, c.expected.progress) << c.name;
    }
    // A session whose end is its start counts as one second long.
    const CompactActivity instant = compactActivity::Focus{Date(100), Date(100), "x"};
    EXPECT_EQ(compactRing(instant, Date(100.5))->progress, 0.5);
    EXPECT_EQ(compactRing(compactActivity::Drift{"x"}, Date(0)), std::nullopt);
}

// ---- motion --------------------------------------------------------------------------------

TEST(Motion, ChosenByTheChange) {
    EXPECT_EQ(contentMotion(NotchChange::opening, false), (Motion{true, 0.5, 0.8}));
    EXPECT_EQ(contentMotion(NotchChange::update, false), (Motion{true, 0.25, 1.0}));
    EXPECT_EQ(contentMotion(NotchChange::closing, false), (Motion{true, 0.4, 1.0}));
    EXPECT_EQ(contentMotion(NotchChange::swap, false), (Motion{true, 0.4, 1.0}));
    EXPECT_EQ(compactMotion(true, false), (Motion{true, 0.5, 0.8}));
    EXPECT_EQ(compactMotion(false, false), (Motion{true, 0.4, 1.0}));
    const Motion easeOut{false, 0.2, 1};
    for (auto change : {NotchChange::opening, NotchChange::update, NotchChange::closing, NotchChange::swap})
        EXPECT_EQ(contentMotion(change, true), easeOut);
    EXPECT_EQ(compactMotion(true, true), easeOut);
    EXPECT_EQ(compactMotion(false, true), easeOut);
}

TEST(SpringCurve, StartsAtRestEndsAtTargetAndBouncesOnlyWhenUnderdamped) {
    struct Case {
        double response, damping;
        bool overshoots;
    } cases[] = {{0.5, 0.8, true}, {0.25, 1.0, false}, {0.4, 1.0, false}, {0.16, 0.85, true}};
    for (const auto& c : cases) {
        const SpringCurve spring(c.response, c.damping);
        const QEasingCurve curve = spring.easingCurve();
        EXPECT_EQ(curve.valueForProgress(0), 0) << c.response;
        EXPECT_NEAR(curve.valueForProgress(1), 1, 1e-9) << c.response;
        double peak = 0;
        for (int i = 0; i <= 400; ++i) peak = std::max(peak, curve.valueForProgress(i / 400.0));
        EXPECT_EQ(peak > 1.001, c.overshoots) << c.response << " " << c.damping << " peak " << peak;
        // The curve follows the spring.
        for (double f : {0.1, 0.3, 0.6})
            EXPECT_NEAR(curve.valueForProgress(f), spring.valueAt(f * spring.settlingTime()), 0.01) << c.response;
        // Near its target by one response, at rest within a few.
        EXPECT_NEAR(spring.valueAt(c.response), 1, 0.02) << c.response;
        EXPECT_GT(spring.settlingTime(), 0.5 * c.response);
        EXPECT_LT(spring.settlingTime(), 3 * c.response);
        for (double t = spring.settlingTime(); t < 3 * spring.settlingTime(); t += 0.01)
            ASSERT_NEAR(spring.valueAt(t), 1, 0.001) << c.response << " at " << t;
    }
}

// ---- relative time -------------------------------------------------------------------------

TEST(TimeAgo, OneAbbreviatedUnitAfterRounding) {
    const Date now(1'000'000);
    struct Case {
        double secondsAgo;
        const char* expected;
    } cases[] = {
        {0, "0 sec ago"},
        {-30, "0 sec ago"},  // in the future: now
        {0.4, "0 sec ago"},
        {59.4, "59 sec ago"},
        {59.5, "1 min ago"},  // rounded to 60 s before choosing the unit
        {90.5, "2 min ago"},  // 91 s: one unit, the nearest whole minute
        {300, "5 min ago"},
        {3599, "1 hr ago"},
        {3 * 3600 + 100, "3 hr ago"},
        {2 * 86400 + 5000, "2 days ago"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(timeAgoText(now - c.secondsAgo, now, "en_US").toStdString(), c.expected) << c.secondsAgo;
    EXPECT_EQ(timeAgoText(Date(std::nan("")), now, "en_US").toStdString(), "0 sec ago");
}

// ---- icons, names and symbols --------------------------------------------------------------

// Counts what the icon cache asks of the workspace.
class CountingWorkspace final : public platform::Workspace {
public:
    platform::fake::FakeWorkspace fake;
    mutable int iconQueries = 0;
    std::optional<platform::RunningApplication> frontmostApplication() const override { return {}; }
    std::vector<platform::RunningApplication> runningApplications() const override { return {}; }
    bool hasApplication(const std::string& id) const override { return fake.hasApplication(id); }
    std::optional<std::string> applicationName(const std::string& id) const override { return fake.applicationName(id); }
    std::optional<std::string> applicationIcon(const std::string& id) const override {
        ++iconQueries;
        return fake.applicationIcon(id);
    }
    std::vector<platform::InstalledApplication> installedApplications() const override { return fake.installedApplications(); }
    platform::Task<platform::LaunchResult> launch(std::string id, bool a) override { return fake.launch(id, a); }
    platform::Task<platform::LaunchResult> open(std::vector<std::string> u, std::string id, bool a) override {
        return fake.open(u, id, a);
    }
    platform::Task<bool> openURL(std::string url) override { return fake.openURL(url); }
};

TEST(AppIcons, CachesInstalledApplicationsOnly) {
    CountingWorkspace workspace;
    const QString svg = symbols::filePath("calendar");
    ASSERT_FALSE(svg.isEmpty());
    workspace.fake.install("org.example.editor", "Editor", svg.toStdString());
    AppIcons icons(&workspace);

    const QIcon first = icons.icon("org.example.editor");
    const QIcon second = icons.icon("org.example.editor");
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), second.cacheKey());
    EXPECT_EQ(workspace.iconQueries, 1);

    // Not installed: the fallback every time, nothing kept, found once installed.
    EXPECT_FALSE(icons.icon("org.example.later").isNull());
    EXPECT_FALSE(icons.isCached("org.example.later"));
    workspace.fake.install("org.example.later", "Later", svg.toStdString());
    icons.icon("org.example.later");
    EXPECT_TRUE(icons.isCached("org.example.later"));
}

// Icon= may name any file another program put there. One that is no regular file of a bounded
// size (a named pipe that would hold the GUI thread for good, a device, a sparse gigabyte) or
// no picture is no icon, at once; a picture is drawn at the size asked for.
TEST(AppIcons, AFileIconIsReadOnlyFromAPictureOfBoundedSize) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString dir = folder.path() + QLatin1Char('/');
    QImage red(48, 48, QImage::Format_ARGB32);
    red.fill(Qt::red);
    ASSERT_TRUE(red.save(dir + "red.png"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir + "pipe.png").constData(), 0600), 0);
    {
        QFile sparse(dir + "sparse.png");
        ASSERT_TRUE(sparse.open(QIODevice::WriteOnly));
        ASSERT_TRUE(sparse.resize(qint64(1) << 30));
    }
    {
        QFile text(dir + "text.png");
        ASSERT_TRUE(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
    }
    const QString svg = symbols::filePath("calendar");
    ASSERT_FALSE(svg.isEmpty());

    const QIcon png = AppIcons::fileIcon(dir + "red.png");
    ASSERT_FALSE(png.isNull());
    const QImage drawn = png.pixmap(QSize(24, 24)).toImage();
    EXPECT_EQ(drawn.size(), QSize(24, 24));
    EXPECT_EQ(drawn.pixelColor(12, 12), QColor(Qt::red));
    // A scalable picture is drawn at the size asked for, not scaled from its own.
    EXPECT_EQ(AppIcons::fileIcon(svg).pixmap(QSize(96, 96)).size(), QSize(96, 96));
    for (const QString& file : {dir + "pipe.png", dir + "sparse.png", QStringLiteral("/dev/zero"), dir + "text.png",
                                dir + "missing.png"}) {
        EXPECT_TRUE(AppIcons::fileIcon(file).isNull()) << file.toStdString();
    }

    // An installed application whose Icon= names the pipe shows the fallback, kept as its icon.
    CountingWorkspace workspace;
    workspace.fake.install("org.example.piped", "Piped", (dir + "pipe.png").toStdString());
    AppIcons icons(&workspace);
    EXPECT_FALSE(icons.icon("org.example.piped").isNull());
    EXPECT_TRUE(icons.isCached("org.example.piped"));
    EXPECT_EQ(AppIcons::themeOrFileIcon(dir + "red.png").pixmap(QSize(16, 16)).size(), QSize(16, 16));
    EXPECT_TRUE(AppIcons::themeOrFileIcon(dir + "pipe.png").isNull());
}

TEST(AppIcons, NamesAndInstalledChoice) {
    CountingWorkspace workspace;
    workspace.fake.install("org.example.editor", "Editor");
    workspace.fake.install("org.example.bundle", "Bundle.app");
    workspace.fake.install("org.example.apps", "My.apps");
    AppIcons icons(&workspace);
    EXPECT_EQ(icons.appName("org.example.missing"), "org.example.missing");
    EXPECT_EQ(icons.appName("org.example.editor"), "Editor");
    EXPECT_EQ(icons.appName("org.example.bundle"), "Bundle");
    EXPECT_EQ(icons.appName("org.example.apps"), "My.apps");
    EXPECT_EQ(icons.installedBundleID("org.example.editor", "org.example.missing"), "org.example.editor");
    EXPECT_EQ(icons.installedBundleID("org.example.none", "org.example.missing"), "org.example.missing");
}

TEST(Symbols, EveryNameHasAnInstalledIconThatDraws) {
    for (const QString& name : symbols::names()) {
        EXPECT_TRUE(QFileInfo::exists(symbols::filePath(name))) << name.toStdString();
    }
    const QImage image = symbols::render("checkmark.circle", QSize(22, 22), Qt::red);
    ASSERT_EQ(image.size(), QSize(22, 22));
    int tinted = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < 22; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200) {
                ++tinted;
                EXPECT_EQ(c.rgb(), QColor(Qt::red).rgb());
            }
        }
    EXPECT_GT(tinted, 20);
    EXPECT_EQ(symbols::iconName("no.such.symbol"), "image-missing-symbolic");
    EXPECT_FALSE(symbols::isKnown("no.such.symbol"));
}

} // namespace
