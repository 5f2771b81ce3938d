// The one-line field of the question and park cards, bound to the notch model's draft. Every
// edit goes through the model's typedDraft, which keeps 140 characters and marks the draft as
// the user's; the field shows what the model kept. It has the keyboard only while the model says
// input is active, and asks for it with a click on the row otherwise. Return sends
// `submitAction` with the draft as it stands, Escape sends "dismissQuestion". A change of the
// model's selectAllToken (not the first showing) takes the focus away and back on the next turn,
// with the whole draft selected.
import QtQuick
import Quenlot.Notch

Rectangle {
    id: root

    required property NotchViewModel view
    property string submitAction: "submitNote"
    property string placeholder
    property string accessibleName: placeholder
    // The suggestion marker and the character counter are the question card's.
    property bool marksSuggestion: false
    property bool showsCounter: false
    property bool answersSelectAll: true

    readonly property QtObject model: view.model
    readonly property bool active: model ? model.isInputActive : false
    readonly property string draft: model ? model.draft : ""
    readonly property alias input: field

    width: parent ? parent.width : 300
    height: 38
    radius: 11
    color: Qt.rgba(1, 1, 1, 0.09)

    Behavior on color { ColorAnimation { duration: 150 } }

    Row {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        spacing: 8

        SymbolImage {
            id: marker
            objectName: "suggestionMarker"
            anchors.verticalCenter: parent.verticalCenter
            readonly property bool shown: root.marksSuggestion && root.model !== null && root.model.draftIsSuggestion
            name: "apple.intelligence"
            color: "#bf8cff"
            pointSize: 15
            visible: opacity > 0
            opacity: shown ? 1 : 0
            scale: shown ? 1 : 0.5
            width: shown ? pointSize : 0
            Behavior on opacity { NumberAnimation { duration: Kit.springDuration(0.25, 0.85); easing: Kit.spring(0.25, 0.85) } }
            Behavior on scale { NumberAnimation { duration: Kit.springDuration(0.25, 0.85); easing: Kit.spring(0.25, 0.85) } }
        }

        Item {
            height: parent.height
            width: row.width - (marker.visible ? marker.width + row.spacing : 0)
                   - (counter.visible ? counter.width + row.spacing : 0)

            TextInput {
                id: field
                objectName: "draftField"
                anchors.fill: parent
                verticalAlignment: TextInput.AlignVCenter
                color: "white"
                selectionColor: Qt.rgba(1, 1, 1, 0.3)
                selectedTextColor: "white"
                font.pixelSize: 14
                clip: true
                readOnly: !root.active
                Accessible.name: root.accessibleName
                Accessible.role: Accessible.EditableText

                // The model decides what the field holds: an edit past the cap is taken back.
                onTextEdited: {
                    if (!root.model) return;
                    root.model.typedDraft = text;
                    if (text !== root.model.draft) text = root.model.draft;
                }
                Keys.onReturnPressed: root.view.send(root.submitAction, root.draft)
                Keys.onEnterPressed: root.view.send(root.submitAction, root.draft)
                Keys.onEscapePressed: root.view.send("dismissQuestion")
            }

            Text {
                objectName: "draftPlaceholder"
                anchors.fill: parent
                verticalAlignment: Text.AlignVCenter
                // Only an empty draft: spaces are an answer too.
                visible: root.draft.length === 0
                text: root.placeholder
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.35)
                font: field.font
                elide: Text.ElideRight
                Accessible.ignored: true
            }
        }

        DigitsText {
            id: counter
            objectName: "draftCounter"
            anchors.verticalCenter: parent.verticalCenter
            width: implicitWidth
            height: implicitHeight
            visible: root.showsCounter
            // It keeps its place while hidden.
            opacity: ResumeCardTexts.showsDraftCounter(root.active, root.draft) ? 1 : 0
            text: ResumeCardTexts.draftCounter(root.draft)
            color: Qt.rgba(1, 1, 1, 0.3)
            font.pixelSize: Theme.caption2
        }
    }

    // While input is off, the whole row takes the click that asks for the keyboard.
    MouseArea {
        objectName: "activateLayer"
        anchors.fill: parent
        visible: !root.active
        onClicked: root.view.send("activateInput")
    }

    function syncText() {
        if (field.text !== root.draft) field.text = root.draft;
    }
    function followInput() {
        if (root.active) field.forceActiveFocus();
        else field.focus = false;
    }

    onDraftChanged: syncText()
    onActiveChanged: followInput()
    Component.onCompleted: {
        syncText();
        followInput();
    }

    Connections {
        target: root.answersSelectAll ? root.model : null
        function onSelectAllTokenChanged() {
            field.focus = false;
            Qt.callLater(() => {
                field.forceActiveFocus();
                field.selectAll();
            });
        }
    }
}
