// A symbol image by its name ("checkmark.circle", "calendar", ...) in one colour, `pointSize`
// points square. Decoration: hidden from accessibility.
import QtQuick
import Quenlot.Notch

Image {
    id: image

    property string name
    property color color: "white"
    property real pointSize: 22

    width: pointSize
    height: pointSize
    source: name.length > 0 ? Kit.symbol(name, color) : ""
    sourceSize: Qt.size(Math.ceil(pointSize * 2), Math.ceil(pointSize * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
