// The task switcher: the next meeting, the current task under its heading, up to three
// projects and a few recent tasks, each a row that goes back to it, the empty state when there
// is nothing to list, and the footer. Every click is one action; the card changes nothing.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var payload

    readonly property var layout: SwitcherTexts.layout(root.payload, root.view.now())

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 8

        NextMeetingLine {
            visible: !!root.payload.nextMeeting
            view: root.view
            title: root.payload.nextMeeting ? root.payload.nextMeeting.title : ""
            start: root.payload.nextMeeting ? root.payload.nextMeeting.start : 0
        }

        // The current task: heading, then its row directly below.
        Column {
            visible: root.layout.current !== null
            width: parent.width
            SwitcherLabel {
                text: root.layout.heading ? root.layout.heading.text : ""
                symbol: root.layout.heading ? root.layout.heading.symbol : ""
            }
            Repeater {
                model: root.layout.current ? [root.layout.current] : []
                SwitcherRow {
                    required property var modelData
                    objectName: "currentRow"
                    width: parent.width
                    view: root.view
                    row: modelData
                }
            }
        }

        Section {
            heading: qsTr("PROJECTS")
            rows: root.layout.projects
        }
        Section {
            heading: qsTr("RECENT")
            rows: root.layout.recent
        }

        Row {
            objectName: "switcherEmpty"
            visible: root.layout.isEmpty
            topPadding: 6
            bottomPadding: 6
            spacing: 12
            SymbolImage {
                anchors.verticalCenter: parent.verticalCenter
                name: "clock.arrow.circlepath"
                color: Qt.rgba(1, 1, 1, 0.55)
                pointSize: 20
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTr("Your tasks will show up here as you work.")
                textFormat: Text.PlainText
                color: Qt.rgba(1, 1, 1, 0.55)
                font.pixelSize: Theme.subheadline
            }
        }

        // The footer, 4 points more below the rows.
        Item {
            width: parent.width
            height: footer.implicitHeight + 4
            SwitcherFooter {
                id: footer
                objectName: "switcherFooter"
                y: 4
                width: parent.width
                height: implicitHeight
                view: root.view
                payload: root.payload
            }
        }
    }

    // A heading with 4 points more above it, then its rows 2 points apart.
    component Section: Column {
        id: section
        property string heading
        property var rows: []
        visible: rows.length > 0
        width: parent.width
        topPadding: 4
        SwitcherLabel { text: section.heading }
        Column {
            width: parent.width
            spacing: 2
            Repeater {
                model: section.rows
                SwitcherRow {
                    required property var modelData
                    width: parent.width
                    view: root.view
                    row: modelData
                }
            }
        }
    }
}
