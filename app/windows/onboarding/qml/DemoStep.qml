// A demo step: the title, the caption of the scene on show, and the stage where the real notch
// view plays the script on a miniature notch of its own. The miniature takes no input.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Shapes
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: step

    property string title
    // The step's own player, taken when the step is made: a step sliding out keeps showing it.
    property QtObject player
    property bool offersTryOnMac: false
    signal tryOnMac()

    Component.onCompleted: player = player  // keeps the first value, not a binding

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 30
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        spacing: 18

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: step.title
                font.pixelSize: 26
                font.bold: true
                color: sys.windowText
            }
            Text {
                textFormat: Text.PlainText
                id: caption
                objectName: "caption"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 460
                Layout.minimumHeight: 50
                verticalAlignment: Text.AlignTop
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: step.player ? step.player.caption : ""
                font.pixelSize: TextStyles.title3
                color: sys.placeholderText
                Behavior on text {
                    SequentialAnimation {
                        NumberAnimation { target: caption; property: "opacity"; to: 0; duration: 120 }
                        PropertyAction {}
                        NumberAnimation { target: caption; property: "opacity"; to: 1; duration: 180 }
                    }
                }
            }
        }

        Item {
            id: stageFrame
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 520
            Layout.preferredHeight: 230

            // A soft shadow, 10 points down.
            Repeater {
                model: 10
                Rectangle {
                    required property int index
                    x: -index * 2 + 2
                    y: 10 - index * 2 + 2
                    width: stageFrame.width + index * 4 - 4
                    height: stageFrame.height + index * 4 - 4
                    radius: 18 + index * 2
                    color: Qt.rgba(0, 0, 0, 0.035)
                }
            }

            Item {
                id: stage
                objectName: "stage"
                anchors.fill: parent
                clip: true

                // Indigo at the top leading corner to teal at the bottom trailing one, on the
                // stage's rounded rectangle. The gradient runs across the box's own square (the
                // two other corners share the middle colour): its axis is (height, width),
                // ending where the bottom trailing corner projects onto it.
                Shape {
                    id: ground
                    objectName: "stageGround"
                    anchors.fill: parent
                    antialiasing: true
                    readonly property real r: 18
                    readonly property real reach: 2 * width * height / Math.max(1, width * width + height * height)
                    ShapePath {
                        strokeColor: "transparent"
                        strokeWidth: 0
                        fillGradient: LinearGradient {
                            x1: 0
                            y1: 0
                            x2: ground.reach * ground.height
                            y2: ground.reach * ground.width
                            GradientStop { position: 0; color: Qt.rgba(0.345, 0.337, 0.839, 0.9) }
                            GradientStop { position: 1; color: Qt.rgba(0.188, 0.690, 0.780, 0.75) }
                        }
                        startX: ground.r
                        startY: 0
                        PathLine { x: ground.width - ground.r; y: 0 }
                        PathArc { x: ground.width; y: ground.r; radiusX: ground.r; radiusY: ground.r }
                        PathLine { x: ground.width; y: ground.height - ground.r }
                        PathArc { x: ground.width - ground.r; y: ground.height; radiusX: ground.r; radiusY: ground.r }
                        PathLine { x: ground.r; y: ground.height }
                        PathArc { x: 0; y: ground.height - ground.r; radiusX: ground.r; radiusY: ground.r }
                        PathLine { x: 0; y: ground.r }
                        PathArc { x: ground.r; y: 0; radiusX: ground.r; radiusY: ground.r }
                    }
                }

                Item {
                    id: miniature
                    objectName: "miniature"
                    width: 560
                    height: 240
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 0
                    transformOrigin: Item.Top
                    scale: step.player ? step.player.scale : 0.86
                    Behavior on scale {
                        NumberAnimation { duration: Kit.springDuration(0.5, 0.9); easing: Kit.spring(0.5, 0.9) }
                    }
                    Loader {
                        anchors.fill: parent
                        active: step.player !== null
                        sourceComponent: NotchRootView { notch: step.player.notch }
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
        }

        Button {
            objectName: "tryOnMac"
            visible: step.offersTryOnMac
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("Show Me on My Computer")
            icon.source: Kit.symbol("wand.and.stars", sys.buttonText)
            focusPolicy: Qt.TabFocus
            onClicked: step.tryOnMac()
        }
        RowLayout {
            objectName: "hoverHint"
            visible: !step.offersTryOnMac
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredHeight: 32
            spacing: 6
            Image {
                source: Kit.symbol("cursorarrow.motionlines", sys.placeholderText)
                sourceSize: Qt.size(16, 16)
            }
            Text {
                textFormat: Text.PlainText
                objectName: "hoverHintText"
                text: step.player && step.player.isIsland ? qsTr("Hover the island anytime to try it.")
                                                          : qsTr("Hover your notch anytime to try it.")
                font.pixelSize: TextStyles.callout
                color: sys.placeholderText
            }
        }
    }

    SystemPalette { id: sys }
}
