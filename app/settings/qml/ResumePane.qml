// Notes: the step-away question, when deep work starts, suggested notes and restoring windows.
import QtQuick
import QtQuick.Layouts
import Quenlot.Windows

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject notes

    spacing: 18
    Component.onCompleted: notes.refresh()

    FormSection {
        SettingToggle {
            title: qsTr("Ask where I was when I step away")
            caption: qsTr("After a stretch of deep work, the notch asks for a one-line note. Your shortcut works anytime.")
            checked: pane.settings.resumeQuestionEnabled
            onToggled: value => pane.settings.resumeQuestionEnabled = value
        }
        LabeledRow {
            title: qsTr("Deep work starts after")
            MinutesPicker {
                enabled: pane.settings.resumeQuestionEnabled
                choices: [10, 15, 25, 45]
                value: pane.settings.deepFocusMinutes
                onPicked: minutes => pane.settings.deepFocusMinutes = minutes
            }
        }
    }

    FormSection {
        header: qsTr("On-device model")
        SettingToggle {
            title: qsTr("Suggest a note")
            caption: qsTr("Drafted on your computer from the window titles of your session. Never sent to the cloud.")
            checked: pane.settings.aiSuggestionsEnabled
            onToggled: value => pane.settings.aiSuggestionsEnabled = value
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Rectangle {
                width: 8
                height: 8
                radius: 4
                color: SystemColors[pane.notes.statusColor]
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                text: pane.notes.statusMessage
                font.pixelSize: 12
                color: palette.placeholderText
            }
        }
    }

    FormSection {
        header: qsTr("When you come back")
        SettingToggle {
            title: qsTr("Offer to restore my windows")
            caption: qsTr("Reopens the apps, documents and tabs you had, and puts windows back in place.")
            checked: pane.settings.offerRestore
            onToggled: value => pane.settings.offerRestore = value
        }
    }
}
