#include "Desktop.h"

#include "Xcb.h"

#include "platform/testing/Wait.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace quenlot::journey {

namespace {

using platform::testing::waitUntil;

using xcb::Reply;

constexpr std::uint32_t stateRemove = 0;
constexpr std::uint32_t stateAdd = 1;

} // namespace

bool xdotool(const QStringList& arguments) {
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForStarted(20000)) return false;
    const bool ended = waitUntil([&] { return process.state() == QProcess::NotRunning || process.waitForFinished(10); });
    return ended && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

Desktop::Desktop() {
    const auto display = xcb::connect();
    connection_ = display.connection;
    if (!connection_) return;
    root_ = display.screen->root;
    width_ = display.screen->width_in_pixels;
    height_ = display.screen->height_in_pixels;
}

Desktop::~Desktop() {
    if (connection_) xcb_disconnect(connection_);
}

QRect Desktop::screen() const { return QRect(0, 0, width_, height_); }

QRect Desktop::workArea() const {
    const auto values = cardinals(root_, "_NET_WORKAREA", XCB_ATOM_CARDINAL);
    if (values.size() < 4) return {};
    return QRect(static_cast<int>(values[0]), static_cast<int>(values[1]), static_cast<int>(values[2]),
                 static_cast<int>(values[3]));
}

std::uint32_t Desktop::atom(const char* name) const { return xcb::atom(connection_, name); }

std::vector<std::uint32_t> Desktop::cardinals(WindowId id, const char* property, std::uint32_t type) const {
    return xcb::cardinals(connection_, id, property, type);
}

QString Desktop::text(WindowId id, const char* property) const { return xcb::text(connection_, id, property); }

std::optional<QRect> Desktop::settledFrame(WindowId id) const {
    QRect frame;
    const bool settled = waitUntil([&] {
        const auto now = geometry(id);
        const bool same = now && *now == frame && activeWindow() == id;
        if (now) frame = *now;
        return same;
    });
    if (!settled) return std::nullopt;
    return frame;
}

std::optional<QRect> Desktop::geometry(WindowId id) const {
    Reply geometry(xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, id), nullptr));
    if (!geometry) return std::nullopt;
    Reply origin(xcb_translate_coordinates_reply(connection_, xcb_translate_coordinates(connection_, id, root_, 0, 0),
                                                 nullptr));
    if (!origin) return std::nullopt;
    return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
}

std::optional<WindowInfo> Desktop::window(WindowId id) const {
    const auto frame = geometry(id);
    if (!frame) return std::nullopt;
    WindowInfo info;
    info.id = id;
    info.frame = *frame;
    info.title = text(id, "_NET_WM_NAME");
    if (info.title.isEmpty()) info.title = text(id, "WM_NAME");
    const auto wmClass = text(id, "WM_CLASS").split(QChar(0));
    info.instance = wmClass.value(0);
    info.className = wmClass.value(1);
    const auto pid = cardinals(id, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    info.pid = pid.empty() ? 0 : pid.front();
    Reply attributes(
        xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, id), nullptr));
    info.overrideRedirect = attributes && attributes->override_redirect;
    return info;
}

std::vector<WindowInfo> Desktop::mappedWindows() const {
    std::vector<WindowInfo> found;
    if (!connection_) return found;
    const auto wmState = atom("WM_STATE");
    const auto hasWmState = [&](WindowId id) {
        Reply reply(xcb_get_property_reply(connection_, xcb_get_property(connection_, 0, id, wmState, wmState, 0, 1),
                                           nullptr));
        return reply && reply->type == wmState;
    };
    // A window manager puts the client inside a frame of its own: look a few levels down.
    const std::function<WindowId(WindowId, int)> client = [&](WindowId id, int depth) -> WindowId {
        if (hasWmState(id)) return id;
        if (depth == 0) return 0;
        Reply tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, id), nullptr));
        if (!tree) return 0;
        const auto* children = xcb_query_tree_children(tree.value);
        for (int i = xcb_query_tree_children_length(tree.value) - 1; i >= 0; --i) {
            if (const auto inner = client(children[i], depth - 1)) return inner;
        }
        return 0;
    };
    Reply tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) return found;
    const auto* children = xcb_query_tree_children(tree.value);
    for (int i = 0; i < xcb_query_tree_children_length(tree.value); ++i) {
        const WindowId top = children[i];
        Reply attributes(
            xcb_get_window_attributes_reply(connection_, xcb_get_window_attributes(connection_, top), nullptr));
        if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE) continue;
        WindowId id = attributes->override_redirect ? top : client(top, 3);
        if (id == 0) {
            // Without a window manager, clients are the root's children themselves.
            if (text(top, "WM_CLASS").isEmpty() && cardinals(top, "_NET_WM_PID", XCB_ATOM_CARDINAL).empty()) continue;
            id = top;
        }
        if (auto info = window(id)) found.push_back(std::move(*info));
    }
    return found;
}

