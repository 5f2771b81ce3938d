// What the chrome puts behind the onboarding, update and what's-new windows: the ordinary
// window background with a glow of the accent colour (22 % at the middle of the top edge,
// clear 460 points away), reaching up to the window's top edge.
import Quenlot.Windows
import QtQuick

Rectangle {
    color: sys.window
    Accessible.ignored: true

    RadialGlow {
        anchors.fill: parent
        color: sys.highlight
        strength: 0.22
        centerX: 0.5
        centerY: 0
        radius: 460
    }

    SystemPalette { id: sys }
}
