// The painted backdrop of the miniature screen: a warm-to-lilac gradient with four soft glows.
import Quenlot.Windows
import QtQuick

Item {
    id: wallpaper

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(0.933, 0.886, 0.827, 1) }
            GradientStop { position: 1; color: Qt.rgba(0.894, 0.851, 0.914, 1) }
        }
    }
    Repeater {
        model: [
            { color: Qt.rgba(0.965, 0.906, 0.839, 1), x: 0.52, y: 0.48, r: 0.32 },
            { color: Qt.rgba(0.659, 0.784, 0.847, 1), x: 0.55, y: 1.05, r: 0.5 },
            { color: Qt.rgba(0.769, 0.71, 0.957, 1), x: 0.88, y: 0.22, r: 0.42 },
            { color: Qt.rgba(0.957, 0.769, 0.631, 1), x: 0.12, y: 0.18, r: 0.45 },
        ]
        RadialGlow {
            required property var modelData
            anchors.fill: parent
            color: modelData.color
            strength: 1
            centerX: modelData.x
            centerY: modelData.y
            radius: modelData.r * wallpaper.width
        }
    }
}
