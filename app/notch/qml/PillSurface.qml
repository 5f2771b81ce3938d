// The pill look: two glass bubbles beside the camera housing while a compact activity runs and
// no card shows, and the card as a glass panel below the top panel.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    readonly property var s: view.surface
    readonly property real menuBarHeight: s.menuBarHeight
    readonly property Item shape: view.isExpanded ? card : bubbles
    readonly property rect frame: view.isExpanded ? Qt.rect(card.x, card.y, card.width, card.height)
                                : s.showsCompact ? Qt.rect(bubbles.x, bubbles.y, bubbles.width, bubbles.height)
                                : Qt.rect(0, 0, 0, 0)

    onFrameChanged: view.reportSurfaceFrame(frame)
    Component.onCompleted: view.reportSurfaceFrame(frame)

    CompactActivityView {
        id: bubbles
        objectName: "compact"
        x: Math.round((root.width - width) / 2)
        y: root.s.bubbleTopPadding
        width: implicitWidth
        height: root.s.bubbleHeight
        view: root.view
        notchSize: Qt.size(root.s.notchWidth, root.s.notchHeight)
        layout: "bubbles"
        gap: root.s.hardwareNotchWidth
        foreground: "white"
        visible: opacity > 0
        opacity: root.s.showsCompact ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    }

    Rectangle {
        id: card
        objectName: "surface"
        readonly property real restY: root.menuBarHeight + 8
        x: Math.round((root.width - width) / 2)
        width: 448
        height: content.implicitHeight + 36
        radius: 28
        transformOrigin: Item.Top
        clip: true
        color: Qt.rgba(0.13, 0.13, 0.15, 0.86)
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.12)
        visible: opacity > 0
        state: root.view.isExpanded ? "in" : "out"
        states: [
            State { name: "in"; PropertyChanges { target: card; y: card.restY; opacity: 1; scale: 1 } },
            // It leaves upwards, fading and shrinking a little towards its top edge.
            State { name: "out"; PropertyChanges { target: card; y: -card.height; opacity: 0; scale: 0.96 } }
        ]
        transitions: [
            Transition {
                to: "in"
                NumberAnimation { properties: "y,opacity"; duration: root.view.duration; easing: root.view.easing }
            },
            Transition {
                to: "out"
                NumberAnimation { properties: "y,opacity,scale"; duration: 200; easing.type: Easing.InCubic }
            }
        ]

        NotchContentView {
            id: content
            objectName: "notchContent"
            x: 18
            y: 18
            width: card.width - 36
            view: root.view
            caseName: root.view.shownCase
            payload: root.view.shown
        }

        HoverHandler {
            onHoveredChanged: root.view.setHovering(hovered)
        }
    }
}
