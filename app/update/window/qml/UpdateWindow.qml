// The update window: the application's icon and name with the offered version, the state of the
// update in words, and the answer buttons or the progress of the phase. Everything it shows and
// does comes from `view` (UpdateView); closing it by any means answers an offered update "later".
import Quenlot.Windows
import QtQuick
import QtQuick.Controls
import QtQuick.Window

ChromeWindow {
    id: window

    required property QtObject view
    property string appName: "Quenlot"

    title: qsTr("Update")
    width: 440
    minimumWidth: 440
    maximumWidth: 440
    // The height of its content: a long message makes it taller.
    height: column.implicitHeight + 40 + 32
    backdrop: Component { OnboardingBackdrop {} }

    // A change of phase (its words, its action area) comes in with a 0.25 s ease in and out.
    readonly property string phaseKey: view.actionArea + "\n" + view.statusText
    onPhaseKeyChanged: phaseChange.restart()
    NumberAnimation {
        id: phaseChange
        objectName: "phaseChange"
        targets: [statusLine, actionArea]
        property: "opacity"
        from: 0
        to: 1
        duration: 250
        easing.type: Easing.InOutQuad
    }

    Column {
        id: column
        objectName: "content"
        y: 40
        // The window's own width, not its content item's, which Qt sizes only once the window is
        // shown: until then the action area would be as narrow, and a column leaves out an item
        // of no width. The window would show short of its content and grow at once, placed by
        // the window manager for the shorter height, or at the corner where the two raced.
        width: window.width

        // The application's icon with a glow of the accent colour.
        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 84
            height: 84
            RadialGlow {
                anchors.centerIn: parent
                width: 84 + 2 * 28
                height: width
                color: sys.highlight
                strength: 0.5
                centerX: 0.5
                centerY: 0.5
                radius: 42 + 28
            }
            ApplicationIcon {
                objectName: "appIcon"
                anchors.fill: parent
                size: 84
            }
        }

        Item { width: 1; height: 14 }

        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 6
            Text {
                id: nameText
                text: window.appName
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.largeTitle
                font.bold: true
                color: sys.windowText
            }
            Text {
                objectName: "versionText"
                visible: text.length > 0
                text: window.view.versionText
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.title2
                font.weight: Font.Light
                color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.6)
                // On the first baseline of the name.
                y: nameText.baselineOffset - baselineOffset
            }
        }

        Item { width: 1; height: 6 }

        Text {
            id: statusLine
            objectName: "statusText"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 340
            height: Math.max(40, implicitHeight)
            text: window.view.statusText
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            font.pixelSize: TextStyles.body
            color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.65)
        }

        Item { width: 1; height: 18 }

        Item {
            id: actionArea
            objectName: "actionArea"
            width: parent.width
            height: 44

            Row {
                visible: window.view.actionArea === "answer"
                anchors.centerIn: parent
                spacing: 10
                Button {
                    objectName: "laterButton"
                    text: qsTr("Later")
                    font.pixelSize: TextStyles.title3
                    onClicked: window.view.later()
                }
                Button {
                    objectName: "updateNowButton"
                    text: qsTr("Update Now")
                    highlighted: true
                    font.pixelSize: TextStyles.title3
                    onClicked: window.view.updateNow()
                }
            }

            Row {
                visible: window.view.actionArea === "download" || window.view.actionArea === "extraction"
                anchors.centerIn: parent
                spacing: 12
                // A plain bar: the progress out of 1, or a moving segment while it is unknown.
                Rectangle {
                    id: bar
                    objectName: "progressBar"
                    readonly property bool indeterminate: window.view.progress < 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 240
                    height: 6
                    radius: 3
                    clip: true
                    color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.12)
                    Rectangle {
                        id: fill
                        height: parent.height
                        radius: parent.radius
                        color: sys.highlight
                        width: bar.indeterminate ? 60 : bar.width * Math.min(1, window.view.progress)
                        Behavior on width { enabled: !bar.indeterminate; NumberAnimation { duration: 150 } }
                        NumberAnimation on x {
                            running: bar.indeterminate && bar.visible
                            from: -60
                            to: 240
                            duration: 1200
                            loops: Animation.Infinite
                            onStopped: fill.x = 0
                        }
                    }
                }
                Button {
                    objectName: "cancelButton"
                    visible: window.view.actionArea === "download"
                    text: qsTr("Cancel")
                    onClicked: window.view.cancel()
                }
            }

            BusyIndicator {
                visible: window.view.actionArea === "spinner"
                running: visible
                anchors.centerIn: parent
                width: 24
                height: 24
            }

            Button {
                objectName: "closeActionButton"
                visible: window.view.actionArea === "close"
                anchors.centerIn: parent
                text: qsTr("Close")
                highlighted: true
                font.pixelSize: TextStyles.title3
                onClicked: window.view.close()
            }
        }
    }

    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: window.view.pressDefault()
    }

    Connections {
        target: window.view
        function onCloseRequested() { window.close() }
    }

    SystemPalette { id: sys }
}
