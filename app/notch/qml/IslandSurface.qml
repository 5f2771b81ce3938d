// The island in the top panel of a screen without a camera housing: black (or glass) with
// rounded corners; idle it may be laid out yet invisible, with a compact activity or a card it
// shows and sits 2 points lower.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    property bool glass: false
    readonly property var s: view.surface
    readonly property size notchSize: Qt.size(s.notchWidth, s.notchHeight)
    readonly property alias shape: surface
    readonly property rect frame: Qt.rect(surface.x, surface.y, surface.width, surface.height)

    property real shapeWidth: s.innerWidth
    property real radius: s.bottomRadius
    property real topPadding: s.topPadding
    property real rowHeight: s.topRowHeight
    Behavior on shapeWidth { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on radius { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on topPadding { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on rowHeight { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }

    onFrameChanged: view.reportSurfaceFrame(frame)
    Component.onCompleted: view.reportSurfaceFrame(frame)

    Rectangle {
        id: surface
        objectName: "surface"
        x: Math.round((root.width - width) / 2)
        y: root.topPadding
        width: root.shapeWidth
        height: stack.height
        radius: Math.min(root.radius, height / 2)
        clip: true
        opacity: root.s.opacity
        Behavior on opacity { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
        // Glass here is a translucent dark fill; without a compositor it draws opaque.
        color: root.glass ? Qt.rgba(0.13, 0.13, 0.15, 0.78) : "black"

        Column {
            id: stack
            width: parent.width
            spacing: 0

            Item {
                width: parent.width
                height: root.rowHeight

                CompactActivityView {
                    objectName: "compact"
                    anchors.centerIn: parent
                    view: root.view
                    notchSize: Qt.size(root.notchSize.width, 30)
                    layout: "wings"
                    padding: 5
                    // The glass's primary colour: the glass is always the dark material.
                    foreground: root.glass ? Theme.primary : "white"
                    visible: opacity > 0
                    opacity: root.s.showsCompact ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
                }
            }

            Item {
                width: parent.width
                height: cardArea.height
                CardArea {
                    id: cardArea
                    x: (parent.width - width) / 2
                    view: root.view
                }
            }
        }

        // The black island's rim; the glass island has none.
        IslandRim {
            objectName: "rim"
            anchors.fill: parent
            visible: !root.glass
            radius: surface.radius
        }

        HoverHandler {
            onHoveredChanged: root.view.setHovering(hovered)
        }
        TapHandler {
            acceptedButtons: Qt.RightButton
            onTapped: (eventPoint) => root.view.menuRequested(
                surface.mapToGlobal(surface.mapFromItem(null, eventPoint.scenePosition)))
        }
    }
}
