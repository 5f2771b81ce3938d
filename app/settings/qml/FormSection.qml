// One group of a grouped form: an optional header above a rounded box of rows, and an optional
// footer below it.
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: section

    property string header
    property string footer
    default property alias rows: box.data

    Layout.fillWidth: true
    spacing: 6

    Text {
        textFormat: Text.PlainText
        visible: section.header.length > 0
        Layout.leftMargin: 10
        text: section.header
        font.pixelSize: 13
        font.bold: true
        color: palette.windowText
    }
    Rectangle {
        Layout.fillWidth: true
        implicitHeight: box.implicitHeight + 20
        radius: 10
        color: Qt.rgba(0.5, 0.5, 0.5, 0.08)
        border.color: Qt.rgba(0.5, 0.5, 0.5, 0.18)

        ColumnLayout {
            id: box
            anchors.fill: parent
            anchors.margins: 10
            spacing: 12
        }
    }
    Text {
        textFormat: Text.PlainText
        visible: section.footer.length > 0
        Layout.fillWidth: true
        Layout.leftMargin: 10
        Layout.rightMargin: 10
        text: section.footer
        font.pixelSize: 12
        color: palette.placeholderText
        wrapMode: Text.Wrap
    }
}
