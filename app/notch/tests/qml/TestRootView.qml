// A stand-in root view for the controller's desktop tests: the island while nothing is shown,
// a card with a title (and a text field for the cards that take typing) while one is. The test
// sets `title`, `hasField` and `open`; the field edits the model's draft and takes the keyboard
// while the model says typing is on; Return leaves the text in `submittedText`.
import QtQuick
import QtQuick.Controls

Item {
    id: root

    required property QtObject notch
    property string title
    property bool hasField: false
    property bool open: false
    readonly property bool fieldHasFocus: field.activeFocus
    property string submittedText

    anchors.fill: parent

    Rectangle {
        id: surface

        width: root.open ? 420 : root.notch.notchSize.width
        height: root.open ? 140 : root.notch.notchSize.height
        x: (root.width - width) / 2
        y: root.open ? 0 : root.notch.islandTop
        radius: root.open ? 24 : height / 2
        color: "black"

        Text {
            visible: root.open
            x: 24
            y: 20
            width: parent.width - 48
            text: root.title
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 18
        }

        TextField {
            id: field

            visible: root.open && root.hasField
            x: 24
            y: 64
            width: parent.width - 48
            text: root.notch.draft
            placeholderText: "Where were you?"
            onTextEdited: root.notch.draft = text
            onAccepted: root.submittedText = text
            focus: true
        }
    }

    Connections {
        target: root.notch
        function onIsInputActiveChanged() {
            if (root.notch.isInputActive) field.forceActiveFocus();
        }
    }

    Binding {
        target: root.notch
        property: "surfaceFrame"
        value: Qt.rect(surface.x, surface.y, surface.width, surface.height)
    }
}
