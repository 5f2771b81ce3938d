// One gesture of the tour: a check once done, else an empty circle, with its title and caption.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: row

    property bool isDone
    property string title
    property string caption

    spacing: 12

    Item {
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        Image {
            anchors.fill: parent
            visible: row.isDone
            source: Kit.symbol("checkmark.circle.fill", SystemColors.green)
            sourceSize: Qt.size(20, 20)
        }
        Rectangle {
            anchors.fill: parent
            anchors.margins: 1.5
            visible: !row.isDone
            radius: width / 2
            color: "transparent"
            border.width: 1.5
            border.color: sys.placeholderText
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: TextStyles.headline
            font.weight: Font.DemiBold
            color: sys.windowText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "caption"
            Layout.fillWidth: true
            text: row.caption
            textFormat: Text.PlainText
            font.pixelSize: TextStyles.body
            color: sys.placeholderText
            wrapMode: Text.Wrap
        }
    }

    SystemPalette { id: sys }
}
