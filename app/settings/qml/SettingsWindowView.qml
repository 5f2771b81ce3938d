// The settings window: the sidebar of panes and the selected pane under its header.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ChromeWindow {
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

    // What the settings file lacks of this session's settings: the options' notice, else the
    // Do Not Disturb switch's.
    readonly property string notSavedText: root.settings.notSavedText.length > 0 ? root.settings.notSavedText
        : root.window.focusFilter ? root.window.focusFilter.notSavedText : ""

    readonly property var pane: {
        const panes = window.panes;
        for (let i = 0; i < panes.length; ++i) {
            if (panes[i].raw === window.selectedPane) return panes[i];
        }
        return panes[0];
    }

    // The sidebar, 220 wide (210 to 240): General, then "Features", then the application's own
    // section. It cannot be hidden.
    Rectangle {
        id: sidebarColumn
        width: 220
        height: parent.height
        color: Qt.rgba(0.5, 0.5, 0.5, 0.08)

        Column {
            id: sidebar
            x: 10
            y: root.dragStripHeight + 8
            width: parent.width - 20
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
                        font.pixelSize: TextStyles.subheadline
                        font.bold: true
                        color: palette.placeholderText
                    }
                    SidebarItem {
                        objectName: "pane-" + modelData.raw
                        width: parent.width
                        title: modelData.title
                        symbol: modelData.symbol
                        color: SystemColors[modelData.color]
                        value: modelData.raw
                        selection: root.window.selectedPane
                        onPicked: value => root.window.selectedPane = value
                    }
                }
            }
        }
    }

    PageScaffold {
        id: detailPage
        x: sidebarColumn.width
        width: parent.width - sidebarColumn.width
        height: parent.height
        title: root.pane.title
        symbol: root.pane.symbol
        color: SystemColors[root.pane.color]

        ScrollView {
            id: scroller
            objectName: "scroller"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            anchors.bottom: notSaved.visible ? notSaved.top : parent.bottom
            anchors.bottomMargin: notSaved.visible ? 6 : 0
            contentWidth: availableWidth
            // The form with 8 points above it and 28 below; given, since the view does not
            // measure its content by itself.
            contentHeight: detail.y + detail.height + 28
            clip: true

            Loader {
                id: detail
                objectName: "detail"
                width: scroller.availableWidth - 56
                x: 28
                y: 8
                sourceComponent: ({
                    general: generalPane, reminders: remindersPane, resume: resumePane,
                    day: dayPane, privacy: privacyPane, about: aboutPane,
                })[root.pane.raw]
            }
        }

        // A change this session goes by but the settings file does not have: told under every
        // pane, whichever control made it, until a later write saves it.
        Rectangle {
            id: notSaved
            objectName: "notSaved"
            visible: root.notSavedText.length > 0
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.leftMargin: 28
            anchors.rightMargin: 28
            anchors.bottomMargin: 14
            height: notSavedLine.implicitHeight + 16
            radius: 8
            color: Qt.rgba(1, 0.23, 0.19, 0.12)
            border.width: 1
            border.color: "#ff3b30"
            Accessible.role: Accessible.AlertMessage
            Accessible.name: notSavedLine.text

            Text {
                id: notSavedLine
                anchors.fill: parent
                anchors.margins: 8
                anchors.leftMargin: 12
                anchors.rightMargin: 12
                verticalAlignment: Text.AlignVCenter
                text: root.notSavedText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 12
                color: "#ff3b30"
            }
        }
    }

    Component { id: generalPane; GeneralPane { settings: root.settings; general: root.general; window: root.window } }
    Component { id: remindersPane; RemindersPane { settings: root.settings; reminders: root.reminders; window: root.window } }
    Component { id: resumePane; ResumePane { settings: root.settings; notes: root.notes } }
    Component { id: dayPane; DayPane { settings: root.settings; day: root.day; calendar: root.calendar; window: root.window } }
    Component { id: privacyPane; PrivacyPane { privacy: root.privacy; calendar: root.calendar; goesOnline: root.about.updaterRunning } }
    Component { id: aboutPane; AboutPane { settings: root.settings; about: root.about } }
}
