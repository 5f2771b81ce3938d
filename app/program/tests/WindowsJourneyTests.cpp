// The settings window through the real program, opened from the tray menu as a user opens it:
// the window maps, a click on a sidebar row shows that pane, and the pane's header tile is
// drawn with its symbol (the screenshot is kept in the build folder).
#include "journey/Journey.h"

#include "storage/Store.h"

#include "platform/testing/UnwritableFolder.h"

#include <QDateTime>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quenlot::journey;
using platform::testing::waitUntil;

// The share of the area's pixels that match.
double shareOf(const QImage& image, const QRect& area, const std::function<bool(QColor)>& matches) {
    const QRect in = area.intersected(image.rect());
    return in.isEmpty() ? 0 : double(countPixels(image, in, matches)) / (in.width() * in.height());
}

// The mapped window of `program` with that title; none when it does not show in time.
std::optional<WindowInfo> windowOf(const Desktop& desktop, const Program& program, const QString& title,
                                   int timeoutMs = 20000) {
    return desktop.waitForWindow(
        [&](const WindowInfo& info) { return info.pid == program.pid() && info.title == title; }, timeoutMs);
}

// The settings window of `program` where the window manager has put it, once it stays there;
// none when it never showed or never settled.
std::optional<QRect> settledSettingsWindow(const Desktop& desktop, const Program& program) {
    const auto settings = windowOf(desktop, program, QStringLiteral("Settings"));
    return settings ? desktop.settledFrame(settings->id) : std::nullopt;
}

TEST(WindowsJourneyTests, TheTrayMenuOpensSettingsAndASidebarClickShowsThePane) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    TrayHost tray;
    Program program;
    const auto items = startBesideTray(program, tray, QStringLiteral("Settings…"));
    ASSERT_FALSE(items.empty()) << program.log().toStdString();
    ASSERT_TRUE(tray.aboutToShow());
    ASSERT_TRUE(tray.click(items.at(QStringLiteral("Settings…"))));
    const auto settledAt = settledSettingsWindow(desktop, program);
    ASSERT_TRUE(settledAt) << program.log().toStdString();
    const QRect frame = *settledAt;
    EXPECT_EQ(frame.size(), QSize(800, 620));

    // The "Reminders" row of the sidebar (the second row, under the "Features" heading).
    ASSERT_TRUE(desktop.click(frame.topLeft() + QPoint(80, 127)));
    // The header's tile turns orange, with its white symbol on it.
    const QRect tile(frame.left() + 252, frame.top() + 18, 18, 18);
    QImage shot;
    const bool shown = waitUntil([&] {
        shot = desktop.grab(frame);
        const QRect local = tile.translated(-frame.topLeft());
        return shareOf(shot, local, [](QColor c) { return c.red() > 200 && c.green() > 100 && c.green() < 200 && c.blue() < 80; }) > 0.3;
    });
    EXPECT_TRUE(shot.save(QStringLiteral(QUENLOT_ARTIFACT_DIR "/journey-settings-reminders.png")));
    ASSERT_TRUE(shown) << program.log().toStdString();
    EXPECT_GT(shareOf(shot, tile.translated(-frame.topLeft()), [](QColor c) {
                  return std::min({c.red(), c.green(), c.blue()}) >= 215;
              }),
              0.02)
        << "the header's tile has no symbol";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The share of the pixels of two pictures of one size that differ by more than `level` in a
// channel.
double changedShare(const QImage& before, const QImage& after, int level = 40) {
    if (before.size() != after.size() || before.isNull()) return 1;
    int changed = 0;
    for (int y = 0; y < before.height(); ++y) {
        for (int x = 0; x < before.width(); ++x)
            changed += channelDifference(before.pixelColor(x, y), after.pixelColor(x, y)) > level;
    }
    return double(changed) / (before.width() * before.height());
}

// The settings window's notice of a setting not saved, in a picture of the window. It shows
// under the pane, in the lower half of the window's detail side, as a frame of its text's red
// with rounded corners.
const QRect noticeArea(220, 300, 580, 320);
constexpr int noticeRadius = 8;

bool isNoticeRed(QColor c) { return c.red() > 220 && c.green() < 110 && c.blue() < 100; }

