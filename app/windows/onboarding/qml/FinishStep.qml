// The shortcuts step: the two global shortcuts (recorded at once), launch at login (applied when
// the step is left forward) and calendar access.
import Quenlot.Windows
import Quenlot.Settings
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: step

    required property QtObject flow
    required property QtObject calendar
    // A recorder listens to the keyboard: Return belongs to it, not to the footer.
    readonly property bool recording: askRecorder.recording || parkRecorder.recording

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 28
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        spacing: 22

        StepHeader {
            Layout.alignment: Qt.AlignHCenter
            symbol: "checkmark"
            color: SystemColors.green
            title: qsTr("Make it yours")
            subtitle: qsTr("Two shortcuts, and %1 stays out of your way until it can help.").arg(step.flow.appDisplayName)
            subtitleWidth: 560
        }

        Rectangle {
            objectName: "form"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 480
            Layout.preferredHeight: form.implicitHeight + 24
            radius: 10
            color: Qt.rgba(sys.base.r, sys.base.g, sys.base.b, 0.55)
            border.color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.08)

            ColumnLayout {
                id: form
                anchors.fill: parent
                anchors.margins: 12
                spacing: 10

                RowLayout {
                    spacing: 12
                    SettingLabel {
                        Layout.fillWidth: true
                        title: qsTr("Your “Where was I?” shortcut")
                        caption: qsTr("Jot down where you are, anytime.")
                    }
                    ShortcutField {
                        id: askRecorder
                        name: "askResumeNote"
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
                RowLayout {
                    spacing: 12
                    SettingLabel {
                        Layout.fillWidth: true
                        title: qsTr("Your “Park a thought” shortcut")
                        caption: qsTr("Note an idea, stay on your task.")
                    }
                    ShortcutField {
                        id: parkRecorder
                        name: "parkThought"
                        Layout.alignment: Qt.AlignVCenter
                    }
                }
                RowLayout {
                    spacing: 12
                    SettingLabel {
                        Layout.fillWidth: true
                        title: qsTr("Launch at login")
                        caption: qsTr("Recommended, so it’s there when you need it.")
                    }
                    Switch {
                        objectName: "launchAtLogin"
                        checked: step.flow.launchAtLogin
                        focusPolicy: Qt.TabFocus
                        onToggled: step.flow.launchAtLogin = checked
                        Accessible.name: qsTr("Launch at login")
                    }
                }
                CalendarAccessRow {
                    calendar: step.calendar
                }
            }
        }
    }

    Component.onCompleted: calendar.refresh()

    SystemPalette { id: sys }
}
