// A card button with a symbol before its label, in the kinds of NotchButton; drawn faint while
// disabled.
import QtQuick
import Quenlot.Notch

NotchButton {
    id: control

    property string symbol

    readonly property color labelColor: kind === "primary" ? surfaceColor
                                      : kind === "secondary" ? foreground
                                      : Qt.rgba(foreground.r, foreground.g, foreground.b, 0.6)

    opacity: !enabled ? 0.4 : down ? 0.72 : 1
    implicitWidth: leftPadding + label.implicitWidth + rightPadding

    contentItem: Item {
        Row {
            id: label
            anchors.centerIn: parent
            spacing: 5
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                visible: control.symbol.length > 0
                name: control.symbol
                color: control.labelColor
                pointSize: control.font.pixelSize + 1
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: control.text
                textFormat: Text.PlainText
                font: control.font
                color: control.labelColor
                maximumLineCount: 1
            }
        }
    }
}
