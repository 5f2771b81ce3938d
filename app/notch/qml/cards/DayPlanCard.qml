// The morning's pick of up to three tasks: the candidates as rows that tick and untick (each
// click goes to the model, which sends the plan back), unpicked rows faint and deaf once three
// are picked, then "Not Today" and "Start My Day" (from one pick on).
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
    readonly property int pickedCount: items.filter(item => item.isPicked).length

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 10

        Column {
            topPadding: 8
            width: parent.width
            spacing: 2

            Text {
                width: parent.width
                text: qsTr("YOUR DAY")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.caption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }
            Text {
                width: parent.width
                text: qsTr("What will you work on today?")
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
                elide: Text.ElideRight
            }
            Text {
                objectName: "dayPlanExplanation"
                width: parent.width
                text: qsTr("Pick up to 3. Reminders come only for these, and only when you drift to videos or feeds.")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.subheadline
                wrapMode: Text.Wrap
            }
        }

        Column {
            width: parent.width
            spacing: 2

            Repeater {
                model: card.items

                T.AbstractButton {
                    id: row
                    required property var modelData
                    objectName: "action:toggleDayTask"
                    width: parent.width
                    enabled: ResumeCardTexts.dayRowEnabled(!!(modelData && modelData.isPicked), card.pickedCount)
                    opacity: enabled ? 1 : 0.45
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 5
                    bottomPadding: 5
                    implicitHeight: topPadding + content.implicitHeight + bottomPadding
                    focusPolicy: Qt.NoFocus
                    Accessible.name: modelData && modelData.title || ""
                    Accessible.checkable: true
                    Accessible.checked: !!(modelData && modelData.isPicked)
                    onClicked: card.view.send("toggleDayTask", modelData.id || "")

                    background: Rectangle {
                        radius: 8
                        color: row.hovered && row.enabled ? Qt.rgba(1, 1, 1, 0.06) : "transparent"
                    }
                    contentItem: Row {
                        id: content
                        spacing: 10

                        SymbolImage {
                            objectName: "dayRowSymbol"
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData && row.modelData.isPicked ? "checkmark.circle.fill" : "circle"
                            replaceEffect: true
                            replaceMemory: card.shownSymbols
                            replaceKey: row.modelData && row.modelData.id || ""
                            color: row.modelData && row.modelData.isPicked ? Theme.accent : Qt.rgba(1, 1, 1, 0.55)
                            pointSize: 16
                        }
                        Item {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 24
                            height: 24
                            AppIconView {
                                objectName: "dayPlanAppIcon"
                                anchors.centerIn: parent
                                visible: !!(row.modelData && row.modelData.bundleID !== null && row.modelData.bundleID !== undefined)
                                bundleID: row.modelData && row.modelData.bundleID || ""
                                size: 24
                            }
                            SettingsTile {
                                objectName: "dayPlanFolderTile"
                                anchors.centerIn: parent
                                visible: !!row.modelData && (row.modelData.bundleID === null || row.modelData.bundleID === undefined)
                                symbol: "folder.fill"
                                color: "#5e5ce6"
                                size: 22
                            }
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            width: row.availableWidth - 16 - 24 - 2 * content.spacing

                            Text {
                                width: parent.width
                                text: row.modelData && row.modelData.title || ""
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 14
                                font.weight: Font.Medium
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                text: row.modelData && row.modelData.subtitle || ""
                                textFormat: Text.PlainText
                                color: Qt.rgba(1, 1, 1, 0.55)
                                font.pixelSize: Theme.caption
                                maximumLineCount: 1
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            NotchButton {
                objectName: "action:acknowledge"
                kind: "secondary"
                text: qsTr("Not Today")
                onClicked: card.view.send("acknowledge")
            }
            SymbolButton {
                objectName: "action:confirmDay"
                kind: "primary"
                symbol: "sun.max.fill"
                text: qsTr("Start My Day")
                enabled: card.pickedCount >= 1
                onClicked: card.view.send("confirmDay")
            }
        }
    }
}