// The notice's frame: the first and last rows of the area with a long run of red, and half way
// down the outermost red pixels, red all round between the corners. None where there is no
// such frame.
std::optional<QRect> noticeFrame(const QImage& window) {
    const QRect area = noticeArea.intersected(window.rect());
    const auto red = [&](int x, int y) { return isNoticeRed(window.pixelColor(x, y)); };
    const auto longestRun = [&](int y) {
        int longest = 0;
        int run = 0;
        for (int x = area.left(); x <= area.right(); ++x) {
            run = red(x, y) ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return longest;
    };
    int top = -1;
    int bottom = -1;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        if (longestRun(y) < area.width() / 3) continue;
        if (top < 0) top = y;
        bottom = y;
    }
    if (top < 0 || bottom - top < 2 * noticeRadius + 4) return std::nullopt;
    const int middle = (top + bottom) / 2;
    int left = -1;
    int right = -1;
    for (int x = area.left(); x <= area.right(); ++x) {
        if (!red(x, middle)) continue;
        if (left < 0) left = x;
        right = x;
    }
    if (right - left < 2 * noticeRadius + 4) return std::nullopt;
    for (int x = left + noticeRadius + 1; x < right - noticeRadius; ++x) {
        if (!red(x, top) || !red(x, bottom)) return std::nullopt;
    }
    for (int y = top + noticeRadius + 1; y < bottom - noticeRadius; ++y) {
        if (!red(left, y) || !red(right, y)) return std::nullopt;
    }
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

std::string describe(QPoint at, QColor c) {
    return "(" + std::to_string(at.x()) + ", " + std::to_string(at.y()) + ") rgb(" + std::to_string(c.red()) + ", " +
           std::to_string(c.green()) + ", " + std::to_string(c.blue()) + ")";
}

// Each channel's median over the area's pixels: the colour most of it has.
QColor medianColour(const QImage& image, const QRect& area) {
    std::array<std::vector<int>, 3> channels;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            channels[0].push_back(c.red());
            channels[1].push_back(c.green());
            channels[2].push_back(c.blue());
        }
    }
    std::array<int, 3> median{};
    for (std::size_t i = 0; i < 3; ++i) {
        auto& values = channels[i];
        if (values.empty()) return {};
        std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
        median[i] = values[values.size() / 2];
    }
    return QColor(median[0], median[1], median[2]);
}

// How far `c` goes from `from` (0) toward `to` (1), and how far off the line between them it
// lies: a blend of the two, as anti-aliased text is, lies on it.
std::pair<double, double> blendOf(QColor c, QColor from, QColor to) {
    const std::array<double, 3> toward{double(to.red() - from.red()), double(to.green() - from.green()),
                                       double(to.blue() - from.blue())};
    const std::array<double, 3> at{double(c.red() - from.red()), double(c.green() - from.green()),
                                   double(c.blue() - from.blue())};
    double along = 0;
    double length = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        along += at[i] * toward[i];
        length += toward[i] * toward[i];
    }
    const double t = length == 0 ? 0 : std::clamp(along / length, 0.0, 1.0);
    double off = 0;
    for (std::size_t i = 0; i < 3; ++i) off += (at[i] - t * toward[i]) * (at[i] - t * toward[i]);
    return {t, std::sqrt(off)};
}

// What is wrong with the notice in a picture of the settings window; empty when nothing is. As
// the user must see it: a red frame under the pane, tinted inside, holding nothing but a line of
// words in the frame's red across most of it (nothing of the pane drawn in it or through it),
// and just above it a gap where the pane's scrolled content ends.
std::string noticeProblem(const QImage& window) {
    const auto found = noticeFrame(window);
    if (!found) return "no red frame under the pane";
    const QRect frame = *found;
    const QColor red = window.pixelColor(frame.center().x(), frame.top());
    // Inside the frame's line and its rounded corners.
    const QRect inside = frame.adjusted(4, 4, -4, -4);
    const QColor tint = medianColour(window, inside);
    if (tint.red() - tint.green() < 8 || tint.green() < 150)
        return "the frame is not tinted: " + describe(inside.center(), tint);

    // Every pixel the tint, the red or a blend of them; ink where it goes more than a third of
    // the way to the red.
    std::vector<std::vector<bool>> ink(static_cast<std::size_t>(inside.height()),
                                       std::vector<bool>(static_cast<std::size_t>(inside.width())));
    for (int y = 0; y < inside.height(); ++y) {
        for (int x = 0; x < inside.width(); ++x) {
            const QPoint at = inside.topLeft() + QPoint(x, y);
            const QColor c = window.pixelColor(at);
            const auto [t, off] = blendOf(c, tint, red);
            if (off > 24) return "something else is drawn in the notice at " + describe(at, c);
            ink[std::size_t(y)][std::size_t(x)] = t > 0.3;
        }
    }
    // Its lines of text (rows of ink apart from the next by an empty row), each cut into words
    // where three columns or more have no ink.
    int words = 0;
    int widestWord = 0;
    int longestLine = 0;
    const auto inked = [&](int y) { return std::ranges::any_of(ink[std::size_t(y)], std::identity{}); };
    for (int y = 0; y < inside.height();) {
        if (!inked(y)) {
            ++y;
            continue;
        }
        const int lineTop = y;
        while (y < inside.height() && inked(y)) ++y;
        std::vector<int> columns;
        for (int x = 0; x < inside.width(); ++x) {
            for (int row = lineTop; row < y; ++row) {
                if (ink[std::size_t(row)][std::size_t(x)]) {
                    columns.push_back(x);
                    break;
                }
            }
        }
        longestLine = std::max(longestLine, columns.back() - columns.front() + 1);
        int wordStart = columns.front();
        for (std::size_t i = 1; i <= columns.size(); ++i) {
            if (i < columns.size() && columns[i] - columns[i - 1] <= 3) continue;
            ++words;
            widestWord = std::max(widestWord, columns[i - 1] - wordStart + 1);
            if (i < columns.size()) wordStart = columns[i];
        }
    }
    if (words < 5) return "the notice holds " + std::to_string(words) + " words";
    if (widestWord > inside.width() / 4)
        return "a mark " + std::to_string(widestWord) + " px wide in the notice, no word";
    if (longestLine < inside.width() / 2)
        return "the notice's words span " + std::to_string(longestLine) + " of " + std::to_string(inside.width()) +
               " px";

    // Above the frame, the background alone, the same all along: the pane's content ends there.
    const QRect gap(frame.left(), frame.top() - 5, frame.width(), 5);
    const QColor background = medianColour(window, gap);
    for (int y = gap.top(); y <= gap.bottom(); ++y) {
        for (int x = gap.left(); x <= gap.right(); ++x) {
            const QColor c = window.pixelColor(x, y);
            if (channelDifference(c, background) > 12)
                return "the pane is drawn just above the notice at " + describe(QPoint(x, y), c);
        }
    }
    return {};
}

