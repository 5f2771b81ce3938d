// The settings window: the sidebar of panes and the selected pane under its header.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

Window {
    id: root

    required property QtObject window      // the SettingsWindow: panes, selection, name
    required property QtObject settings
    required property QtObject general
    required property QtObject notes
    required property QtObject day
    required property QtObject calendar
    required property QtObject reminders
    required property QtObject privacy
    required property QtObject about

    title: qsTr("Settings")
    width: 800
    height: 620
    minimumWidth: 800
    maximumWidth: 800
    minimumHeight: 620
    maximumHeight: 620
    color: palette.window

    readonly property var pane: {
        const panes = window.panes;
        for (let i = 0; i < panes.length; ++i) {
            if (panes[i].raw === window.selectedPane) return panes[i];
        }
        return panes[0];
    }

    RowLayout {
        anchors.fill: parent
        spacing: 0

        // The sidebar: General, then "Features", then the application's own section.
        Rectangle {
            Layout.fillHeight: true
            Layout.preferredWidth: 220
            Layout.minimumWidth: 210
            Layout.maximumWidth: 240
            color: Qt.rgba(0.5, 0.5, 0.5, 0.10)

            Column {
                id: sidebar
                anchors.fill: parent
                anchors.margins: 10
                anchors.topMargin: 16
                spacing: 2
                Repeater {
                    model: root.window.panes
                    delegate: Column {
                        required property var modelData
                        width: sidebar.width
                        spacing: 2
                        // A section's heading above its first row.
                        Text {
                            visible: modelData.heading.length > 0
                            width: parent.width
                            topPadding: 14
                            bottomPadding: 4
                            leftPadding: 8
                            text: modelData.heading
                            textFormat: Text.PlainText
                            font.pixelSize: 11
                            font.bold: true
                            color: palette.placeholderText
                        }
                        SidebarRow {
                            width: parent.width
                            title: modelData.title
                            symbol: modelData.symbol
                            colorName: modelData.color
                            selected: root.window.selectedPane === modelData.raw
                            onClicked: root.window.selectedPane = modelData.raw
                        }
                    }
                }
            }
        }

        // The detail: the pane's header, its form scrolling beneath.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: 28
                Layout.rightMargin: 28
                Layout.topMargin: 12
                Layout.bottomMargin: 10
                Layout.preferredHeight: 30
                spacing: 10
                Tile { symbol: root.pane.symbol; colorName: root.pane.color; size: 26 }
                Text {
                    Layout.fillWidth: true
                    text: root.pane.title
                    font.pixelSize: 22
                    font.bold: true
                    color: palette.windowText
                }
            }

            ScrollView {
                id: scroller
                Layout.fillWidth: true
                Layout.fillHeight: true
                contentWidth: availableWidth
                clip: true

                Loader {
                    id: detail
                    width: scroller.availableWidth - 56
                    x: 28
                    y: 8
                    sourceComponent: ({
                        general: generalPane, reminders: remindersPane, resume: resumePane,
                        day: dayPane, privacy: privacyPane, about: aboutPane,
                    })[root.pane.raw]
                }
                // The bottom margin of the form.
                Item { y: detail.y + detail.height; height: 28; width: 1 }
            }
        }
    }

    Component { id: generalPane; GeneralPane { settings: root.settings; general: root.general; window: root.window } }
    Component { id: remindersPane; RemindersPane { settings: root.settings; reminders: root.reminders; window: root.window } }
    Component { id: resumePane; ResumePane { settings: root.settings; notes: root.notes } }
    Component { id: dayPane; DayPane { settings: root.settings; day: root.day; calendar: root.calendar; window: root.window } }
    Component { id: privacyPane; PrivacyPane { privacy: root.privacy; calendar: root.calendar } }
    Component { id: aboutPane; AboutPane { settings: root.settings; about: root.about } }
}
