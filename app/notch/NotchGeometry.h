#pragma once

// The screen questions of the notch: where the notch (or the island standing in for it) is on
// a screen and which look it gets there, which screen a display target means, whether a window
// covers a whole screen, and whether any screen has a camera notch.
//
// These rules think bottom-up: their coordinates have the origin on the bottom edge of the
// primary screen and y growing upwards ("notch coordinates"); window frames come in top-left
// form, origin at the primary screen's top-left corner. The desktop (Qt, the platform layer)
// is top-left with its origin at the desktop's corner. NotchCoordinates is the one place where
// the two meet; x is the same in all of them.
#include "notch/NotchContent.h"

#include "platform/Geometry.h"
#include "platform/Screens.h"
#include "storage/AppSettings.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quenlot {

// A screen in notch coordinates, with what the rules read of it.
struct NotchScreen {
    std::string id;  // the display identifier; empty when the screen has none
    platform::Rect frame;
    platform::Rect visibleFrame;  // without the panels that reserve space at its edges
    // A camera housing in the top edge: how far it reaches down, and the strips of the top
    // edge on either side of it.
    double safeAreaTopInset = 0;
    std::optional<platform::Rect> auxiliaryTopLeftArea;
    std::optional<platform::Rect> auxiliaryTopRightArea;
    bool isBuiltIn = false;  // an eDP, LVDS or DSI output
    friend bool operator==(const NotchScreen&, const NotchScreen&) = default;
};

// A screen's surface look, the notch (or pill anchor, or island) on it, the height of its top
// panel and its frame; notch coordinates.
struct NotchPlacement {
    NotchStyle style = NotchStyle::notch;
    platform::Rect notchRect;
    double menuBarHeight = 0;
    platform::Rect screenFrame;
    friend bool operator==(const NotchPlacement&, const NotchPlacement&) = default;
};

// How Qt lays its windows out on one screen. The desktop counts device pixels; Qt counts points
// of `ratio` device pixels each, from the screen's top-left corner, which stays where the desktop
// has it. At a ratio of 2 (a HiDPI session), a window Qt places at x 1640 on a screen at x 0
// shows at device pixel 3280.
struct ScreenScale {
    platform::Rect native;  // the screen in desktop coordinates, device pixels
    double ratio = 1;       // device pixels per point
    friend bool operator==(const ScreenScale&, const ScreenScale&) = default;
};

// The panel on a screen: where the views draw from, where it shows and what Qt is asked for.
struct PanelLayout {
    // In points, about the screen's top-left corner: the sizes the views draw at.
    NotchPlacement placement;
    // The notch, pill anchor or island as the screen shows it: notch coordinates, device pixels.
    platform::Rect notchRect;
    // The panel in desktop coordinates, device pixels.
    platform::Rect frame;
    // The same in Qt's coordinates, whole numbers: what QWindow::setGeometry is given.
    platform::Rect window;
    friend bool operator==(const PanelLayout&, const PanelLayout&) = default;
};

// Between desktop coordinates and notch coordinates: a flip about the primary screen's
// bottom edge, so the primary screen's bottom edge is y 0 and its top edge is its height.
class NotchCoordinates {
public:
    NotchCoordinates() = default;
    // The primary screen's frame in desktop coordinates.
    explicit NotchCoordinates(const platform::Rect& primaryFrame)
        : primaryTop_(primaryFrame.minY()), primaryBottom_(primaryFrame.maxY()) {}
    // Over a screen list whose first screen is the primary one.
    static NotchCoordinates of(const std::vector<platform::ScreenInfo>& screens);

    platform::Rect toNotch(const platform::Rect& desktop) const;
    platform::Rect toDesktop(const platform::Rect& notch) const;
    platform::Point toNotch(platform::Point desktop) const;
    platform::Point toDesktop(platform::Point notch) const;
    // The pointer's position: the pixel row below desktop y, so the point that stands for it
    // is that row's bottom edge once flipped. A pointer in a screen's top row is then inside
    // that screen, as it is in the desktop.
    platform::Point pointer(platform::Point desktop) const;

