// The black shape around the camera housing: closed it covers exactly the housing, with a
// compact activity it grows wings, expanded it flares into the top panel and holds the card.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    readonly property var s: view.surface
    readonly property size notchSize: Qt.size(s.notchWidth, s.notchHeight)
    readonly property alias shape: surface
    readonly property rect frame: Qt.rect(surface.x, surface.y, surface.width, surface.height)

    property real outerWidth: s.outerWidth
    property real topRadius: s.topRadius
    property real bottomRadius: s.bottomRadius
    property real strokeOpacity: s.strokeOpacity
    Behavior on outerWidth { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on topRadius { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on bottomRadius { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }
    Behavior on strokeOpacity { NumberAnimation { duration: root.view.duration; easing: root.view.easing } }

    onFrameChanged: view.reportSurfaceFrame(frame)
    Component.onCompleted: view.reportSurfaceFrame(frame)

    Item {
        id: surface
        objectName: "surface"
        x: Math.round((root.width - width) / 2)
        y: 0
        width: root.outerWidth
        height: stack.height
        clip: true

        NotchShape {
            anchors.fill: parent
            topRadius: root.topRadius
            bottomRadius: root.bottomRadius
            fillColor: "black"
        }

        Column {
            id: stack
            x: root.topRadius
            width: surface.width - 2 * root.topRadius
            spacing: 0

            Item {
                id: topRow
                width: parent.width
                height: root.notchSize.height

                CompactActivityView {
                    objectName: "compact"
                    anchors.centerIn: parent
                    view: root.view
                    notchSize: root.notchSize
                    layout: "wings"
                    foreground: "white"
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

        // The rim, only while expanded: clear at the top, brighter towards the bottom.
        NotchRim {
            objectName: "rim"
            anchors.fill: parent
            visible: opacity > 0
            topRadius: root.topRadius
            bottomRadius: root.bottomRadius
            opacity: root.strokeOpacity
        }

        HoverHandler {
            onHoveredChanged: root.view.setHovering(hovered)
        }
    }
}
