// The application's icon, drawn: a dark rounded square with the notch across its top, with a
// glow of the accent colour around it.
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
    Rectangle {
        anchors.fill: parent
        radius: icon.size * 0.225
        gradient: Gradient {
            GradientStop { position: 0; color: "#3a3a3c" }
            GradientStop { position: 1; color: "#111113" }
        }
        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            y: icon.size / 6
            width: icon.size * 0.52
            height: icon.size / 6
            radius: height / 2
            color: "black"
            border.color: Qt.rgba(1, 1, 1, 0.25)
        }
    }

    SystemPalette { id: sys }
}
