// A plain stand-in card: its main text, a second line, and one button per action it sends. The
// real cards replace the files that use it.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var payload
    property string eyebrow
    property string title
    property string detail
    // [{ title, action, argument, kind }]
    property var actions: []
    default property alias extra: extraColumn.data

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 10

        Text {
            width: parent.width
            visible: root.eyebrow.length > 0
            text: root.eyebrow
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.caption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
        }
        Text {
            objectName: "cardTitle"
            width: parent.width
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.title
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            visible: root.detail.length > 0
            text: root.detail
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.subheadline
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
        }
        Column {
            id: extraColumn
            width: parent.width
            spacing: 6
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: root.actions
                NotchButton {
                    required property var modelData
                    objectName: "action:" + modelData.action
                    text: modelData.title
                    kind: modelData.kind || "secondary"
                    onClicked: root.view.send(modelData.action, modelData.argument)
                }
            }
        }
    }
}
