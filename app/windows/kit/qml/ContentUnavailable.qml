// The standard placeholder of an empty page: its symbol, large and faint, a title and a
// description, centred.
import Quenlot.Notch
import Quenlot.Windows
import QtQuick

Column {
    id: placeholder

    property string title
    property string symbol
    property string description

    spacing: 6
    width: Math.min(360, parent ? parent.width - 56 : 360)

    Image {
        objectName: "placeholderSymbol"
        anchors.horizontalCenter: parent.horizontalCenter
        visible: placeholder.symbol.length > 0
        width: 44
        height: 44
        source: placeholder.symbol.length > 0
                ? Kit.symbol(placeholder.symbol, Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.45)) : ""
        sourceSize: Qt.size(88, 88)
        fillMode: Image.PreserveAspectFit
        smooth: true
        Accessible.ignored: true
    }
    Item { width: 1; height: 4; visible: placeholder.symbol.length > 0 }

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
