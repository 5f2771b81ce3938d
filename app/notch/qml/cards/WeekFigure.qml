// One figure of the week review: an accent symbol, the count in plain digits and its label, on
// a faint rounded tile.
import QtQuick
import Quenlot.Notch

Rectangle {
    id: root

    property string symbol
    property string value
    property string label

    implicitWidth: row.implicitWidth + 20
    implicitHeight: row.implicitHeight + 16
    radius: 11
    color: Qt.rgba(1, 1, 1, 0.07)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.value + " " + root.label

    Row {
        id: row
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        SymbolImage {
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            color: Theme.accent
            pointSize: 13
        }
        DigitsText {
            objectName: "figureValue"
            anchors.verticalCenter: parent.verticalCenter
            text: root.value
            color: "white"
            font.pixelSize: 15
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "figureLabel"
            anchors.verticalCenter: parent.verticalCenter
            text: root.label
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.caption
            maximumLineCount: 1
        }
    }
}
