// The question where the user was in the task: the task's headline with the reason as its
// eyebrow, one line bound to the notch's draft, and a footer saying what the keys do (or that
// a click answers). The card sends; the application model stores and closes.
import QtQuick
import Quenlot.Notch

Item {
    id: card

    required property NotchViewModel view
    required property var payload

    readonly property var context: payload.context || ({})
    readonly property var reason: payload.reason || ({})
    readonly property bool active: view.model ? view.model.isInputActive : false
    readonly property bool suggestion: view.model ? view.model.draftIsSuggestion : false

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 12

        NotchHeadline {
            objectName: "questionHeadline"
            width: parent.width
            bundleID: card.context.bundleID || ""
            iconSize: 36
            eyebrow: ResumeCardTexts.questionEyebrow(card.reason)
            title: card.context.title || ""
            subtitle: ResumeCardTexts.questionSubtitle(card.reason)
        }

        DraftField {
            id: field
            view: card.view
            submitAction: "submitNote"
            placeholder: qsTr("One line for future you…")
            marksSuggestion: true
            showsCounter: true
        }

        // What the keys do; the hints take no clicks.
        Item {
            objectName: "questionFooter"
            width: parent.width
            height: footer.implicitHeight

            Text {
                objectName: "suggestedHint"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                visible: card.suggestion
                text: qsTr("Suggested on this computer")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.caption
            }

            Row {
                id: footer
                anchors.right: parent.right
                spacing: 6

                // Taking or giving back the keyboard brings the other hints in with a short spring.
                NumberAnimation {
                    id: hintsIn
                    target: footer
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Kit.springDuration(0.2, 0.85)
                    easing: Kit.spring(0.2, 0.85)
                }
                Connections {
                    target: card
                    function onActiveChanged() { hintsIn.restart(); }
                }

                Text {
                    objectName: "clickToAnswer"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !card.active
                    text: qsTr("Click to answer")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                }
                Keycap { visible: card.active; anchors.verticalCenter: parent.verticalCenter; label: "\u23CE" }
                Text {
                    visible: card.active
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Save")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                }
                Item { visible: card.active; width: 6; height: 1 }
                Keycap { visible: card.active; anchors.verticalCenter: parent.verticalCenter; label: "esc" }
                Text {
                    visible: card.active
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Skip")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                }
            }
        }
    }
}
