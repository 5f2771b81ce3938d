// A pane's row in the sidebar: its tile and title over the whole width, highlighted while
// selected.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: row

    property string title
    property string symbol
    property string colorName
    property bool selected
    signal clicked()

    implicitHeight: 38
    radius: 11
    color: selected ? Qt.rgba(0.5, 0.5, 0.5, 0.18) : "transparent"

    Accessible.role: Accessible.Button
    Accessible.name: row.title
    Accessible.selected: row.selected

    RowLayout {
        anchors.fill: parent
        anchors.margins: 8
        spacing: 8
        Tile { symbol: row.symbol; colorName: row.colorName; size: 22 }
        Text {
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: 13
            color: palette.windowText
        }
    }
    MouseArea {
        anchors.fill: parent
        onClicked: row.clicked()
    }
}
