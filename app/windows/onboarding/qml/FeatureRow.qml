// One feature of the welcome step: its tile, then its title over its text.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: row

    property string symbol
    property color color
    property string title
    property string text

    spacing: 14

    ColorTile {
        Layout.alignment: Qt.AlignTop
        size: 34
        symbol: row.symbol
        color: row.color
        iconSource: Kit.symbol(row.symbol, "white")
    }
    ColumnLayout {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        spacing: 2
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: TextStyles.headline
            font.weight: Font.DemiBold
            color: sys.windowText
            wrapMode: Text.Wrap
        }
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.text
            font.pixelSize: TextStyles.body
            color: sys.placeholderText
            wrapMode: Text.Wrap
        }
    }

    SystemPalette { id: sys }
}
