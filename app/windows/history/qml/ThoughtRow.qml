// One parked thought: its done toggle, its text with where and when it was parked, and a
// delete button that shows while the pointer is over the row.
import Quenlot.Windows
import QtQuick

Rectangle {
    id: row

    // From the Parked list's row.
    required property string text
    required property string caption
    required property bool isDone
    required property var recordId
    required property QtObject parked

    readonly property color secondary: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)

    implicitHeight: Math.max(toggle.height, lines.implicitHeight) + 20
    radius: 12
    color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, hover.hovered ? 0.07 : 0.04)

    HoverHandler { id: hover }

    // The done toggle: an empty circle while open, a filled check once done.
    Item {
        id: toggle
        objectName: "toggle"
        x: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 18
        height: 18
        Accessible.role: Accessible.Button
        Accessible.name: row.isDone ? qsTr("Mark as not done") : qsTr("Mark as done")
        Accessible.onPressAction: row.parked.toggle(row.recordId)

        Item {
            id: face
            anchors.fill: parent

            Rectangle {
                anchors.fill: parent
                radius: 9
                color: row.isDone ? sys.highlight : "transparent"
                border.width: row.isDone ? 0 : 1.5
                border.color: row.secondary
            }
            // The check: two strokes.
            Rectangle {
                visible: row.isDone
                x: 4; y: 9
                width: 5; height: 2
                radius: 1
                rotation: 45
                color: sys.highlightedText
            }
            Rectangle {
                visible: row.isDone
                x: 6.5; y: 7.5
                width: 8; height: 2
                radius: 1
                rotation: -50
                color: sys.highlightedText
            }
            // A thought just ticked off (or back) comes in with its new face swapped in: it grows
            // from smaller and fades up.
            ParallelAnimation {
                id: swap
                NumberAnimation { target: face; property: "scale"; from: 0.6; to: 1; duration: 300; easing.type: Easing.OutBack }
                NumberAnimation { target: face; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
            }
            Component.onCompleted: if (row.parked && row.parked.lastToggled === row.recordId) swap.start()
        }
        TapHandler { onTapped: row.parked.toggle(row.recordId) }
    }

    Column {
        id: lines
        x: toggle.x + toggle.width + 12
        anchors.verticalCenter: parent.verticalCenter
        width: row.width - x - 8 - remove.width - 14
        spacing: 2
        Text {
            width: parent.width
            text: row.text
            textFormat: Text.PlainText
            font.pixelSize: 14
            font.weight: Font.Medium
            font.strikeout: row.isDone
            color: row.isDone ? row.secondary : sys.windowText
            wrapMode: Text.Wrap
        }
        Text {
            width: parent.width
            text: row.caption
            textFormat: Text.PlainText
            font.pixelSize: TextStyles.caption
            color: row.secondary
            elide: Text.ElideRight
        }
    }

    // The delete button: a small bin, invisible until the row is hovered (it keeps its place).
    Item {
        id: remove
        objectName: "delete"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16
        opacity: hover.hovered ? 1 : 0
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Delete")
        Accessible.onPressAction: row.parked.remove(row.recordId)

        Rectangle { x: 2; y: 2; width: 12; height: 1.5; color: row.secondary }
        Rectangle { x: 6; y: 0.5; width: 4; height: 1.5; color: row.secondary }
        Rectangle {
            x: 3.5; y: 4.5; width: 9; height: 11
            radius: 1.5
            color: "transparent"
            border.width: 1.5
            border.color: row.secondary
        }
        TapHandler { onTapped: row.parked.remove(row.recordId) }
    }

    SystemPalette { id: sys }
}