// The settings window of a program on its Reminders pane, and a user's clicks there.
struct RemindersPane {
    const Desktop& desktop;
    QRect frame;

    // Shows the pane with a click on the sidebar's "Reminders" row: it shows once the header's
    // tile is orange.
    bool show() const {
        if (!desktop.click(frame.topLeft() + QPoint(80, 127))) return false;
        const QRect tile(252, 18, 18, 18);
        const auto orange = [](QColor c) {
            return c.red() > 200 && c.green() > 100 && c.green() < 200 && c.blue() < 80;
        };
        return waitUntil([&] { return shareOf(desktop.grab(frame), tile, orange) > 0.3; });
    }
    QImage grab() const { return desktop.grab(frame); }
    // A click as a hand gives it (one given in the same instant as its press turned a switch the
    // first time only), then the pointer away, so that nothing is drawn as under it.
    bool click(QPoint at) const {
        return desktop.pressAndRelease(frame.topLeft() + at) && desktop.movePointer(frame.topLeft() + restingPoint);
    }
    // What the area shows once it has settled: two pictures in a row alike.
    QImage settled(const QRect& area) const {
        QImage last;
        waitUntil([&] {
            const QImage now = grab().copy(area);
            return changedShare(std::exchange(last, now), now) == 0;
        });
        return last;
    }

    // Over the sidebar's empty lower part.
    static constexpr QPoint restingPoint{110, 560};
};

// `program` started, its settings window opened from the command line and showing its
// Reminders pane; none when any step failed.
std::optional<RemindersPane> openReminders(const Desktop& desktop, Program& program) {
    if (!program.start()) return std::nullopt;
    const auto window = openedWindow(desktop, program, QStringLiteral("settings"), QStringLiteral("Settings"));
    const auto settledAt = window ? desktop.settledFrame(window->id) : std::nullopt;
    if (!settledAt) return std::nullopt;
    RemindersPane pane{desktop, *settledAt};
    if (!pane.show()) return std::nullopt;
    return pane;
}

