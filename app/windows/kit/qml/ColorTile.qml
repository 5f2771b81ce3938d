// The rounded coloured tile that stands beside sidebar rows and page titles: a gradient of one
// colour with a soft shadow and the symbol in white, drawn from the notch views' symbol table.
// Decoration only: the text beside it carries the meaning.
import QtQuick
import Quenlot.Notch

Item {
    id: tile

    property string symbol
    property color color: SystemColors.gray
    property real size: 22
    // An icon drawn in the tile in place of `symbol`'s, when the caller has its own.
    property url iconSource
    // A new symbol swaps in with the replace effect: it grows in from smaller and fades up.
    property bool replaceEffect: false

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Rectangle {
        // The shadow: black at 18 %, half a point down.
        x: 0
        y: 0.5
        width: tile.size
        height: tile.size
        radius: tile.size * 0.27
        color: Qt.rgba(0, 0, 0, 0.18)
    }

    Rectangle {
        width: tile.size
        height: tile.size
        radius: tile.size * 0.27
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.lighter(tile.color, 1.18) }
            GradientStop { position: 1; color: tile.color }
        }
    }

    property bool _shown: false
    Component.onCompleted: _shown = true
    onSymbolChanged: if (_shown && replaceEffect) replace.restart()
    ParallelAnimation {
        id: replace
        objectName: "replaceEffect"
        NumberAnimation { target: symbolImage; property: "scale"; from: 0.6; to: 1; duration: 300; easing.type: Easing.OutBack }
        NumberAnimation { target: symbolImage; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }

    Image {
        id: symbolImage
        objectName: "tileSymbol"
        anchors.centerIn: parent
        visible: source.toString() !== ""
        source: tile.iconSource.toString() !== "" ? tile.iconSource
                                                  : (tile.symbol.length > 0 ? Kit.symbol(tile.symbol, "white") : "")
        width: tile.size * 0.42
        height: width
        sourceSize: Qt.size(width * 2, height * 2)
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
