// The capsule button of the cards and of several windows, in three weights: "primary" (the
// label in the surface colour on a capsule of the foreground colour), "secondary" (a faint
// capsule) and "tertiary" (no capsule, narrow padding, yet the whole capsule takes clicks).
// Colours follow the palette: windowText is the foreground, window the surface.
import QtQuick
import QtQuick.Templates as T
import Quenlot.Notch

T.Button {
    id: control

    property string kind: "primary"

    readonly property color foreground: palette.windowText
    readonly property color surfaceColor: palette.window

    implicitWidth: leftPadding + contentItem.implicitWidth + rightPadding
    implicitHeight: 30
    leftPadding: kind === "tertiary" ? 4 : 15
    rightPadding: leftPadding
    topPadding: 0
    bottomPadding: 0
    font.pixelSize: Theme.callout
    font.weight: Font.DemiBold
    focusPolicy: Qt.NoFocus

    opacity: down ? 0.72 : 1
    scale: down ? 0.97 : 1
    Behavior on opacity { NumberAnimation { duration: Kit.springDuration(0.16, 0.85); easing: Kit.spring(0.16, 0.85) } }
    Behavior on scale { NumberAnimation { duration: Kit.springDuration(0.16, 0.85); easing: Kit.spring(0.16, 0.85) } }

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        maximumLineCount: 1
        elide: Text.ElideRight
        verticalAlignment: Text.AlignVCenter
        horizontalAlignment: Text.AlignHCenter
        color: control.kind === "primary" ? control.surfaceColor
             : control.kind === "secondary" ? control.foreground
             : Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.6)
    }

    background: Rectangle {
        implicitHeight: 30
        radius: height / 2
        color: control.kind === "primary" ? control.foreground
             : control.kind === "secondary" ? Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.13)
             : "transparent"
    }
}
