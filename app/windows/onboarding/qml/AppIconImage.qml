// The application's own icon with a glow of the accent colour around it.
import Quenlot.Windows
import QtQuick

Item {
    id: icon

    property real size: 96
    property real glowRadius: 30
    property real glowStrength: 0.45

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    RadialGlow {
        anchors.centerIn: parent
        width: icon.size + 2 * icon.glowRadius
        height: width
        color: sys.highlight
        strength: icon.glowStrength
        centerX: 0.5
        centerY: 0.5
        radius: icon.size / 2 + icon.glowRadius
    }
    ApplicationIcon {
        objectName: "appIcon"
        anchors.fill: parent
        size: icon.size
    }

    SystemPalette { id: sys }
}
