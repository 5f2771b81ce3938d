#pragma once

// Journeys: a tray of the older XEmbed kind, as lighter panels give it, without drawing anything
// but a white square: it owns the screen's tray selection, announces itself on the root window,
// and embeds the first icon that asks to dock. Made when the test wants the tray to appear.
#include "Desktop.h"

#include <QRect>

#include <cstdint>

struct xcb_connection_t;

namespace quenlot::journey {

class XEmbedTray {
public:
    XEmbedTray();
    XEmbedTray(const XEmbedTray&) = delete;
    XEmbedTray& operator=(const XEmbedTray&) = delete;
    ~XEmbedTray();

    // It owns the selection and has said so.
    bool isReady() const { return ready_; }
    // Where it shows on the screen.
    QRect frame() const;

    // Waits for an icon's request to dock (SYSTEM_TRAY_REQUEST_DOCK), then embeds that icon's
    // window in the tray's square; the icon's window, 0 on timeout.
    WindowId waitForIcon(int timeoutMs = 20000);

private:
    std::uint32_t atom(const char* name) const;
    void embed(WindowId icon);

    xcb_connection_t* connection_ = nullptr;
    std::uint32_t root_ = 0;
    std::uint32_t window_ = 0;
    QRect frame_;
    bool ready_ = false;
};

} // namespace quenlot::journey
