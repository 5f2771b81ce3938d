// A keyboard key in a hint line ("return", "esc", "⌘K"): the label exactly as given, on a faint
// rounded key. Hidden from accessibility.
import QtQuick
import QtQuick.Templates as T
import Quenlot.Notch

T.Control {
    id: control

    property string label

    readonly property color foreground: palette.windowText

    leftPadding: 5
    rightPadding: 5
    topPadding: 1.5
    bottomPadding: 1.5
    implicitWidth: leftPadding + contentItem.implicitWidth + rightPadding
    implicitHeight: topPadding + contentItem.implicitHeight + bottomPadding
    Accessible.ignored: true

    contentItem: Text {
        text: control.label
        textFormat: Text.PlainText
        font.pixelSize: Theme.caption2
        font.weight: Font.DemiBold
        color: control.foreground
    }

    background: Rectangle {
        radius: 4
        color: Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.10)
        border.width: 0.5
        border.color: Qt.rgba(control.foreground.r, control.foreground.g, control.foreground.b, 0.14)
    }
}
