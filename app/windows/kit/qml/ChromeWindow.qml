// The window every part of the application opens (settings, history, onboarding, what's new,
// update): no title text and no drawn title bar; a strip along the top edge moves the window
// when dragged, and a close button sits at its end. The backdrop reaches up to the top edge.
// Where the window manager will not leave a window undecorated, `frameless: false` gives the
// native decorations back and the strip only adds the drag.
import Quenlot.Windows
import QtQuick
import QtQuick.Window

Window {
    id: window

    property bool frameless: true
    // Drawn behind everything; the plain window background without one.
    property Component backdrop
    default property alias content: contentArea.data
    readonly property real dragStripHeight: 28

    flags: frameless ? (Qt.Window | Qt.FramelessWindowHint) : Qt.Window
    color: sys.window

    Loader {
        anchors.fill: parent
        sourceComponent: window.backdrop
    }

    // The drag strip, under the content: a press on a control of the content is that control's,
    // whatever lies over it. Over the content, the strip took the press from a field under it,
    // which then never took the keyboard. Where the content takes no press, the press comes down
    // to the strip.
    WindowDragArea {
        id: dragStrip
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: window.dragStripHeight
    }

    Item {
        id: contentArea
        anchors.fill: parent
    }

    Item {
        id: closeButton
        objectName: "closeButton"
        visible: window.frameless
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.rightMargin: 10
        anchors.topMargin: 8
        width: 14
        height: 14
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Close")
        Accessible.onPressAction: window.close()

        Rectangle {
            anchors.fill: parent
            radius: 7
            color: closeHover.hovered ? "#ff5f57" : Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.16)
            Repeater {
                model: [45, -45]
                Rectangle {
                    required property int modelData
                    anchors.centerIn: parent
                    width: 7
                    height: 1.4
                    radius: 0.7
                    rotation: modelData
                    color: closeHover.hovered ? "#4d0000" : Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.6)
                }
            }
        }
        HoverHandler { id: closeHover }
        TapHandler { onTapped: window.close() }
    }

    // A hairline around the undecorated window, so that it stands apart from what is behind it
    // where no compositor draws a shadow.
    Rectangle {
        anchors.fill: parent
        visible: window.frameless
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.18)
    }

    Shortcut {
        sequences: [StandardKey.Close]
        onActivated: window.close()
    }

    SystemPalette { id: sys }
}
