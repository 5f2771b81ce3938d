// A section heading of the task switcher: an optional accent symbol and small capitals, inset
// 8 points from the leading edge.
import QtQuick
import Quenlot.Notch

Row {
    id: root

    property string text
    property string symbol

    leftPadding: 8
    spacing: 4
    Accessible.role: Accessible.Heading
    Accessible.name: root.text

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        visible: root.symbol.length > 0
        name: root.symbol
        color: Theme.accent
        pointSize: 9
    }
    Text {
        objectName: "switcherHeading"
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.55)
        font.pixelSize: Theme.caption
        font.weight: Font.DemiBold
        font.letterSpacing: 0.6
    }
}
