// A passing thought parked without leaving the task: the tray tile with the task the user stays
// on, one line bound to the notch's draft, and the key hints (shown in both input states).
import QtQuick
import Quenlot.Notch

Item {
    id: card

    required property NotchViewModel view
    required property var payload

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 12

        Row {
            width: parent.width
            spacing: 12

            SettingsTile {
                anchors.verticalCenter: parent.verticalCenter
                symbol: "tray.and.arrow.down.fill"
                color: "#5e5ce6"
                size: 36
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 36 - parent.spacing
                spacing: 2

                Text {
                    width: parent.width
                    text: qsTr("PARK A THOUGHT")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }
                Text {
                    objectName: "parkSubtitle"
                    width: parent.width
                    text: ResumeCardTexts.parkSubtitle(card.payload.context)
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 15
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
            }
        }

        DraftField {
            view: card.view
            submitAction: "submitPark"
            placeholder: qsTr("Reply to Dovan, check the logs…")
            accessibleName: qsTr("Park a thought")
            answersSelectAll: false
        }

        Item {
            width: parent.width
            height: keys.implicitHeight

            Text {
                anchors.left: parent.left
                anchors.right: keys.left
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("It comes back at the end of your session, or tonight.")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.caption
                elide: Text.ElideRight
            }
            Row {
                id: keys
                anchors.right: parent.right
                spacing: 6

                Keycap { anchors.verticalCenter: parent.verticalCenter; label: "\u23CE" }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Park")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                }
                Item { width: 6; height: 1 }
                Keycap { anchors.verticalCenter: parent.verticalCenter; label: "esc" }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTr("Cancel")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                }
            }
        }
    }
}
