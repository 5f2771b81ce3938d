// The two-line label of a control: the title, and under it an optional caption.
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: label

    property string title
    property string caption

    spacing: 2

    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        text: label.title
        font.pixelSize: 13
        color: palette.windowText
        wrapMode: Text.Wrap
    }
    Text {
        textFormat: Text.PlainText
        Layout.fillWidth: true
        visible: label.caption.length > 0
        text: label.caption
        font.pixelSize: 12
        color: palette.placeholderText
        wrapMode: Text.Wrap
    }
}
