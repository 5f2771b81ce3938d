// The week review: the week's focus on declared tasks, its best day, the sessions and the
// returns to the task, the time per project, and one button to close it.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var payload

    readonly property var texts: RecapTexts.week(root.payload)

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 12

        Column {
            leftPadding: 8
            width: parent.width
            spacing: 2
            Text {
                text: qsTr("YOUR WEEK")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.caption
                font.weight: Font.DemiBold
                font.letterSpacing: 0.6
            }
            Text {
                objectName: "weekTotal"
                text: root.texts.total
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 17
                font.weight: Font.DemiBold
            }
            Text {
                objectName: "weekBestDay"
                visible: root.texts.bestDay !== null
                text: root.texts.bestDay || ""
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.subheadline
            }
        }

        Row {
            spacing: 8
            WeekFigure {
                objectName: "sessionsFigure"
                symbol: "scope"
                value: root.texts.sessions.value
                label: root.texts.sessions.label
            }
            WeekFigure {
                objectName: "returnsFigure"
                symbol: "arrow.uturn.backward"
                value: root.texts.returns.value
                label: root.texts.returns.label
            }
        }

        Column {
            objectName: "weekProjects"
            visible: root.texts.projects.length > 0
            width: parent.width
            spacing: 4
            Repeater {
                model: root.texts.projects
                Item {
                    required property var modelData
                    width: parent.width
                    height: Math.max(tile.height, name.implicitHeight, duration.implicitHeight)

                    SettingsTile {
                        id: tile
                        x: 8
                        anchors.verticalCenter: parent.verticalCenter
                        symbol: "folder.fill"
                        color: "#5e5ce6"
                        size: 22
                    }
                    Text {
                        id: name
                        objectName: "projectName"
                        anchors.left: tile.right
                        anchors.leftMargin: 10
                        anchors.right: duration.left
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        font.weight: Font.Medium
                        maximumLineCount: 1
                        elide: Text.ElideRight
                    }
                    // Always whole at the trailing edge; the name gives way.
                    DigitsText {
                        id: duration
                        objectName: "projectDuration"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.duration
                        color: Qt.rgba(1, 1, 1, 0.55)
                        font.pixelSize: Theme.callout
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            NotchButton {
                objectName: "action:acknowledge"
                kind: "primary"
                text: qsTr("Have a Good Weekend")
                onClicked: root.view.send("acknowledge")
            }
        }
    }
}
