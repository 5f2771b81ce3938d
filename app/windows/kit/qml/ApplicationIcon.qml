// The application's own icon (the tray's drawing, with its notch tab and U-turn arrow), `size`
// points square. Decoration: the name beside it carries the meaning.
import QtQuick

Image {
    id: icon

    property real size: 84

    width: size
    height: size
    source: "qrc:/qt/qml/Quenlot/Windows/ApplicationIcon.svg"
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true
}
