#pragma once

// The application's windows by identifier. Each identifier has a title and, once its window
// is built, a factory; one without a factory opens an empty window under its title. Opening a
// window brings the application forward and raises the window when it is already open; a
// closed window is destroyed, so that opening it again builds fresh content from the model.
// moc cannot parse the C++20 concepts these headers reach; it needs only the names.
#ifndef Q_MOC_RUN
#include "model/ShellServices.h"
#endif

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quenlot {

namespace windowID {
inline constexpr std::string_view settings = "settings";
inline constexpr std::string_view history = "history";
inline constexpr std::string_view onboarding = "onboarding";
inline constexpr std::string_view whatsNew = "whatsNew";
inline constexpr std::string_view update = "update";
} // namespace windowID

class ShellWindows final : public QObject {
    Q_OBJECT
public:
    // A new window, not shown yet: a QWindow or a QWidget, which the registry then owns.
    using Factory = std::function<QObject*()>;

    struct Scene {
        std::string_view id;
        const char* title;
    };
    // The five windows, in the order they are declared.
    static const std::vector<Scene>& scenes();
    // The title of a window, none for an unknown identifier.
    static std::optional<QString> title(std::string_view id);

    explicit ShellWindows(QObject* parent = nullptr);
    ~ShellWindows() override;

    // Plugs in the real window of `id`; false for an unknown identifier.
    bool setFactory(std::string_view id, Factory factory);

    // Brings the application forward, then opens the window of `id` or raises the one already
    // open. False when no window has that identifier.
    bool open(std::string_view id);
    // The open window of `id` (a QWindow or a QWidget), null when it is closed.
    QObject* window(std::string_view id) const;

    // The windows a launch opens: the onboarding until it is completed, and what's new when
    // the model decided so. Returns their identifiers, in the order opened.
    std::vector<std::string> openAtLaunch(bool hasCompletedOnboarding, bool opensWhatsNewAtLaunch);

signals:
    // A window was built and shown for `id` (not when one already open was raised).
    void opened(const QString& id);

private:
    QObject* build(std::string_view id);
    // A window that was closed stops being the open one at once, though Qt deletes it only
    // later: opening its identifier again in between builds a new one.
    void closed(QObject* window);

    std::map<std::string, Factory, std::less<>> factories_;
    std::map<std::string, QPointer<QObject>, std::less<>> open_;
    std::vector<QPointer<QObject>> closing_;  // closed, waiting for their deletion
};

// Turns the model's window requests into opened windows. A request may come before the
// windows exist (the shell attaches after the model starts): the newest one waits and is
// opened on attach. Each request is opened once, by its token.
class WindowRequestRouter final : public WindowOpener {
public:
    void open(const WindowRequest& request) override;
    // From now on requests open windows; `current` is the model's request at this moment.
    void attach(ShellWindows& windows, const std::optional<WindowRequest>& current);

private:
    ShellWindows* windows_ = nullptr;
    std::optional<WindowRequest> pending_;
    std::optional<Uuid> lastToken_;
};

} // namespace quenlot
