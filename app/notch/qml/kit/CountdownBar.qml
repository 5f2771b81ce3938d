// The thin bar under a card: the share of its countdown that is left, from full to empty. The
// owner sets `fraction` (0 to 1; anything else counts as its nearest bound, not a number as 0).
// 3 points high, hidden from accessibility.
import QtQuick
import QtQuick.Templates as T

T.Control {
    id: control

    property real fraction: 1

    readonly property real shown: isNaN(fraction) ? 0 : Math.max(0, Math.min(1, fraction))
    readonly property color foreground: palette.windowText

    implicitHeight: 3
    implicitWidth: 100
    Accessible.ignored: true

    background: Rectangle {
        radius: height / 2
        color: Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.14)

        Rectangle {
            objectName: "countdownFill"
            height: parent.height
            width: parent.width * control.shown
            radius: height / 2
            color: Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.75)
        }
    }
}