// The program draws its controls in the one style it chooses, Fusion, at every start, whatever
// style module a card imports or the environment asks for: the drift switch, on, is filled with
// the palette's highlight colour, where the Basic style draws a switch in greys.
TEST(WindowsJourneyTests, TheSettingsWindowDrawsItsControlsInTheProgramsStyle) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ProgramOptions options;
    options.environment[QStringLiteral("QT_QUICK_CONTROLS_STYLE")] = QStringLiteral("Basic");
    Program program(options);
    const auto pane = openReminders(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();
    const QRect switchArea(700, 88, 56, 24);
    const QImage drawn = pane->settled(switchArea);
    saveArtifact(pane->grab(), QStringLiteral("settings-style"));
    // The highlight is a colour in every desktop palette; the Basic style's greys have none.
    const double filled = shareOf(drawn, drawn.rect(), [](QColor c) { return c.hsvSaturation() > 80; });
    EXPECT_GT(filled, 0.2) << "the switch on is not drawn as Fusion draws it";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// A switch whose setting the file cannot take, the settings folder having become unwritable
// under the running program: clicked with the pointer, it stays where the user put it, as the
// program goes by it for the session, and the window says under the pane that it was not saved,
// and why. Once the folder can be written again, the file gets the switch as the window shows it
// without another click, and the notice goes; the next click is saved too.
TEST(WindowsJourneyTests, ASwitchTheFileCannotTakeStaysAndTheWindowSaysItWasNotSaved) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    const auto pane = openReminders(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();

    // The drift switch, on, at the right end of the pane's first row; drawn as the style draws it.
    const QRect switchArea(700, 88, 56, 24);
    const QPoint toggle(735, 100);
    const QImage on = pane->settled(switchArea);
    EXPECT_FALSE(noticeFrame(pane->grab())) << "a notice before anything was not saved";

    auto readOnly = std::make_unique<platform::testing::UnwritableFolder>(program.configFolder());
    if (!readOnly->holds()) GTEST_SKIP() << "no folder here stops this process making files";
    ASSERT_TRUE(pane->click(toggle));
    QImage shot;
    const bool told = waitUntil([&] { return noticeProblem(shot = pane->grab()).empty(); });
    const QImage off = pane->settled(switchArea);
    saveArtifact(shot, QStringLiteral("settings-switch-not-saved"));
    EXPECT_TRUE(told) << noticeProblem(shot) << "\n" << program.log().toStdString();
    EXPECT_GT(changedShare(on, off), 0.1) << "the switch went back";
    EXPECT_EQ(program.defaultsValue("driftRemindersEnabled"), std::nullopt);

    // Saved once the folder takes writes: the notice goes, and the file has the switch as the
    // window shows it.
    readOnly.reset();
    EXPECT_TRUE(waitUntil([&] {
        shot = pane->grab();
        return !noticeFrame(shot) && program.defaultsValue("driftRemindersEnabled") == platform::DefaultsValue(false);
    }, 60000)) << program.log().toStdString();  // the settings try again at least every 30 s
    EXPECT_GT(changedShare(on, shot.copy(switchArea)), 0.1) << "the switch went back";
    saveArtifact(shot, QStringLiteral("settings-switch-saved-later"));

    ASSERT_TRUE(pane->click(toggle));
    EXPECT_TRUE(waitUntil([&] {
        shot = pane->grab();
        return !noticeFrame(shot) && changedShare(on, shot.copy(switchArea)) < 0.02;
    })) << program.log().toStdString();
    saveArtifact(shot, QStringLiteral("settings-switch-saved"));
    EXPECT_EQ(program.defaultsValue("driftRemindersEnabled"), platform::DefaultsValue(true));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The Do Not Disturb switch, which the shell's focus filter keeps rather than the settings, is
// no exception: clicked while the settings folder cannot be written, it stays where the user put
// it and the window says it was not saved; once the folder can be written, the next click saves
// it and the notice goes. It is found as a user finds it, down the pane: the one switch there
// that looks as the drift switch above it, both off.
TEST(WindowsJourneyTests, TheDoNotDisturbSwitchTheFileCannotTakeStaysToo) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    ProgramOptions options;
    options.defaults.emplace("driftRemindersEnabled", false);
    Program program(options);
    const auto pane = openReminders(desktop, program);
    ASSERT_TRUE(pane) << program.log().toStdString();

    const QRect driftSwitch(700, 88, 56, 24);
    const QImage off = pane->settled(driftSwitch);
    // A switch off below the drift switch's place, which scrolling only moves up. Told apart
    // from the form's plain background closely: the switch off is drawn in light greys.
    const auto findSwitch = [&](const QImage& window) -> std::optional<QRect> {
        for (int y = driftSwitch.bottom(); y + driftSwitch.height() <= window.height(); ++y) {
            const QRect place(driftSwitch.left(), y, driftSwitch.width(), driftSwitch.height());
            if (changedShare(off, window.copy(place), 16) < 0.02) return place;
        }
        return std::nullopt;
    };
    // Down the pane by its scroll bar, dragged from the top of its track a few points at a time
    // until the switch shows where it stays in view with the notice under it: a drag moves the
    // pane at once, where the wheel glides on.
    const QRect column(driftSwitch.left(), 60, driftSwitch.width(), 560);
    const QPoint bar = pane->frame.topLeft() + QPoint(795, 64);
    ASSERT_TRUE(desktop.movePointer(bar) && xdotool({QStringLiteral("mousedown"), QStringLiteral("1")}));
    std::optional<QRect> filterSwitch;
    for (int step = 1; step <= 100 && !filterSwitch; ++step) {
        const QImage before = pane->grab().copy(column);
        ASSERT_TRUE(desktop.movePointer(bar + QPoint(0, 4 * step)));
        ASSERT_TRUE(waitUntil([&] { return changedShare(before, pane->settled(column), 0) > 0; }))
            << "the pane does not scroll\n" << program.log().toStdString();
        if (const auto found = findSwitch(pane->grab()); found && found->bottom() < 520) filterSwitch = found;
    }
    ASSERT_TRUE(xdotool({QStringLiteral("mouseup"), QStringLiteral("1")}));
    saveArtifact(pane->grab(), QStringLiteral("settings-filter-switch"));
    ASSERT_TRUE(filterSwitch) << "no second switch down the pane\n" << program.log().toStdString();
    const QPoint toggle = filterSwitch->center() + QPoint(7, 0);

    auto readOnly = std::make_unique<platform::testing::UnwritableFolder>(program.configFolder());
    if (!readOnly->holds()) GTEST_SKIP() << "no folder here stops this process making files";
    ASSERT_TRUE(pane->click(toggle));
    QImage shot;
    const bool told = waitUntil([&] { return noticeProblem(shot = pane->grab()).empty(); });
    const QImage on = pane->settled(*filterSwitch);
    saveArtifact(shot, QStringLiteral("settings-filter-switch-not-saved"));
    EXPECT_TRUE(told) << noticeProblem(shot) << "\n" << program.log().toStdString();
    EXPECT_GT(changedShare(off, on), 0.1) << "the switch went back";
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), std::nullopt);

    // Saved: the notice goes, and the file has the switch as the window shows it (the pane may
    // have moved down into the notice's place).
    readOnly.reset();
    ASSERT_TRUE(pane->click(toggle));
    EXPECT_TRUE(waitUntil([&] {
        shot = pane->grab();
        return !noticeFrame(shot) && findSwitch(shot);
    })) << program.log().toStdString();
    saveArtifact(shot, QStringLiteral("settings-filter-switch-saved"));
    EXPECT_EQ(program.defaultsValue("remindsWhenDrifting"), platform::DefaultsValue(false));
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// Resume notes in the store of `program`, written before it starts, one a minute apart, the
// first the newest.
void seedNotes(const Program& program, const std::vector<std::string>& notes) {
    std::filesystem::create_directories(program.dataFolder());
    quenlot::Store store(quenlot::Store::Location::file(program.storeFile()));
    const double now = double(QDateTime::currentSecsSinceEpoch());
    for (std::size_t i = 0; i < notes.size(); ++i) {
        quenlot::ResumeRecord record;
        record.contextKey = "org.example.writer|Report " + std::to_string(i);
        record.bundleID = "org.example.writer";
        record.appName = "Writer";
        record.title = "Report " + std::to_string(i);
        record.note = notes[i];
        record.createdAt = record.leftAt = quenlot::Date::fromUnix(now - 60.0 * double(i + 1));
        store.insert(record);
    }
    ASSERT_TRUE(store.save());
}

