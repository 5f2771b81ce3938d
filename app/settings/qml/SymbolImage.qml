// A symbol by name ("gearshape.fill", "globe", ...), drawn from the notch views' symbol table in
// one colour, `size` points square. Decoration: the text beside it carries the meaning.
import QtQuick
import Quenlot.Notch

Item {
    id: symbol

    property string name
    property real size: 15
    property color color: palette.windowText

    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true

    Image {
        anchors.centerIn: parent
        width: symbol.size
        height: symbol.size
        source: symbol.name.length > 0 ? Kit.symbol(symbol.name, symbol.color) : ""
        sourceSize: Qt.size(Math.ceil(symbol.size * 2), Math.ceil(symbol.size * 2))
        fillMode: Image.PreserveAspectFit
        smooth: true
    }
}
