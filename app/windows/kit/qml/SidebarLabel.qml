// A sidebar row's label: the coloured tile (22 points) and the title.
import QtQuick

Row {
    id: label

    property string title
    property string symbol
    property color color: SystemColors.gray

    spacing: 8

    ColorTile {
        anchors.verticalCenter: parent.verticalCenter
        symbol: label.symbol
        color: label.color
        size: 22
    }

    Text {
        textFormat: Text.PlainText
        anchors.verticalCenter: parent.verticalCenter
        text: label.title
        font.pixelSize: TextStyles.body
        color: sys.windowText
        elide: Text.ElideRight
    }

    SystemPalette { id: sys }
}