std::vector<WindowInfo> Desktop::mappedWindowsOf(qint64 pid) const {
    auto windows = mappedWindows();
    std::erase_if(windows, [pid](const WindowInfo& info) { return info.pid != pid; });
    return windows;
}

std::optional<WindowInfo> Desktop::waitForWindow(const std::function<bool(const WindowInfo&)>& matches,
                                                 int timeoutMs) const {
    std::optional<WindowInfo> found;
    waitUntil(
        [&] {
            for (const auto& info : mappedWindows()) {
                if (matches(info)) {
                    found = info;
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

WindowId Desktop::activeWindow() const {
    const auto values = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    return values.empty() ? 0 : values.front();
}

bool Desktop::hasKeyboard(WindowId id) const {
    const Reply focus(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    if (!focus || id == 0) return false;
    // Up from the focused window to the root.
    for (WindowId window = focus->focus; window != XCB_WINDOW_NONE && window != root_;) {
        if (window == id) return true;
        const Reply tree(xcb_query_tree_reply(connection_, xcb_query_tree(connection_, window), nullptr));
        if (!tree) return false;
        window = tree->parent;
    }
    return false;
}

std::vector<WindowId> Desktop::stacking() const {
    return cardinals(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

bool Desktop::isAbove(WindowId upper, WindowId lower) const {
    const auto list = mappedWindows();
    const auto at = [&](WindowId id) {
        return std::find_if(list.begin(), list.end(), [id](const WindowInfo& info) { return info.id == id; });
    };
    const auto up = at(upper);
    const auto low = at(lower);
    return up != list.end() && low != list.end() && up > low;
}

QStringList Desktop::atomNames(WindowId id, const char* property) const {
    QStringList names;
    for (const auto value : cardinals(id, property, XCB_ATOM_ATOM)) {
        Reply reply(xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, value), nullptr));
        if (reply) {
            names << QString::fromLatin1(xcb_get_atom_name_name(reply.value), xcb_get_atom_name_name_length(reply.value));
        }
    }
    return names;
}

QStringList Desktop::wmState(WindowId id) const { return atomNames(id, "_NET_WM_STATE"); }

QString Desktop::describeWindows() const {
    const WindowId active = activeWindow();
    QStringList lines;
    for (const auto& info : mappedWindows()) {
        const QRect& f = info.frame;
        QString line = QStringLiteral("0x%1 %2/%3 \"%4\" pid %5 %6x%7%8%9")
                           .arg(QString::number(info.id, 16), info.instance, info.className, info.title,
                                QString::number(info.pid), QString::number(f.width()), QString::number(f.height()),
                                QString::asprintf("%+d", f.x()), QString::asprintf("%+d", f.y()));
        if (info.overrideRedirect) line += QStringLiteral(" override-redirect");
        const QStringList type = atomNames(info.id, "_NET_WM_WINDOW_TYPE");
        if (!type.isEmpty()) line += QStringLiteral(" type ") + type.join(QLatin1Char(','));
        const QStringList state = wmState(info.id);
        if (!state.isEmpty()) line += QStringLiteral(" state ") + state.join(QLatin1Char(','));
        if (info.id == active) line += QStringLiteral(" active");
        lines << line;
    }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

bool Desktop::hasCompositor() const {
    Reply reply(xcb_get_selection_owner_reply(connection_, xcb_get_selection_owner(connection_, atom("_NET_WM_CM_S0")),
                                              nullptr));
    return reply && reply->owner != XCB_NONE;
}

void Desktop::sendToManager(WindowId id, const char* type, const std::array<std::uint32_t, 5>& data) const {
    xcb::sendClientMessage(connection_, root_, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                           id, atom(type), data);
}

void Desktop::sendStateMessage(WindowId id, std::uint32_t action, const char* state, const char* second) const {
    // The last 2: as a pager asks, the user wants it.
    sendToManager(id, "_NET_WM_STATE", {action, atom(state), second ? atom(second) : 0u, 2, 0});
}

namespace {

// Asks until `done` holds, again every two seconds, as a user clicks again: a window manager that
// has just started (the journeys change managers) may drop a request made in its first moments.
bool askUntil(const std::function<void()>& ask, const std::function<bool()>& done) {
    QDeadlineTimer deadline(20000);
    do {
        ask();
        if (waitUntil(done, 2000)) return true;
    } while (!deadline.hasExpired());
    return false;
}

} // namespace

bool Desktop::activate(WindowId id) const {
    return askUntil([&] { sendToManager(id, "_NET_ACTIVE_WINDOW", {2 /* a pager's request */, XCB_CURRENT_TIME, 0, 0, 0}); },
                    [&] { return activeWindow() == id; });
}

bool Desktop::close(WindowId id, int timeoutMs) const {
    QDeadlineTimer deadline(timeoutMs);
    // The manager closes only the windows it has taken on: those in its list of clients. Not its
    // stacking list, which xfwm4 leaves empty when it took the window on while it managed no other.
    const bool managed = waitUntil([&] {
        const auto windows = cardinals(root_, "_NET_CLIENT_LIST", XCB_ATOM_WINDOW);
        return std::find(windows.begin(), windows.end(), id) != windows.end();
    }, timeoutMs);
    if (!managed) return false;
    const auto mapped = [&] {
        const auto windows = mappedWindows();
        return std::any_of(windows.begin(), windows.end(), [id](const WindowInfo& info) { return info.id == id; });
    };
    // Asked again while it stays, as a user clicks again when nothing happens.
    do {
        sendToManager(id, "_NET_CLOSE_WINDOW", {XCB_CURRENT_TIME, 2 /* a pager's request */, 0, 0, 0});
        if (waitUntil([&] { return !mapped(); }, 5000)) return true;
    } while (!deadline.hasExpired());
    return false;
}

bool Desktop::setFullScreen(WindowId id, bool on) const {
    return askUntil([&] { sendStateMessage(id, on ? stateAdd : stateRemove, "_NET_WM_STATE_FULLSCREEN"); },
                    [&] { return wmState(id).contains(QStringLiteral("_NET_WM_STATE_FULLSCREEN")) == on; });
}

bool Desktop::setMaximized(WindowId id, bool on) const {
    return askUntil(
        [&] {
            sendStateMessage(id, on ? stateAdd : stateRemove, "_NET_WM_STATE_MAXIMIZED_VERT",
                             "_NET_WM_STATE_MAXIMIZED_HORZ");
        },
        [&] {
            const auto state = wmState(id);
            return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) == on &&
                   state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ")) == on;
        });
}

QPoint Desktop::pointer() const {
    Reply reply(xcb_query_pointer_reply(connection_, xcb_query_pointer(connection_, root_), nullptr));
    return reply ? QPoint(reply->root_x, reply->root_y) : QPoint(-1, -1);
}

// Through XTEST, as a pointing device moves: the server reports it as raw device motion too,
// which a warp of the pointer (xdotool mousemove) never is.
bool Desktop::fakeMotion(QPoint to) const {
    xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, static_cast<std::int16_t>(to.x()),
                        static_cast<std::int16_t>(to.y()), 0);
    return xcb_flush(connection_) > 0;
}

bool Desktop::movePointer(QPoint to) const {
    return connection_ && fakeMotion(to) && waitUntil([&] { return pointer() == to; });
}

bool Desktop::movePointerSlowly(QPoint to, int steps, int stepMs) const {
    if (!connection_) return false;
    const QPoint from = pointer();
    steps = std::max(steps, 1);
    for (int i = 1; i <= steps; ++i) {
        if (i > 1) {
            // A hand's pace between two moves.
            QCoreApplication::processEvents(QEventLoop::AllEvents, stepMs);
            QThread::msleep(static_cast<unsigned long>(stepMs));
        }
        if (!fakeMotion(from + (to - from) * i / steps)) return false;
    }
    return waitUntil([&] { return pointer() == to; });
}

bool Desktop::drag(QPoint from, QPoint to, int steps, int stepMs) const {
    // The moment a hand holds still after pressing and before letting go.
    const auto hold = [] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 300);
        QThread::msleep(300);
    };
    const auto button = [&](std::uint8_t type) {
        xcb_test_fake_input(connection_, type, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        return xcb_flush(connection_) > 0;
    };
    if (!movePointer(from) || !button(XCB_BUTTON_PRESS)) return false;
    hold();
    const bool moved = movePointerSlowly(to, steps, stepMs);
    if (moved) hold();
    // Let go whatever happened, so that no button stays held for what comes next.
    return button(XCB_BUTTON_RELEASE) && moved;
}

bool Desktop::warpPointer(QPoint to) const {
    return xdotool({QStringLiteral("mousemove"), QString::number(to.x()), QString::number(to.y())}) &&
           waitUntil([&] { return pointer() == to; });
}

bool Desktop::click(QPoint at, int button) const {
    if (!movePointer(at)) return false;
    const auto detail = static_cast<std::uint8_t>(button);
    xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, detail, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    // Answered once the server has taken both.
    return xcb_flush(connection_) > 0 && pointer() == at;
}

bool Desktop::pressAndRelease(QPoint at) const {
    return movePointer(at) && xdotool({QStringLiteral("click"), QStringLiteral("1")});
}

bool Desktop::key(const QString& keys) const { return xdotool({QStringLiteral("key"), keys}); }

bool Desktop::type(const QString& text) const { return xdotool({QStringLiteral("type"), text}); }

QImage Desktop::grab(const QRect& wanted) const {
    const QRect area = wanted.isNull() ? screen() : wanted.intersected(screen());
    if (!connection_ || area.isEmpty()) return {};
    Reply reply(xcb_get_image_reply(
        connection_,
        xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, root_, static_cast<std::int16_t>(area.x()),
                      static_cast<std::int16_t>(area.y()), static_cast<std::uint16_t>(area.width()),
                      static_cast<std::uint16_t>(area.height()), ~0U),
        nullptr));
    if (!reply || (reply->depth != 24 && reply->depth != 32)) return {};
    const auto* data = xcb_get_image_data(reply.value);
    const int stride = xcb_get_image_data_length(reply.value) / area.height();
    if (stride < area.width() * 4) return {};
    QImage image(area.size(), QImage::Format_RGB32);
    for (int y = 0; y < area.height(); ++y) {
        std::memcpy(image.scanLine(y), data + static_cast<std::ptrdiff_t>(y) * stride,
                    static_cast<std::size_t>(area.width()) * 4);
    }
    return image;
}

TestWindow::TestWindow(const Desktop& desktop, QString title, QString geometry) : desktop_(desktop) {
    static std::atomic<int> counter = 0;
    title_ = title + QLatin1Char('-') + QString::number(++counter);
    QStringList arguments{QStringLiteral("-T"), title_, QStringLiteral("-bg"), QStringLiteral("white"),
                          QStringLiteral("-fg"), QStringLiteral("black")};
    if (!geometry.isEmpty()) arguments << QStringLiteral("-geometry") << geometry;
    arguments << QStringLiteral("-e") << QStringLiteral("sleep") << QStringLiteral("3600");
    process_.start(QStringLiteral("xterm"), arguments);
    if (!process_.waitForStarted(20000)) return;
    if (const auto found = desktop_.waitForWindow([&](const WindowInfo& info) { return info.title == title_; })) {
        id_ = found->id;
    }
}

TestWindow::~TestWindow() {
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(10000)) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }
}

bool TestWindow::activate() { return id_ && desktop_.activate(id_); }

bool TestWindow::maximize() { return id_ && desktop_.setMaximized(id_, true); }

bool TestWindow::fullScreen() {
    return id_ && desktop_.setFullScreen(id_, true) &&
           waitUntil([&] { return desktop_.geometry(id_) == desktop_.screen(); });
}

QString artifactPath(const QString& fileName) {
    const QString folder = QStringLiteral(QUENLOT_JOURNEY_ARTIFACTS);
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + fileName;
}

QString saveArtifact(const QImage& image, const QString& name) {
    const QString path = artifactPath(name + QStringLiteral(".png"));
    return image.save(path) ? path : QString();
}

double meanBrightness(const QImage& image, const QRect& region) {
    const QRect area = region.intersected(image.rect());
    if (area.isEmpty()) return 0;
    double sum = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) sum += qGray(image.pixel(x, y));
    }
    return sum / (static_cast<double>(area.width()) * area.height());
}

