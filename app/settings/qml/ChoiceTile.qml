// A selectable picture tile: the preview on a rounded plate (an accent border when selected),
// then the title (semibold when selected) and an optional caption.
import QtQuick
import QtQuick.Layouts

Item {
    id: tile

    property string title
    property string caption
    property bool isSelected
    default property alias preview: plate.data
    signal clicked()

    Layout.fillWidth: true
    implicitHeight: column.implicitHeight
    opacity: enabled ? 1 : 0.45

    Accessible.role: Accessible.Button
    Accessible.name: tile.title
    Accessible.checked: tile.isSelected

    ColumnLayout {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        spacing: 8

        Rectangle {
            id: plate
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            radius: 12
            clip: true
            color: Qt.rgba(0.5, 0.5, 0.5, 0.12)

            // The inner border, over the preview.
            Rectangle {
                anchors.fill: parent
                z: 1
                radius: 12
                color: "transparent"
                border.width: 2.5
                border.color: tile.isSelected ? palette.highlight : "transparent"
                Behavior on border.color { ColorAnimation { duration: 200 } }
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: 1
            // Filling the width, so that the column stretches and the lines sit on its centre.
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                text: tile.title
                font.pixelSize: 13
                font.weight: tile.isSelected ? Font.DemiBold : Font.Normal
                color: tile.isSelected ? palette.windowText : palette.placeholderText
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                visible: tile.caption.length > 0
                text: tile.caption
                font.pixelSize: 11
                color: palette.placeholderText
            }
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: tile.clicked()
    }
}
