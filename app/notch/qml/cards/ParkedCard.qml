// The thoughts parked meanwhile, back as a checklist: the first five as rows that tick and
// untick (each click goes to the model, which sends the list back), a line for the rest, and
// "Later".
import QtQuick
import QtQuick.Templates as T
import Quenlot.Notch

Item {
    id: card

    required property NotchViewModel view
    required property var payload

    readonly property var items: payload.items || []
    // What each row's symbol last showed, by item: the rows are rebuilt for every new payload, and
    // a tick that comes back from the model swaps its symbol in.
    readonly property var shownSymbols: ({})

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 10

        Text {
            topPadding: 8
            width: parent.width
            text: ResumeCardTexts.parkedEyebrow(card.payload.moment || "")
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.caption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
        }

        Column {
            width: parent.width
            spacing: 2

            Repeater {
                model: card.items.slice(0, 5)

                T.AbstractButton {
                    id: row
                    required property var modelData
                    objectName: "action:toggleThought"
                    width: parent.width
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 6
                    bottomPadding: 6
                    implicitHeight: topPadding + content.implicitHeight + bottomPadding
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData && modelData.text || ""
                    Accessible.checkable: true
                    Accessible.checked: !!(modelData && modelData.isDone)
                    onClicked: card.view.send("toggleThought", modelData.id || "")

                    background: Rectangle {
                        radius: 8
                        color: row.hovered ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    }
                    contentItem: Row {
                        id: content
                        spacing: 10

                        SymbolImage {
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData && row.modelData.isDone ? "checkmark.circle.fill" : "circle"
                            replaceEffect: true
                            replaceMemory: card.shownSymbols
                            replaceKey: row.modelData && row.modelData.id || ""
                            color: row.modelData && row.modelData.isDone ? Theme.accent : Qt.rgba(1, 1, 1, 0.55)
                            pointSize: 16
                        }
                        Text {
                            objectName: "thoughtText"
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.availableWidth - 16 - content.spacing
                            text: row.modelData && row.modelData.text || ""
                            textFormat: Text.PlainText
                            font.pixelSize: 14
                            font.strikeout: !!(row.modelData && row.modelData.isDone)
                            color: row.modelData && row.modelData.isDone ? Qt.rgba(1, 1, 1, 0.55) : "white"
                            maximumLineCount: 1
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }

        Item {
            width: parent.width
            height: later.height

            Text {
                objectName: "parkedOverflow"
                anchors.left: parent.left
                anchors.leftMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                visible: text.length > 0
                text: ResumeCardTexts.parkedOverflow(card.items.length)
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.caption
            }
            NotchButton {
                id: later
                objectName: "action:acknowledge"
                anchors.right: parent.right
                kind: "secondary"
                text: qsTr("Later")
                onClicked: card.view.send("acknowledge")
            }
        }
    }
}