// A click held a moment: the press, a while, the release, the pointer still.
bool heldClick(const Desktop& desktop, QPoint at) { return desktop.drag(at, at, 1, 0); }

// Whether the window `id` of `program` leaves the screen in time.
bool goesAway(const Desktop& desktop, const Program& program, WindowId id) {
    return waitUntil([&] {
        return std::ranges::none_of(desktop.mappedWindowsOf(program.pid()),
                                    [&](const WindowInfo& info) { return info.id == id; });
    });
}

// Closes the window of `program` at `frame` with a held click on the close button at the end of
// its top: true once the window is gone.
bool closeByItsButton(const Desktop& desktop, const Program& program, WindowId id, const QRect& frame) {
    return heldClick(desktop, frame.topRight() + QPoint(-16, 15)) && goesAway(desktop, program, id);
}

// Where the window is once the window manager has caught up with the input given so far: the
// same on either side of a request it answered. The last place read when it never keeps still.
std::optional<QRect> frameOnceManagerCaughtUp(const Desktop& desktop, WindowId id) {
    std::optional<QRect> frame;
    waitUntil([&] {
        const auto before = desktop.geometry(id);
        const bool answered = windowManagerAnswers();
        frame = desktop.geometry(id);
        return answered && before && before == frame;
    });
    return frame;
}

// What the screen shows in `area` once it keeps still: two pictures in a row alike, with
// something drawn.
QImage settledPicture(const Desktop& desktop, const QRect& area) {
    QImage last;
    waitUntil([&] {
        const QImage now = desktop.grab(area);
        return changedShare(std::exchange(last, now), now) == 0 && darkPixels(now, now.rect(), 90) > 0;
    });
    return last;
}

std::string describe(QPoint moved) { return std::to_string(moved.x()) + "," + std::to_string(moved.y()); }

// The windows the program opens, by the name the command line gives them and their title. A
// second place to drag each by, from its top right corner: in the header of the page beside its
// sidebar where it has one, else by the close button.
struct ProgramWindow {
    QString id;
    QString title;
    QPoint secondGrip;
};
const std::vector<ProgramWindow> programWindows{
    {QStringLiteral("settings"), QStringLiteral("Settings"), {-200, 46}},
    {QStringLiteral("history"), QStringLiteral("History"), {-200, 46}},
    {QStringLiteral("onboarding"), QStringLiteral("Welcome"), {-60, 14}},
    {QStringLiteral("whatsNew"), QStringLiteral("What’s New"), {-60, 14}},
    {QStringLiteral("update"), QStringLiteral("Update"), {-60, 14}},
};

