// The keyboard focus and the workspace switches, read and asked through Qt's own X connection.
#include "QtXcb.h"

#include "platform/linux/X11Panel.h"

#include <QAbstractNativeEventFilter>
#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

namespace platform::x11 {

namespace {

using qtxcb::addEventMask;
using qtxcb::atom;
using qtxcb::connection;
using qtxcb::defaultRoot;
using qtxcb::Reply;

class X11DesktopFocus final : public DesktopFocus, private QAbstractNativeEventFilter {
public:
    X11DesktopFocus() : connection_(connection()) {
        if (!connection_) return;
        root_ = defaultRoot(connection_);
        activeAtom_ = atom(connection_, "_NET_ACTIVE_WINDOW");
        currentDesktopAtom_ = atom(connection_, "_NET_CURRENT_DESKTOP");
        // Property changes of the root window reach this client only when it selected them.
        addEventMask(connection_, root_, XCB_EVENT_MASK_PROPERTY_CHANGE);
        qGuiApp->installNativeEventFilter(this);
    }
    ~X11DesktopFocus() override {
        if (connection_ && qGuiApp) qGuiApp->removeNativeEventFilter(this);
    }

    WindowHandle activeWindow() const override {
        return connection_ ? qtxcb::activeWindow(connection_, root_, activeAtom_) : 0;
    }

    void activate(WindowHandle window) override {
        if (!connection_ || window == 0) return;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = static_cast<xcb_window_t>(window);
        event.type = activeAtom_;
        // Source 2 (a pager): the user asked for it, so the window manager's focus-stealing
        // prevention lets it through.
        event.data.data32[0] = 2;
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, root_,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        // A window of ours that no manager manages took the keyboard itself. Meanwhile the manager
        // names no window active (Openbox, xfwm4) or that window of ours (Metacity), and may leave
        // the keyboard where it is, so it is handed to `window` here as well. A window gone
        // meanwhile answers an error, taken here.
        const QWindow* focused = QGuiApplication::focusWindow();
        if (focused && focused->flags().testFlag(Qt::BypassWindowManagerHint)) {
            std::free(xcb_request_check(connection_, xcb_set_input_focus_checked(connection_, XCB_INPUT_FOCUS_PARENT,
                                                                                 static_cast<xcb_window_t>(window),
                                                                                 XCB_CURRENT_TIME)));
        }
        xcb_flush(connection_);
    }

private:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7F) != XCB_PROPERTY_NOTIFY) return false;
        const auto* notify = static_cast<const xcb_property_notify_event_t*>(message);
        if (notify->window == root_ && notify->atom == currentDesktopAtom_) {
            // After Qt's own handling of the event, not inside it.
            QMetaObject::invokeMethod(this, [self = QPointer<X11DesktopFocus>(this)] {
                if (self) emit self->workspaceChanged();
            }, Qt::QueuedConnection);
        }
        return false;
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t root_ = XCB_WINDOW_NONE;
    xcb_atom_t activeAtom_ = XCB_ATOM_NONE;
    xcb_atom_t currentDesktopAtom_ = XCB_ATOM_NONE;
};

} // namespace

std::unique_ptr<DesktopFocus> makeDesktopFocus() { return std::make_unique<X11DesktopFocus>(); }

} // namespace platform::x11
