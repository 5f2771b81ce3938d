// The way back to the task after a drift: the task left, with its app and how long ago, and
// during a focus session the minutes left; "Go Back", "Not Now", and where offered "Part of My
// Task" at the leading edge. The minutes and the time ago are those of the last drawing.
import QtQuick
import QtQuick.Controls as Controls
import Quenlot.Notch

Item {
    id: card

    required property NotchViewModel view
    required property var payload

    readonly property var anchor: payload.anchor || ({})

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 14

        NotchHeadline {
            width: parent.width
            bundleID: card.anchor.bundleID || ""
            iconSize: 50
            eyebrow: ResumeCardTexts.breadcrumbEyebrow(card.payload.focusEnd, card.view.now())
            title: card.anchor.title || ""
            subtitle: ResumeCardTexts.joinedByDot(card.anchor.appName || "", Kit.timeAgoText(card.payload.leftAt || 0))
        }

        Item {
            width: parent.width
            height: trailing.height

            NotchButton {
                id: link
                objectName: "action:partOfTask"
                anchors.left: parent.left
                visible: card.payload.canLink === true
                kind: "tertiary"
                text: qsTr("Part of My Task")
                readonly property string tip: qsTr("%1 won’t count this app or site as time away from this task.")
                                                  .arg(Qt.application.displayName || "Quenlot")
                hoverEnabled: true
                Controls.ToolTip.visible: hovered
                Controls.ToolTip.delay: 500
                Controls.ToolTip.text: tip
                onClicked: card.view.send("partOfTask")
            }

            Row {
                id: trailing
                anchors.right: parent.right
                spacing: 8

                NotchButton {
                    objectName: "action:snooze"
                    kind: "secondary"
                    text: qsTr("Not Now")
                    onClicked: card.view.send("snooze")
                }
                SymbolButton {
                    objectName: "action:goBack"
                    kind: "primary"
                    symbol: "arrow.uturn.backward"
                    text: qsTr("Go Back")
                    onClicked: card.view.send("goBack")
                }
            }
        }
    }
}