// A click in the middle of the history's search field, where the window's drag strip lies over
// the field's upper half, gives the field the typing, and the list shows what matches. The
// field is found where the Notes page lays it out: at the right end of the header's row, 28
// from the window's right edge, 230 wide, its middle 27 down. Its clear button, at its right
// end in the page's header, which moves the window when dragged, empties it when clicked and held
// a moment: the list shows every note again.
TEST(WindowsJourneyTests, AClickInTheMiddleOfTheSearchFieldTakesTheTyping) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    seedNotes(program, {"Call the printer people about the toner", "Rename the export function",
                        "Book the train for Thursday"});
    if (HasFatalFailure()) return;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto history = openedWindow(desktop, program, QStringLiteral("history"), QStringLiteral("History"));
    ASSERT_TRUE(history) << program.log().toStdString();
    const auto settled = desktop.settledFrame(history->id);
    ASSERT_TRUE(settled) << program.log().toStdString();
    const QRect frame = *settled;

    // "Notes", the sidebar's second row; its page shows once the header's tile is blue.
    ASSERT_TRUE(desktop.click(frame.topLeft() + QPoint(80, 87)));
    const QRect tile(221 + 28 + 4, 18, 18, 18);
    const auto blue = [](QColor c) { return c.blue() > 180 && c.red() < 100 && c.green() < 170; };
    ASSERT_TRUE(waitUntil([&] { return shareOf(desktop.grab(frame), tile, blue) > 0.3; }))
        << "the Notes page did not show\n" << program.log().toStdString();
    // The list of the three notes, under the header, once drawn whole.
    const QRect list(221, 52, frame.width() - 221, frame.height() - 52);
    QImage all;
    ASSERT_TRUE(waitUntil([&] {
        const QImage now = desktop.grab(frame).copy(list);
        return changedShare(std::exchange(all, now), now) == 0 && darkPixels(now, now.rect(), 90) > 0;
    }));
    const int allInk = darkPixels(all, all.rect(), 90);

    const QRect field(frame.width() - 28 - 230, 12, 230, 30);
    EXPECT_EQ(darkPixels(desktop.grab(frame), field, 90), 0) << "the field is not empty";
    ASSERT_TRUE(desktop.click(frame.topLeft() + field.center()));
    ASSERT_TRUE(desktop.type(QStringLiteral("printer")));

    // The word shows in the field, and the list keeps the one note that holds it: fewer lines,
    // but not none.
    QImage shot;
    const bool filtered = waitUntil([&] {
        shot = desktop.grab(frame);
        const int ink = darkPixels(shot, list, 90);
        return darkPixels(shot, field, 90) > 20 && ink > 0 && ink < allInk * 2 / 3;
    });
    saveArtifact(shot, QStringLiteral("history-search-typed"));
    EXPECT_TRUE(filtered) << "the typing did not reach the field, or the list did not follow it\n"
                          << program.log().toStdString();

    ASSERT_TRUE(heldClick(desktop, frame.topLeft() + field.topLeft() + QPoint(230 - 10 - 8, 15)));
    EXPECT_TRUE(waitUntil([&] {
        shot = desktop.grab(frame);
        return darkPixels(shot, field, 90) == 0 && darkPixels(shot, list, 90) == allInk;
    })) << "the clear button did not empty the field";
    saveArtifact(shot, QStringLiteral("history-search-cleared"));
    const auto after = frameOnceManagerCaughtUp(desktop, history->id);
    EXPECT_TRUE(after && after->topLeft() == frame.topLeft()) << "the click on the clear button moved the window";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The program started on the desktop under the window manager of the case, in place of the
// desktop's own until the case ends.
class UnderEachManager : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override {
        ASSERT_TRUE(desktop.isConnected());
        ASSERT_TRUE(windowManager.isReady()) << windowManager.failure().toStdString();
        ASSERT_TRUE(program.start()) << program.log().toStdString();
    }

    Desktop desktop;
    ReplacedWindowManager windowManager{GetParam()};
    Program program;
};

class WindowDragJourney : public UnderEachManager {};

// Every window, dragged by the empty top of its content through the pointing device, moves with
// the pointer for the whole drag, and stays where it is let go as the pointer moves on with no
// button held; a second drag, from another place along its top, moves it by that drag alone.
TEST_P(WindowDragJourney, EachWindowMovesWithThePointerAndStaysWhereItIsLetGo) {
    const QString manager = QString::fromStdString(testName(GetParam()));
    for (const auto& window : programWindows) {
        SCOPED_TRACE(window.id.toStdString());
        const auto shown = openedWindow(desktop, program, window.id, window.title);
        ASSERT_TRUE(shown) << program.log().toStdString();
        ASSERT_TRUE(desktop.settledFrame(shown->id)) << program.log().toStdString();
        // 60 in from the left, 10 down: clear of the close button and of every control. Each
        // drag leaves the window more than 10 points inside the screen (the what's new window
        // has 30 above it and below), where no manager holds it back at an edge or snaps it to
        // one.
        const std::vector<std::pair<QPoint, QPoint>> drags{{QPoint(60, 10), QPoint(40, 15)},
                                                           {window.secondGrip, QPoint(-50, -25)}};
        for (const auto& [grip, by] : drags) {
            const auto before = frameOnceManagerCaughtUp(desktop, shown->id);
            ASSERT_TRUE(before);
            const QPoint from = (grip.x() < 0 ? before->topRight() + QPoint(1, 0) : before->topLeft()) + grip;
            const QImage looked = settledPicture(desktop, *before);
            ASSERT_TRUE(desktop.drag(from, from + by));
            const auto released = frameOnceManagerCaughtUp(desktop, shown->id);
            ASSERT_TRUE(released);
            const QPoint moved = released->topLeft() - before->topLeft();
            EXPECT_LE((moved - by).manhattanLength(), 2)
                << "moved by " << describe(moved) << " for a drag of " << describe(by) << " from " << describe(grip);

            // The pointer moves on with no button held; the window stays.
            ASSERT_TRUE(desktop.movePointerSlowly(from + by + QPoint(60, 40), 10, 20));
            const auto later = frameOnceManagerCaughtUp(desktop, shown->id);
            ASSERT_TRUE(later);
            EXPECT_EQ(later->topLeft(), released->topLeft())
                << "the window went on by " << describe(later->topLeft() - released->topLeft()) << " after the release";
            // Freed for what comes next, where it still followed the pointer.
            if (*later != *released) desktop.key(QStringLiteral("Escape"));

            if (window.id == QStringLiteral("settings") && grip == drags.front().first) {
                // The screen shows the window where it went, as it was.
                const QImage shot = settledPicture(desktop, *released);
                saveArtifact(shot, QStringLiteral("settings-dragged-") + manager);
                EXPECT_LT(changedShare(looked, shot), 0.02) << "the window is not drawn where it went";
            }
        }
        // By its own close button, at the end of the top it was dragged by.
        const auto frame = desktop.geometry(shown->id);
        ASSERT_TRUE(frame);
        ASSERT_TRUE(closeByItsButton(desktop, program, shown->id, *frame)) << program.log().toStdString();
    }
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowDragJourney, ::testing::ValuesIn(windowManagers()),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return testName(info.param); });

