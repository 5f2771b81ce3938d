// A rounded square of the colour's gradient with the symbol in white.
import QtQuick
import "Palette.js" as Palette

Rectangle {
    id: tile

    property string symbol
    property string colorName: "gray"
    property real size: 22

    width: size
    height: size
    radius: 0.27 * size
    gradient: Gradient {
        GradientStop { position: 0; color: Qt.lighter(Palette.named(tile.colorName), 1.15) }
        GradientStop { position: 1; color: Palette.named(tile.colorName) }
    }
    Accessible.ignored: true

    SymbolImage {
        anchors.centerIn: parent
        name: tile.symbol
        size: 0.5 * tile.size
        color: "white"
    }
}
