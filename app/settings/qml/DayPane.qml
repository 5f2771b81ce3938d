// Your Day: focus sessions, meetings and calls (with calendar access), the evening question
// and the morning.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject day
    required property QtObject calendar
    required property QtObject window

    spacing: 18
    Component.onCompleted: calendar.refresh()

    FormSection {
        header: qsTr("Focus")
        LabeledRow {
            title: qsTr("Focus session length")
            caption: qsTr("Start one from the notch or the menu bar. It ends two minutes before your next meeting.")
            MinutesPicker {
                choices: [25, 50, 90]
                value: pane.settings.focusMinutes
                onPicked: minutes => pane.settings.focusMinutes = minutes
            }
        }
        LabeledRow {
            title: qsTr("Focus session shortcut")
            caption: qsTr("Starts or stops a session on what you’re doing.")
            ShortcutField { name: "toggleFocus"; window: pane.window }
        }
    }

    FormSection {
        header: qsTr("Meetings and calls")
        SettingToggle {
            title: qsTr("Save my place before meetings")
            caption: qsTr("Two minutes before a meeting in your calendar, the notch asks for a note and remembers what’s open.")
            checked: pane.settings.meetingNotesEnabled
            onToggled: value => pane.settings.meetingNotesEnabled = value
        }
        CalendarAccessRow {
            visible: !pane.calendar.isGranted
            calendar: pane.calendar
        }
        SettingToggle {
            title: qsTr("Show the time until my next meeting")
            caption: qsTr("Next to the notch, in the last 15 minutes before it starts.")
            checked: pane.settings.meetingCountdownEnabled
            onToggled: value => pane.settings.meetingCountdownEnabled = value
        }
        SettingToggle {
            title: qsTr("Bring me back after calls")
            caption: qsTr("When a call ends, the notch offers to take you back to what you were doing. It only checks whether the microphone is in use, never what it hears.")
            checked: pane.settings.callReturnEnabled
            onToggled: value => pane.settings.callReturnEnabled = value
        }
    }

    FormSection {
        header: qsTr("Evening and morning")
        SettingToggle {
            title: qsTr("Ask where I stop in the evening")
            caption: qsTr("One question at the end of the day, so tomorrow starts where you left off.")
            checked: pane.settings.eveningQuestionEnabled
            onToggled: value => pane.settings.eveningQuestionEnabled = value
        }
        LabeledRow {
            title: qsTr("Evening question at")
            RowLayout {
                enabled: pane.settings.eveningQuestionEnabled
                spacing: 2
                SpinBox {
                    id: hour
                    from: 0
                    to: 23
                    editable: true
                    value: pane.day.eveningHour
                    textFromValue: (v) => String(v).padStart(2, "0")
                    onValueModified: pane.day.setEveningTime(value, minute.value)
                    Accessible.name: qsTr("Hour")
                }
                Text { text: ":"; color: palette.windowText; textFormat: Text.PlainText }
                SpinBox {
                    id: minute
                    from: 0
                    to: 59
                    editable: true
                    value: pane.day.eveningMinute
                    textFromValue: (v) => String(v).padStart(2, "0")
                    onValueModified: pane.day.setEveningTime(hour.value, value)
                    Accessible.name: qsTr("Minute")
                }
            }
        }
        SettingToggle {
            title: qsTr("Show my recap in the morning")
            caption: qsTr("Your first minute of the day: where you stopped, and how that day went.")
            checked: pane.settings.morningRecapEnabled
            onToggled: value => pane.settings.morningRecapEnabled = value
        }
        SettingToggle {
            title: qsTr("Ask what I’ll work on today")
            caption: qsTr("Pick up to 3 tasks in the morning. Until the evening, they get reminders when you drift to videos or feeds.")
            checked: pane.settings.dayPlanEnabled
            onToggled: value => pane.settings.dayPlanEnabled = value
        }
        SettingToggle {
            title: qsTr("Show my week on Friday afternoon")
            caption: qsTr("Time on your tasks, focus sessions and your best day, counted on your computer.")
            checked: pane.settings.weekReviewEnabled
            onToggled: value => pane.settings.weekReviewEnabled = value
        }
    }
}
