// The notch look's preview: a black notch outline, or a small black island.
import QtQuick

Rectangle {
    id: preview

    property bool island

    radius: 12
    clip: true
    gradient: Gradient {
        orientation: Gradient.Horizontal
        GradientStop { position: 0; color: Qt.rgba(0.35, 0.34, 0.84, 0.55) }
        GradientStop { position: 1; color: Qt.rgba(0.19, 0.69, 0.78, 0.45) }
    }

    // The notch: square at the top edge, rounded below.
    Rectangle {
        visible: !preview.island
        width: 84
        height: 30
        anchors.horizontalCenter: parent.horizontalCenter
        y: -10
        radius: 10
        color: "black"
    }
    Rectangle {
        visible: preview.island
        width: 64
        height: 18
        anchors.horizontalCenter: parent.horizontalCenter
        y: 6
        radius: 9
        color: "black"
    }
}
