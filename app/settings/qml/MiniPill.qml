// The floating look's preview: a glass pill under the top edge.
import QtQuick

Rectangle {
    radius: 12
    clip: true
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.rgba(0.35, 0.34, 0.84, 0.55) }
        GradientStop { position: 1; color: Qt.rgba(0.19, 0.69, 0.78, 0.45) }
    }
    Rectangle {
        width: 84
        height: 22
        anchors.horizontalCenter: parent.horizontalCenter
        y: 12
        radius: 11
        color: Qt.rgba(1, 1, 1, 0.18)
        border.color: Qt.rgba(1, 1, 1, 0.45)
        border.width: 0.75
    }
}
