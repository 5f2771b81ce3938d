// The head of the permission, shortcuts and try-it steps: a large tile, the title and the
// subtitle.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Layouts

ColumnLayout {
    id: header

    property string symbol
    property color color
    property string title
    property string subtitle
    property real subtitleWidth: 460

    spacing: 20

    ColorTile {
        objectName: "tile"
        Layout.alignment: Qt.AlignHCenter
        size: 64
        symbol: header.symbol
        color: header.color
        replaceEffect: true
        // The tour's changes come with a spring of 0.4 s, damping 0.7.
        Behavior on color {
            ColorAnimation { duration: Kit.springDuration(0.4, 0.7); easing: Kit.spring(0.4, 0.7) }
        }
    }
    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter
        spacing: 8
        Text {
            textFormat: Text.PlainText
            objectName: "title"
            Layout.alignment: Qt.AlignHCenter
            text: header.title
            font.pixelSize: 26
            font.bold: true
            color: sys.windowText
            // A new title cross-fades in.
            property bool shown: false
            Component.onCompleted: shown = true
            onTextChanged: if (shown) titleFade.restart()
            NumberAnimation on opacity {
                id: titleFade
                running: false
                from: 0
                to: 1
                duration: Kit.springDuration(0.4, 0.7)
                easing: Kit.spring(0.4, 0.7)
            }
        }
        Text {
            textFormat: Text.PlainText
            objectName: "subtitle"
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: header.subtitleWidth
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: header.subtitle
            font.pixelSize: TextStyles.title3
            color: sys.placeholderText
        }
    }

    SystemPalette { id: sys }
}