int brightPixels(const QImage& image, const QRect& region, int level) {
    const QRect area = region.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(image.pixel(x, y)) > level;
    }
    return count;
}

int darkPixels(const QImage& image, const QRect& region, int level) {
    const QRect area = region.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += qGray(image.pixel(x, y)) < level;
    }
    return count;
}

bool isDark(const QImage& image, const QRect& region, int level) { return meanBrightness(image, region) < level; }

int countPixels(const QImage& image, const QRect& region, const std::function<bool(QColor)>& matches) {
    const QRect area = region.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) count += matches(image.pixelColor(x, y)) ? 1 : 0;
    }
    return count;
}

int channelDifference(QColor a, QColor b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
}

namespace {

bool isPlain(QColor c) {
    return std::abs(c.red() - c.green()) <= 4 && std::abs(c.green() - c.blue()) <= 4;
}
// A button's frame (a disabled one's is lighter), and its face.
bool isButtonFrame(QColor c) { return isPlain(c) && c.red() >= 150 && c.red() <= 215; }
bool isButtonFace(QColor c) { return isPlain(c) && c.red() >= 225; }

} // namespace

std::vector<QRect> buttonsIn(const QImage& image) {
    const auto frame = [&](int x, int y) {
        return image.rect().contains(x, y) && isButtonFrame(image.pixelColor(x, y));
    };
    const auto face = [&](int x, int y) {
        return image.rect().contains(x, y) && isButtonFace(image.pixelColor(x, y));
    };
    std::vector<QRect> found;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The top edge, from just past its rounded corner, with the face under it.
            if (!frame(x, y) || frame(x - 1, y) || !face(x, y + 1)) continue;
            int right = x;
            while (frame(right + 1, y)) ++right;
            if (right - x < 24) continue;
            // The sides, one point out and down from the top edge's ends.
            int bottom = y + 1;
            while (frame(x - 1, bottom) && frame(right + 1, bottom)) ++bottom;
            const int height = bottom - y + 1;
            if (height < 16 || height > 48) continue;
            int edge = 0;
            for (int i = x; i <= right; ++i) edge += frame(i, bottom) ? 1 : 0;
            if (edge < (right - x + 1) * 9 / 10) continue;
            const QRect button(QPoint(x - 1, y), QPoint(right + 1, bottom));
            const auto overlaps = [&](const QRect& r) { return r.intersects(button); };
            if (std::ranges::none_of(found, overlaps)) found.push_back(button);
        }
    }
    std::ranges::sort(found, [](const QRect& a, const QRect& b) {
        return std::pair(a.top(), a.left()) < std::pair(b.top(), b.left());
    });
    return found;
}

QRect changedArea(const QImage& before, const QImage& after, int level) {
    if (before.size() != after.size()) return after.rect();
    QRect changed;
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (channelDifference(before.pixelColor(x, y), after.pixelColor(x, y)) > level) changed |= QRect(x, y, 1, 1);
        }
    }
    return changed;
}

} // namespace quenlot::journey