class WindowCloseJourney : public UnderEachManager {};

// Every window closes when the window manager is asked to close it, as the windows of other
// programs do: as a taskbar or a pager asks it (the manager passes the request on to the
// program), and by the manager's own key, Alt+F4, pressed while the window is in front. The
// window leaves the screen each time, and the program runs on to a clean quit.
TEST_P(WindowCloseJourney, EachWindowClosesWhenTheManagerIsAskedTo) {
    struct Way {
        const char* name;
        std::function<bool(WindowId)> close;
    };
    const std::vector<Way> ways{
        {"a taskbar's request", [&](WindowId id) { return desktop.close(id); }},
        {"Alt+F4", [&](WindowId id) { return desktop.key(QStringLiteral("alt+F4")) && goesAway(desktop, program, id); }},
    };
    for (const auto& window : programWindows) {
        for (const auto& way : ways) {
            SCOPED_TRACE(window.id.toStdString() + ", " + way.name);
            const auto shown = openedWindow(desktop, program, window.id, window.title);
            ASSERT_TRUE(shown) << program.log().toStdString();
            // In front, where the manager's key acts.
            ASSERT_TRUE(desktop.settledFrame(shown->id)) << program.log().toStdString();
            ASSERT_TRUE(way.close(shown->id)) << "the window is still shown\n" << program.log().toStdString();
        }
    }
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

INSTANTIATE_TEST_SUITE_P(WindowManagers, WindowCloseJourney, ::testing::ValuesIn(windowManagers()),
                         [](const ::testing::TestParamInfo<WindowManager>& info) { return testName(info.param); });

// On the tour, a quick click on the empty top of the window, a click held there a moment and a
// drag by the top each leave the window where the gesture ends (a click does not move it), and the
// click that follows reaches the control under the pointer: "Get Started", then "Continue", move
// the tour on. The close button at the top's end, clicked and held a moment, closes the window.
TEST(WindowsJourneyTests, AfterAClickOrADragOnItsTopTheNextClickReachesTheControlUnderThePointer) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto tour = openedWindow(desktop, program, QStringLiteral("onboarding"), QStringLiteral("Welcome"));
    ASSERT_TRUE(tour) << program.log().toStdString();
    ASSERT_TRUE(desktop.settledFrame(tour->id));
    auto frame = frameOnceManagerCaughtUp(desktop, tour->id);
    ASSERT_TRUE(frame);
    // The window may be in place before its first picture is: the welcome step's dot first.
    ASSERT_TRUE(waitUntil([&] { return tourStepDot(desktop, *frame) >= 0; }));

    struct Gesture {
        const char* name;
        std::function<bool(QPoint)> give;
        QPoint moves;
    };
    const std::vector<Gesture> gestures{
        {"a quick click", [&](QPoint at) { return desktop.pressAndRelease(at); }, {}},
        {"a click held a moment", [&](QPoint at) { return heldClick(desktop, at); }, {}},
        {"a drag", [&](QPoint at) { return desktop.drag(at, at + QPoint(40, 30)); }, {40, 30}},
    };
    for (const auto& gesture : gestures) {
        SCOPED_TRACE(gesture.name);
        ASSERT_TRUE(gesture.give(frame->topLeft() + QPoint(60, 10)));
        const auto after = frameOnceManagerCaughtUp(desktop, tour->id);
        ASSERT_TRUE(after);
        const QPoint moved = after->topLeft() - frame->topLeft();
        EXPECT_LE((moved - gesture.moves).manhattanLength(), 2) << "moved by " << describe(moved);
        frame = after;

        // The footer's primary button, at the bottom right.
        const int step = tourStepDot(desktop, *frame);
        ASSERT_TRUE(desktop.pressAndRelease(frame->bottomRight() - QPoint(28 + 30, 24 + 14)));
        EXPECT_TRUE(waitUntil([&] { return tourStepDot(desktop, *frame) > step; }))
            << "the next click did not reach the button";
        const auto clicked = frameOnceManagerCaughtUp(desktop, tour->id);
        ASSERT_TRUE(clicked);
        EXPECT_EQ(clicked->topLeft(), frame->topLeft())
            << "the button's click moved the window by " << describe(clicked->topLeft() - frame->topLeft());
        // Freed for what comes next, where it still followed the pointer.
        if (clicked->topLeft() != frame->topLeft()) desktop.key(QStringLiteral("Escape"));
    }

    EXPECT_TRUE(closeByItsButton(desktop, program, tour->id, *frame))
        << "the close button did not close the window";
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// The update window, opened from the command line time after time, lands where the settings
// window lands, centred on the screen, at the height of its content: as the manager first shows
// it, so it stays, neither moved nor resized.
TEST(WindowsJourneyTests, TheUpdateWindowLandsCentredAsTheSettingsWindowDoes) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const auto open = [&](const QString& id, const QString& title) { return openedWindow(desktop, program, id, title); };
    const auto settingsWindow = open(QStringLiteral("settings"), QStringLiteral("Settings"));
    ASSERT_TRUE(settingsWindow) << program.log().toStdString();
    const auto settings = desktop.settledFrame(settingsWindow->id);
    ASSERT_TRUE(settings) << program.log().toStdString();
    ASSERT_TRUE(desktop.close(settingsWindow->id));
    for (int opening = 1; opening <= 3; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        const auto update = open(QStringLiteral("update"), QStringLiteral("Update"));
        ASSERT_TRUE(update) << program.log().toStdString();
        const auto settled = desktop.settledFrame(update->id);
        ASSERT_TRUE(settled) << program.log().toStdString();
        EXPECT_EQ(update->frame, *settled) << "first shown, then moved or resized";
        // Centred as the settings window is, give or take the half pixel of an odd size.
        const QPoint off = settled->center() - settings->center();
        EXPECT_LE(std::abs(off.x()), 1) << "off centre by " << off.x() << "," << off.y();
        EXPECT_LE(std::abs(off.y()), 1) << "off centre by " << off.x() << "," << off.y();
        if (opening == 1) {
            // Its action area, above the bottom margin, once faded in: the "Close" button's word.
            const QRect actions(0, settled->height() - 32 - 44, settled->width(), 44);
            QImage shown;
            EXPECT_TRUE(waitUntil([&] {
                shown = desktop.grab(*settled);
                return darkPixels(shown, actions, 90) > 20;
            })) << "no button drawn above the bottom margin";
            saveArtifact(shown, QStringLiteral("update-window"));
        }
        ASSERT_TRUE(desktop.close(update->id));
    }
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
}

