// The kit's coloured tile, by colour name.
import Quenlot.Windows
import QtQuick

ColorTile {
    property string colorName: "gray"
    color: SystemColors[colorName]
}
