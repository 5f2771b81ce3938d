// The Today page: the day's four totals and the timeline of its journal, newest first.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

PageScaffold {
    id: page

    required property QtObject today

    title: qsTr("Today")
    symbol: "sun.max.fill"
    color: SystemColors.orange
    accessory: Text {
        textFormat: Text.PlainText
        text: page.today.dateText
        font.pixelSize: TextStyles.body
        color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentHeight: column.height + 24
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        Column {
            id: column
            x: 28
            y: 12
            width: Math.min(760, scroller.width - 56)
            spacing: 24

            Row {
                id: stats
                width: parent.width
                spacing: 12
                readonly property real cardWidth: (width - 3 * spacing) / 4
                readonly property real cardHeight: Math.max(c1.implicitHeight, c2.implicitHeight, c3.implicitHeight, c4.implicitHeight)

                StatCard {
                    id: c1
                    objectName: "timeOnTasks"
                    width: stats.cardWidth
                    height: stats.cardHeight
                    symbol: "checklist"
                    tint: SystemColors.indigo
                    value: page.today.timeOnTasksText
                    label: qsTr("Time on tasks")
                }
                StatCard {
                    id: c2
                    objectName: "focusSessions"
                    width: stats.cardWidth
                    height: stats.cardHeight
                    symbol: "scope"
                    tint: SystemColors.purple
                    value: page.today.focusText
                    label: qsTr("Focus sessions")
                }
                StatCard {
                    id: c3
                    objectName: "drifts"
                    width: stats.cardWidth
                    height: stats.cardHeight
                    symbol: "wind"
                    tint: SystemColors.orange
                    value: page.today.driftsText
                    label: qsTr("Drifts caught")
                }
                StatCard {
                    id: c4
                    objectName: "returns"
                    width: stats.cardWidth
                    height: stats.cardHeight
                    symbol: "arrow.uturn.backward"
                    tint: SystemColors.green
                    value: page.today.returnsText
                    label: qsTr("Back on track")
                }
            }

            Column {
                width: parent.width
                visible: page.today.count > 0
                Repeater {
                    model: page.today
                    TimelineRow {
                        width: parent.width
                    }
                }
            }

            Item {
                width: parent.width
                height: empty.height + 16
                visible: page.today.count === 0
                ContentUnavailable {
                    id: empty
                    y: 16
                    anchors.horizontalCenter: parent.horizontalCenter
                    title: qsTr("Nothing yet today")
                    symbol: "sun.horizon"
                    description: qsTr("Your tasks, focus sessions, drifts and returns will show up here as your day goes on.")
                }
            }
        }
    }

    SystemPalette { id: sys }
}
