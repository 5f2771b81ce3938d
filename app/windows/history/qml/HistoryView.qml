// The history window: the sidebar of its three sections and the selected section's page.
import Quenlot.History
import Quenlot.Windows
import QtQuick

ChromeWindow {
    id: window

    required property QtObject history

    title: qsTr("History")
    width: 920
    height: 660
    minimumWidth: 920
    maximumWidth: 920
    minimumHeight: 660
    maximumHeight: 660

    Rectangle {
        id: sidebar
        width: 220
        height: parent.height
        color: Qt.darker(sys.window, 1.03)

        Column {
            x: 10
            y: window.dragStripHeight + 8
            width: parent.width - 20
            spacing: 2

            Repeater {
                model: [
                    { value: "today", title: qsTr("Today"), symbol: "sun.max.fill", color: SystemColors.orange },
                    { value: "notes", title: qsTr("Notes"), symbol: "note.text", color: SystemColors.blue },
                    { value: "parked", title: qsTr("Parked"), symbol: "tray.full.fill", color: SystemColors.indigo }
                ]
                SidebarItem {
                    required property var modelData
                    objectName: "section-" + modelData.value
                    width: parent.width
                    title: modelData.title
                    symbol: modelData.symbol
                    color: modelData.color
                    value: modelData.value
                    selection: window.history.section
                    onPicked: value => window.history.section = value
                }
            }
        }
    }

    Rectangle {
        x: sidebar.width
        width: 1
        height: parent.height
        color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.08)
    }

    Loader {
        id: detail
        objectName: "detail"
        x: sidebar.width + 1
        width: parent.width - x
        height: parent.height
        sourceComponent: window.history.section === "notes" ? notesPage
                       : window.history.section === "parked" ? parkedPage : todayPage
    }

    Component {
        id: todayPage
        TodayView { today: window.history.today }
    }
    Component {
        id: notesPage
        NotesView { notes: window.history.notes }
    }
    Component {
        id: parkedPage
        ParkedView { parked: window.history.parked }
    }

    SystemPalette { id: sys }
}
