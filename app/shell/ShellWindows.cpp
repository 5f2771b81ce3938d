#include "shell/ShellWindows.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QMargins>
#include <QPainter>
#include <QPalette>
#include <QRasterWindow>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <utility>

namespace quenlot {

namespace {

// Stands in for a window whose content is not built yet: its title on a plain background.
class EmptyWindow final : public QRasterWindow {
public:
    EmptyWindow() {
        const QSize size(480, 320);
        resize(size);
        // Its content has a fixed size, and so has the window.
        setMinimumSize(size);
        setMaximumSize(size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(0, 0), size()), QGuiApplication::palette().color(QPalette::Window));
    }
};

// Centred on its screen, and no larger than the screen leaves free: a window of fixed size in
// points is larger than a small screen at a high scale (800 by 620 points are 1600 by 1240 pixels
// at a scale of 2), and would run off it with its buttons. Its content then scrolls or tightens.
void centre(QWindow& window) {
    const QScreen* screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    const QRect area = screen->availableGeometry();
    // The window manager's frame, where it is known already.
    const QMargins margins = window.frameMargins();
    const QSize fitting = window.size().boundedTo(area.size().shrunkBy(margins));
    if (fitting != window.size()) {
        window.setMinimumSize(window.minimumSize().boundedTo(fitting));
        window.resize(fitting);
    }
    QRect frame(QPoint(0, 0), window.size().grownBy(margins));
    frame.moveCenter(area.center());
    window.setPosition(frame.topLeft() + QPoint(margins.left(), margins.top()));
}

// Centres each window that shows while it watches, as it shows: before the window manager maps
// it. The windows' own factories show them; one moved once mapped is seen at the screen's corner
// first, and jumps.
class CentreAsShown final : public QObject {
public:
    CentreAsShown() { QCoreApplication::instance()->installEventFilter(this); }
    ~CentreAsShown() override { QCoreApplication::instance()->removeEventFilter(this); }
    CentreAsShown(const CentreAsShown&) = delete;
    CentreAsShown& operator=(const CentreAsShown&) = delete;

    bool eventFilter(QObject* watched, QEvent* event) override {
        // Sent before the window is mapped. Popups, tool tips and the notch's panel place
        // themselves.
        if (event->type() == QEvent::Show) {
            auto* window = qobject_cast<QWindow*>(watched);
            if (window && window->isTopLevel() && (window->type() == Qt::Window || window->type() == Qt::Dialog) &&
                !window->flags().testFlag(Qt::BypassWindowManagerHint))
                centre(*window);
        }
        return false;
    }
};

void bringForward(QObject& object) {
    if (auto* window = qobject_cast<QWindow*>(&object)) {
        window->show();
        window->raise();
        window->requestActivate();
    } else if (auto* widget = qobject_cast<QWidget*>(&object)) {
        widget->show();
        widget->raise();
        widget->activateWindow();
    }
}

} // namespace

const std::vector<ShellWindows::Scene>& ShellWindows::scenes() {
    static const std::vector<Scene> all{
        {windowID::settings, QT_TRANSLATE_NOOP("ShellWindows", "Settings")},
        {windowID::history, QT_TRANSLATE_NOOP("ShellWindows", "History")},
        {windowID::onboarding, QT_TRANSLATE_NOOP("ShellWindows", "Welcome")},
        {windowID::whatsNew, QT_TRANSLATE_NOOP("ShellWindows", "What’s New")},
        {windowID::update, QT_TRANSLATE_NOOP("ShellWindows", "Update")},
    };
    return all;
}

std::optional<QString> ShellWindows::title(std::string_view id) {
    for (const auto& scene : scenes()) {
        if (scene.id == id) return QCoreApplication::translate("ShellWindows", scene.title);
    }
    return std::nullopt;
}

ShellWindows::ShellWindows(QObject* parent) : QObject(parent) {}

ShellWindows::~ShellWindows() {
    // Deleting a shown window hides it, and closed() runs from inside that delete: the lists are
    // taken out first, so that nothing is erased from under the loops.
    const auto open = std::exchange(open_, {});
    const auto closing = std::exchange(closing_, {});
    for (const auto& [id, window] : open) delete window.data();
    for (const auto& window : closing) delete window.data();
}

void ShellWindows::closed(QObject* window) {
    // One no longer open (hidden again while its deletion waits, or the registry going) is
    // already on its way out.
    if (std::erase_if(open_, [window](const auto& entry) { return entry.second == window; }) == 0) return;
    std::erase_if(closing_, [](const QPointer<QObject>& kept) { return kept.isNull(); });
    closing_.emplace_back(window);
    window->deleteLater();
}

bool ShellWindows::setFactory(std::string_view id, Factory factory) {
    if (!title(id)) return false;
    factories_[std::string(id)] = std::move(factory);
    return true;
}

bool ShellWindows::open(std::string_view id) {
    // An X11 application has no activation of its own: raising and activating its window is
    // what brings it forward.
    if (!title(id)) return false;
    if (QObject* existing = window(id)) {
        bringForward(*existing);
        return true;
    }
    QObject* built = build(id);
    open_[std::string(id)] = built;
    bringForward(*built);
    emit opened(QString::fromUtf8(id.data(), static_cast<qsizetype>(id.size())));
    return true;
}

QObject* ShellWindows::window(std::string_view id) const {
    const auto found = open_.find(id);
    return found == open_.end() ? nullptr : found->second.data();
}

std::vector<std::string> ShellWindows::openAtLaunch(bool hasCompletedOnboarding, bool opensWhatsNewAtLaunch) {
    std::vector<std::string> opened;
    if (!hasCompletedOnboarding && open(windowID::onboarding)) opened.emplace_back(windowID::onboarding);
    if (opensWhatsNewAtLaunch && open(windowID::whatsNew)) opened.emplace_back(windowID::whatsNew);
    return opened;
}

QObject* ShellWindows::build(std::string_view id) {
    QObject* built = nullptr;
    if (const auto factory = factories_.find(id); factory != factories_.end() && factory->second) {
        const CentreAsShown centring;
        built = factory->second();
    }
    if (!built) built = new EmptyWindow();
    const QString windowTitle = *title(id);
    if (auto* window = qobject_cast<QWindow*>(built)) {
        if (window->title().isEmpty()) window->setTitle(windowTitle);
        centre(*window);
        // Closing destroys it: the next opening builds fresh content.
        connect(window, &QWindow::visibleChanged, this, [this, window](bool visible) {
            if (!visible) closed(window);
        });
    } else if (auto* widget = qobject_cast<QWidget*>(built)) {
        if (widget->windowTitle().isEmpty()) widget->setWindowTitle(windowTitle);
        widget->winId();
        if (auto* handle = widget->windowHandle()) {
            centre(*handle);
            connect(handle, &QWindow::visibleChanged, this, [this, widget](bool visible) {
                if (!visible) closed(widget);
            });
        } else {
            widget->setAttribute(Qt::WA_DeleteOnClose);
        }
    }
    return built;
}

void WindowRequestRouter::open(const WindowRequest& request) {
    if (lastToken_ == request.token) return;
    if (!windows_) {
        pending_ = request;
        return;
    }
    lastToken_ = request.token;
    windows_->open(request.id);
}

void WindowRequestRouter::attach(ShellWindows& windows, const std::optional<WindowRequest>& current) {
    windows_ = &windows;
    auto waiting = current ? current : pending_;
    pending_.reset();
    if (waiting) open(*waiting);
}

} // namespace quenlot

#include "moc_ShellWindows.cpp"
