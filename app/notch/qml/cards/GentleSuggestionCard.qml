// The offer of gentler reminders after the day's third "Not Now": a green leaf, what the
// change means, and "Keep As Is" or "Switch to Gentle".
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
        spacing: 14

        Row {
            width: parent.width
            spacing: 14

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 44
                height: 44
                radius: 11
                color: Qt.rgba(0.19, 0.82, 0.35, 0.18)
                SymbolImage {
                    anchors.centerIn: parent
                    name: "leaf.fill"
                    color: "#30d158"
                    pointSize: 22
                }
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 44 - parent.spacing
                spacing: 2

                Text {
                    width: parent.width
                    text: qsTr("FEWER REMINDERS?")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.caption
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.6
                }
                Text {
                    width: parent.width
                    text: qsTr("Switch to gentle reminders")
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.DemiBold
                    elide: Text.ElideRight
                }
                Text {
                    objectName: "gentleExplanation"
                    width: parent.width
                    text: qsTr("They come later and less often. You can change it in Settings.")
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.subheadline
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            NotchButton {
                objectName: "action:acknowledge"
                kind: "secondary"
                text: qsTr("Keep As Is")
                onClicked: card.view.send("acknowledge")
            }
            SymbolButton {
                objectName: "action:acceptGentle"
                kind: "primary"
                symbol: "leaf"
                text: qsTr("Switch to Gentle")
                onClicked: card.view.send("acceptGentle")
            }
        }
    }
}