    // A window frame of the desktop in the top-left form the rules take window frames in.
    platform::Rect windowFrame(const platform::Rect& desktop) const;
    // A desktop screen as the rules see it.
    NotchScreen screen(const platform::ScreenInfo& info) const;
    std::vector<NotchScreen> screens(const std::vector<platform::ScreenInfo>& infos) const;

private:
    double primaryTop_ = 0;
    double primaryBottom_ = 0;
};

// The screens as read from the desktop at one moment, with their conversion.
struct NotchDesktop {
    NotchCoordinates coordinates;
    std::vector<NotchScreen> screens;  // the primary screen first

    // The screen the user works on when no window tells: the one holding the pointer, else the
    // main screen. The
    // pointer is asked for on the first call only, as a round trip to the display server that
    // most readings (one every second) never need.
    const std::optional<NotchScreen>& keyScreen() const;

    static NotchDesktop read(const platform::Screens& desktop);

private:
    const platform::Screens* source_ = nullptr;
    mutable std::optional<std::optional<NotchScreen>> keyScreen_;
};

namespace NotchGeometry {

// The height of a top panel that is hidden or thinner than this.
inline constexpr double statusBarThickness = 24;
// The island that stands in for a notch.
inline constexpr double islandWidth = 68;
inline constexpr double islandHeight = 20;

// The placement on `screen`; `forcePill` when the user chose the pill look.
NotchPlacement notchGeometry(const NotchScreen& screen, bool forcePill);

// Qt's scale where a frame of the desktop (device pixels) shows: that of the screen of `qtScreens`
// holding its centre; off them all, the first one's ratio about the frame's own corner.
ScreenScale scaleAt(const platform::Rect& desktopFrame, std::span<const ScreenScale> qtScreens);
// Qt's screens as it scales them now, its primary screen first.
std::vector<ScreenScale> qtScreenScales();
// A point of Qt's coordinates on a screen as the desktop counts it.
platform::Point toDevice(platform::Point qt, const ScreenScale& scale);
platform::Point toQt(platform::Point desktop, const ScreenScale& scale);

// The panel `size` points large, hung from the top edge of `screen` and centred on its notch (or
// the island standing in for it), on a screen Qt scales by `scale`; `coordinates` those of the
// screen list `screen` comes from.
PanelLayout panelLayout(const NotchScreen& screen, const NotchCoordinates& coordinates, const ScreenScale& scale,
                        bool forcePill, platform::Size size);

// A top-left window frame in notch coordinates; absent without a frame or a screen.
std::optional<platform::Rect> toScreenCoordinates(const std::optional<platform::Rect>& topLeftFrame,
                                                  std::span<const NotchScreen> screens);

// The screen the notch uses for `target`, given the frontmost window's top-left frame; the
// key screen is the last resort of `activeWindow`.
std::optional<NotchScreen> screenForTarget(const std::optional<platform::Rect>& frontmostFrame,
                                           AppSettings::DisplayTarget target, std::span<const NotchScreen> screens,
                                           const std::optional<NotchScreen>& keyScreen);
// The same, asking the desktop for its key screen only when the choice comes down to it.
std::optional<NotchScreen> screenForTarget(const std::optional<platform::Rect>& frontmostFrame,
                                           AppSettings::DisplayTarget target, const NotchDesktop& desktop);

// Whether a window's top-left frame matches a screen's frame within 2 points in each value.
bool isFullScreenWindow(const std::optional<platform::Rect>& frame, std::span<const NotchScreen> screens);

// The window manager's word where it gives one (its full-screen state), else the frame rule.
bool isFullScreen(std::optional<bool> windowManagerState, const std::optional<platform::Rect>& frame,
                  std::span<const NotchScreen> screens);

bool anyScreenHasNotch(std::span<const NotchScreen> screens);

} // namespace NotchGeometry

} // namespace quenlot
