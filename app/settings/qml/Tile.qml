// The kit's coloured tile by colour name, with its symbol in white at 0.42 of its side.
import Quenlot.Notch
import Quenlot.Windows
import QtQuick

ColorTile {
    property string colorName: "gray"
    color: SystemColors[colorName]
    iconSource: symbol.length > 0 ? Kit.symbol(symbol, "white") : ""
}
