// The one-line field of the question and park cards, bound to the notch model's draft: it has
// the keyboard while the model says input is active, asks for it with a click otherwise, sends
// `submitAction` with the draft on Return and "dismissQuestion" on Escape.
import QtQuick
import Quenlot.Notch

Rectangle {
    id: root

    required property NotchViewModel view
    property string submitAction: "submitNote"
    property string placeholder
    readonly property bool active: view.model ? view.model.isInputActive : false
    readonly property alias input: field

    width: parent ? parent.width : 300
    height: 32
    radius: 8
    color: Qt.rgba(1, 1, 1, 0.08)
    border.width: 1
    border.color: active ? Qt.rgba(1, 1, 1, 0.3) : Qt.rgba(1, 1, 1, 0.12)

    TextInput {
        id: field
        objectName: "draftField"
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        verticalAlignment: TextInput.AlignVCenter
        color: "white"
        selectionColor: Qt.rgba(1, 1, 1, 0.3)
        font.pixelSize: Theme.body
        clip: true
        readOnly: !root.active
        focus: root.active
        text: root.view.model ? root.view.model.draft : ""
        onTextEdited: if (root.view.model) root.view.model.draft = text
        Keys.onReturnPressed: root.view.send(root.submitAction, root.view.model.draft)
        Keys.onEnterPressed: root.view.send(root.submitAction, root.view.model.draft)
        Keys.onEscapePressed: root.view.send("dismissQuestion")

        Text {
            anchors.fill: parent
            verticalAlignment: Text.AlignVCenter
            visible: field.text.length === 0
            text: root.placeholder
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.35)
            font: field.font
        }
    }

    onActiveChanged: if (active) field.forceActiveFocus()

    Connections {
        target: root.view.model
        function onSelectAllTokenChanged() { field.selectAll() }
    }

    MouseArea {
        anchors.fill: parent
        enabled: !root.active
        onClicked: root.view.send("activateInput")
    }
}