// Every window opened by its address and closed through the window manager, round after round,
// then a quit: what each window makes and drops on the way, and the bus connections the program
// lets go as it quits, go without a sanitizer's report, and the program ends cleanly.
// QUENLOT_WINDOW_ROUNDS sets the count for a longer run by hand.
TEST(WindowsJourneyTests, WindowsOpenedByAddressAndClosedRoundAfterRoundLeaveACleanQuit) {
    Desktop desktop;
    ASSERT_TRUE(desktop.isConnected());
    Program program;
    ASSERT_TRUE(program.start()) << program.log().toStdString();
    const char* asked = std::getenv("QUENLOT_WINDOW_ROUNDS");
    const int rounds = asked ? std::max(1, std::atoi(asked)) : 3;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& window : programWindows) {
            const QString& id = window.id;
            const QString& title = window.title;
            const auto where = [&] {
                return "round " + std::to_string(round) + ", " + id.toStdString() + "\n" +
                       program.log().right(4000).toStdString();
            };
            // Both ways a user names a window: its address, and the open command.
            const auto opened = program.run(round % 2 == 0 ? QStringList{QStringLiteral("quenlot://") + id}
                                                           : QStringList{QStringLiteral("open"), id},
                                            60000);
            const std::string command = "round " + std::to_string(round) + ", " + id.toStdString() + "\n";
            ASSERT_TRUE(opened.finished) << command << program.report(opened);
            ASSERT_EQ(opened.exitCode, 0) << command << program.report(opened);
            const auto shown = windowOf(desktop, program, title, 60000);
            ASSERT_TRUE(shown.has_value()) << where();
            ASSERT_TRUE(desktop.close(shown->id)) << where();
        }
    }
    // One left open, as the quit that crashed had it.
    const auto opened = program.run({QStringLiteral("quenlot://history")});
    ASSERT_TRUE(opened.finished) << program.report(opened);
    EXPECT_TRUE(program.stop()) << program.log().toStdString();
    EXPECT_FALSE(program.log().contains("Sanitizer")) << program.log().toStdString();
}

} // namespace
