// One of the Today page's four totals: a tile, the value and what it counts.
import Quenlot.Windows
import QtQuick

Rectangle {
    id: card

    property string symbol
    property color tint: SystemColors.gray
    property string value
    property string label

    implicitHeight: column.implicitHeight + 32
    radius: 14
    color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.10 * 0.6)

    Column {
        id: column
        x: 16
        y: 16
        width: parent.width - 32
        spacing: 10

        ColorTile {
            symbol: card.symbol
            color: card.tint
            size: 26
        }

        Text {
            objectName: "value"
            width: parent.width
            // A plain count counts up to its new value; other values show as they are.
            readonly property bool isCount: /^[0-9]+$/.test(card.value)
            property real counted: isCount ? Number(card.value) : 0
            Behavior on counted {
                NumberAnimation { objectName: "countUp"; duration: 500; easing.type: Easing.OutCubic }
            }
            text: isCount ? String(Math.round(counted)) : card.value
            textFormat: Text.PlainText
            font.pixelSize: 28
            font.weight: Font.DemiBold
            fontSizeMode: Text.HorizontalFit
            minimumPixelSize: 17
            elide: Text.ElideRight
            maximumLineCount: 1
            color: sys.windowText
        }

        Text {
            textFormat: Text.PlainText
            width: parent.width
            text: card.label
            font.pixelSize: TextStyles.callout
            color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
            elide: Text.ElideRight
        }
    }

    SystemPalette { id: sys }
}
