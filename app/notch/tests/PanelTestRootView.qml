// A fixed stand-in for the notch's root view: the closed island where the notch sits, and the
// surface it covers reported back to the model, without the real view's animations.
import QtQuick

Item {
    id: root

    required property QtObject notch

    anchors.fill: parent

    Rectangle {
        id: island

        width: root.notch.notchSize.width
        height: root.notch.notchSize.height
        x: (root.width - width) / 2
        y: root.notch.islandTop
        radius: height / 2
        color: "black"
    }

    Binding {
        target: root.notch
        property: "surfaceFrame"
        value: Qt.rect(island.x, island.y, island.width, island.height)
    }
}
