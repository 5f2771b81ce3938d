// A page's miniature screen, 480 × 250: the wallpaper and, at the top, the real notch view of
// the page's own notch, laid out at 560 × 360 and scaled to 72 % about its top centre. It takes
// no clicks itself: the window's click over it pauses.
import Quenlot.Notch
import QtQuick

Item {
    id: screen

    property QtObject model

    width: 480
    height: 250

    // A soft shadow, 10 points down.
    Repeater {
        model: 9
        Rectangle {
            required property int index
            x: -index * 2 + 2
            y: 10 - index * 2 + 2
            width: screen.width + index * 4 - 4
            height: screen.height + index * 4 - 4
            radius: 18 + index * 2
            color: Qt.rgba(0, 0, 0, 0.02)
        }
    }

    Item {
        anchors.fill: parent
        clip: true

        QuenlotWallpaper { anchors.fill: parent }

        Item {
            objectName: "miniature"
            width: 560
            height: 360
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0
            transformOrigin: Item.Top
            scale: 0.72
            Loader {
                anchors.fill: parent
                active: screen.model !== null
                sourceComponent: NotchRootView { notch: screen.model.notch }
            }
        }

        // Takes every click, wheel turn and hover over the miniature: its cards keep the
        // notch's own colours (a disabled item would grey them) and do nothing.
        MouseArea {
            objectName: "miniatureShield"
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            preventStealing: true
            onWheel: wheel => { wheel.accepted = true }
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 18
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(0, 0, 0, 0.08)
    }
}
