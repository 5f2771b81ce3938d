// The standard placeholder of an empty page: a title and a description, centred.
import Quenlot.Windows
import QtQuick

Column {
    id: placeholder

    property string title
    property string symbol
    property string description

    spacing: 6
    width: Math.min(360, parent ? parent.width - 56 : 360)

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: placeholder.title
        textFormat: Text.PlainText
        font.pixelSize: TextStyles.title3
        font.bold: true
        color: sys.windowText
        wrapMode: Text.Wrap
    }

    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        visible: text.length > 0
        // May echo what the user searched for: never markup.
        text: placeholder.description
        textFormat: Text.PlainText
        font.pixelSize: TextStyles.body
        color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
        wrapMode: Text.Wrap
    }

    SystemPalette { id: sys }
}
