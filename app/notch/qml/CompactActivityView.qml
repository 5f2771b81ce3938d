// What sits beside the closed notch: on the left the application's icon (a calendar for a
// meeting), on the right a ring with the minutes left, or a pulsing back arrow for a drift.
// `wings` flanks a spacer as wide as the notch; `bubbles` puts each element in a round glass
// bubble, the two `gap` apart (the pill look). The ring redraws once a second.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    property size notchSize: Qt.size(185, 32)
    property string layout: "wings"   // "wings" or "bubbles"
    property real gap: 0              // bubbles only
    property color foreground: "white"
    property var padding: undefined   // wings only: the elements' vertical inset

    readonly property var activity: view.compact
    readonly property string kind: view.compactKind
    readonly property var measures: Kit.compactLayout(layout, notchSize.height,
                                                      padding === undefined ? -1 : padding, gap)
    readonly property real side: measures.elementSize
    property var ring: null

    implicitWidth: row.implicitWidth
    implicitHeight: layout === "wings" ? notchSize.height : side + 8

    Accessible.role: Accessible.StaticText
    Accessible.name: kind === "drift" ? qsTr("Back to your task")
                   : ring ? qsTr("%1 min").arg(ring.minutes) : ""

    Timer {
        interval: 1000
        repeat: true
        running: root.visible && root.kind.length > 0
        triggeredOnStart: true
        onTriggered: root.ring = root.view.ring()
    }
    Connections {
        target: root.view
        function onCompactChanged() { root.ring = root.view.ring() }
    }

    Component {
        id: leftElement
        Item {
            width: root.side
            height: root.side
            AppIconView {
                visible: root.kind !== "meeting"
                anchors.fill: parent
                size: root.side
                bundleID: root.activity.bundleID || ""
            }
            SymbolImage {
                visible: root.kind === "meeting"
                anchors.centerIn: parent
                name: "calendar"
                color: Theme.orange
                pointSize: root.side * 0.64
            }
        }
    }

    Component {
        id: rightElement
        Item {
            width: root.side
            height: root.side
            CountdownRing {
                visible: root.kind !== "drift" && root.ring !== null
                anchors.fill: parent
                size: root.side
                foreground: root.foreground
                tint: root.kind === "meeting" ? Theme.orange : Theme.accent
                minutes: root.ring ? root.ring.minutes : 0
                progress: root.ring ? root.ring.progress : 0
            }
            SymbolImage {
                id: back
                visible: root.kind === "drift"
                anchors.centerIn: parent
                name: "arrow.uturn.backward"
                color: Theme.accent
                pointSize: root.side * 0.6
                // The symbol's pulse, twice: it dims and comes back, it does not move.
                SequentialAnimation on opacity {
                    running: back.visible
                    loops: 2
                    NumberAnimation { to: 0.35; duration: 500; easing.type: Easing.InOutSine }
                    NumberAnimation { to: 1.0; duration: 500; easing.type: Easing.InOutSine }
                }
            }
        }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: root.layout === "bubbles" ? root.measures.spacing : 0

        // wings: frame, spacer, frame
        Item {
            visible: root.layout === "wings"
            width: root.measures.wingWidth
            height: root.notchSize.height
            Loader { anchors.centerIn: parent; sourceComponent: leftElement }
        }
        Item {
            visible: root.layout === "wings"
            width: root.notchSize.width
            height: root.notchSize.height
        }
        Item {
            visible: root.layout === "wings"
            width: root.measures.wingWidth
            height: root.notchSize.height
            Loader { anchors.centerIn: parent; sourceComponent: rightElement }
        }

        // bubbles: two round glass bubbles
        Repeater {
            model: root.layout === "bubbles" ? [leftElement, rightElement] : []
            delegate: Rectangle {
                required property var modelData
                width: root.side + 8
                height: root.side + 8
                radius: width / 2
                color: Qt.rgba(0.12, 0.12, 0.14, 0.78)
                border.width: 1
                border.color: Qt.rgba(1, 1, 1, 0.14)
                Loader { anchors.centerIn: parent; sourceComponent: parent.modelData }
            }
        }
    }
}
