// The calendar row: granted, "Allow Access…" (then the calendars to read), or, once refused,
// the calendar folder in the file manager. A chooser opens only when the model asks for it: it
// first checks that the chooser can be shown. Under the row, what the last choice did.
import QtQuick
import QtQuick.Controls
import QtQuick.Dialogs
import QtQuick.Layouts

ColumnLayout {
    id: row

    required property QtObject calendar

    Layout.fillWidth: true
    spacing: 6

    LabeledRow {
        title: qsTr("Calendar")
        caption: qsTr("Optional. To know when your meetings start. Your calendar never leaves your computer.")
        GrantedBadge { visible: row.calendar.content === "granted" }
        Button {
            visible: row.calendar.content === "granted"
            text: qsTr("Add Calendars…")
            onClicked: row.calendar.askForCalendars()
        }
        Button {
            visible: row.calendar.content === "granted"
            text: qsTr("Add Folder…")
            onClicked: row.calendar.askForFolder()
        }
        Button {
            visible: row.calendar.content === "allowAccess"
            text: qsTr("Allow Access…")
            onClicked: row.calendar.allowAccess()
        }
        Button {
            visible: row.calendar.content === "showFolder"
            text: qsTr("Show Folder…")
            onClicked: row.calendar.showFolder()
        }
    }
    // What the last choice did, then in red what it could not do.
    Text {
        visible: row.calendar.report.length > 0
        Layout.fillWidth: true
        text: row.calendar.report
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: palette.windowText
    }
    Text {
        visible: row.calendar.message.length > 0
        Layout.fillWidth: true
        text: row.calendar.message
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 12
        color: "#ff3b30"
    }

    Connections {
        target: row.calendar
        function onChooseCalendars() { chooser.open() }
        function onChooseFolder() { folderChooser.open() }
    }
    FileDialog {
        id: chooser
        title: qsTr("Choose your calendars")
        fileMode: FileDialog.OpenFiles
        nameFilters: [qsTr("Calendars (*.ics *.ICS)")]
        onAccepted: row.calendar.addCalendars(selectedFiles)
    }
    FolderDialog {
        id: folderChooser
        title: qsTr("Choose a folder of calendars")
        onAccepted: row.calendar.addCalendars([selectedFolder])
    }
}
