// A window made of every block of the kit, as the application's windows put them together.
import Quenlot.Windows
import QtQuick

ChromeWindow {
    id: window

    property var selection
    property alias searchText: search.text

    width: 720
    height: 440
    title: "Sample"

    Column {
        id: sidebar
        x: 10
        y: window.dragStripHeight + 8
        width: 210
        spacing: 2
        Repeater {
            model: [
                { value: "today", title: "Today", symbol: "sun.max.fill", color: SystemColors.orange },
                { value: "notes", title: "Notes", symbol: "note.text", color: SystemColors.blue },
                { value: "parked", title: "Parked", symbol: "tray.full.fill", color: SystemColors.indigo }
            ]
            SidebarItem {
                required property var modelData
                objectName: "item-" + modelData.value
                width: sidebar.width
                title: modelData.title
                symbol: modelData.symbol
                color: modelData.color
                value: modelData.value
                selection: window.selection
                onPicked: value => window.selection = value
            }
        }
    }

    PageScaffold {
        x: 230
        width: parent.width - 230
        height: parent.height
        title: "Notes"
        symbol: "note.text"
        color: SystemColors.blue
        accessory: SearchField {
            id: search
            objectName: "search"
            prompt: "Search notes"
        }

        Text {
            x: 28
            y: 12
            text: "Page content"
            font.pixelSize: TextStyles.body
        }
    }
}
