// The note the user left for a task, offered on the way back to it: the task's headline with
// the reason as eyebrow and the note as title, then "Dismiss" and at most one way back in
// (a workspace restore where one is offered, else, after a call or a meeting, "Go Back").
import QtQuick
import Quenlot.Notch

Item {
    id: card

    required property NotchViewModel view
    required property var payload

    readonly property var context: payload.context || ({})
    readonly property bool canRestore: payload.canRestore === true
    readonly property bool offersGoBack: !canRestore && payload.reason !== "returned"

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 14

        NotchHeadline {
            width: parent.width
            bundleID: card.context.bundleID || ""
            iconSize: 50
            eyebrow: ResumeCardTexts.offerEyebrow(card.payload.reason || "")
            title: ResumeCardTexts.offerTitle(card.payload.note, card.context.title || "")
            subtitle: ResumeCardTexts.offerSubtitle(card.payload.note, card.context.title || "",
                                                    card.context.appName || "",
                                                    Kit.timeAgoText(card.payload.writtenAt || 0))
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            NotchButton {
                objectName: "action:acknowledge"
                kind: "secondary"
                text: qsTr("Dismiss")
                onClicked: card.view.send("acknowledge")
            }
            SymbolButton {
                objectName: "action:restoreWorkspace"
                visible: card.canRestore
                kind: "primary"
                symbol: "macwindow.on.rectangle"
                text: qsTr("Restore Workspace")
                onClicked: card.view.send("restoreWorkspace")
            }
            SymbolButton {
                objectName: "action:goBack"
                visible: card.offersGoBack
                kind: "primary"
                symbol: "arrow.uturn.backward"
                text: qsTr("Go Back")
                onClicked: card.view.send("goBack")
            }
        }
    }
}
