// The switcher's last line: the focus control (start a session, or the running session's ring
// and minutes left, redrawn every second, which stops it), then at the trailing edge the hints
// of the park and note shortcuts that are recorded. The hints take no clicks.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var payload

    // Read each time the footer is built: a shortcut recorded meanwhile shows next time.
    readonly property var texts: SwitcherTexts.footer(root.payload)
    readonly property color secondary: Qt.rgba(1, 1, 1, 0.55)

    implicitHeight: Math.max(focusButton.visible ? focusButton.implicitHeight : 0, hints.implicitHeight)

    T.Button {
        id: focusButton
        readonly property bool running: root.texts.focusForm === "running" && !!root.payload.focus
        // One entry a second while a session runs.
        property int tick: 0
        readonly property var control: {
            tick;
            return running ? SwitcherTexts.focusControl(root.payload.focus, root.view.now()) : null;
        }

        objectName: running ? "action:stopFocus" : "action:startFocus"
        visible: root.texts.focusForm !== "none"
        anchors.left: parent.left
        anchors.verticalCenter: parent.verticalCenter
        focusPolicy: Qt.NoFocus
        leftPadding: 6
        rightPadding: 10
        topPadding: 6
        bottomPadding: 6
        implicitWidth: leftPadding + contentItem.implicitWidth + rightPadding
        implicitHeight: topPadding + contentItem.implicitHeight + bottomPadding
        Accessible.name: control ? control.text : root.texts.startLabel
        ToolTip.visible: running && hovered
        ToolTip.delay: 600
        ToolTip.text: qsTr("Stop the focus session")
        onClicked: root.view.send(running ? "stopFocus" : "startFocus")

        Timer {
            interval: 1000
            repeat: true
            running: focusButton.running && focusButton.visible
            onTriggered: focusButton.tick += 1
        }

        background: Rectangle {
            radius: height / 2
            color: Qt.rgba(1, 1, 1, focusButton.down ? 0.20 : 0.12)
        }
        contentItem: Row {
            spacing: 6
            // Running: the ring, the minutes left, the stop symbol.
            ProgressRing {
                objectName: "focusRing"
                visible: focusButton.running
                anchors.verticalCenter: parent.verticalCenter
                width: 11
                height: 11
                progress: focusButton.control ? focusButton.control.progress : 0
                tint: Theme.accent
                lineWidth: 2.5
            }
            // Not running: the scope symbol before the label.
            SymbolImage {
                visible: !focusButton.running
                anchors.verticalCenter: parent.verticalCenter
                name: "scope"
                color: "white"
                pointSize: Theme.caption + 1
            }
            DigitsText {
                objectName: "focusLabel"
                anchors.verticalCenter: parent.verticalCenter
                text: focusButton.control ? focusButton.control.text : root.texts.startLabel
                color: "white"
                font.pixelSize: Theme.caption
                font.weight: Font.DemiBold
            }
            SymbolImage {
                visible: focusButton.running
                anchors.verticalCenter: parent.verticalCenter
                name: "stop.fill"
                color: "white"
                pointSize: 8
            }
        }
    }

    Row {
        id: hints
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6

        Keycap {
            objectName: "parkKeys"
            visible: root.texts.parkKeys.length > 0
            anchors.verticalCenter: parent.verticalCenter
            label: root.texts.parkKeys
        }
        Text {
            objectName: "parkHint"
            visible: root.texts.parkKeys.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.texts.parkText
            textFormat: Text.PlainText
            color: root.secondary
            font.pixelSize: Theme.caption
        }
        // 6 points more before the note's key cap.
        Item {
            visible: root.texts.noteKeys.length > 0 && root.texts.parkKeys.length > 0
            width: 0
            height: 1
        }
        Keycap {
            objectName: "noteKeys"
            visible: root.texts.noteKeys.length > 0
            anchors.verticalCenter: parent.verticalCenter
            label: root.texts.noteKeys
        }
        Text {
            objectName: "noteHint"
            visible: root.texts.noteKeys.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("Note")
            textFormat: Text.PlainText
            color: root.secondary
            font.pixelSize: Theme.caption
        }
    }
}
