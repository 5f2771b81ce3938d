// Reminders: the switch, the sensitivity, distraction sites, learned links, Do Not Disturb,
// the statistics, ignored apps and never-a-task keys.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject reminders
    required property QtObject window

    spacing: 18

    FormSection {
        SettingToggle {
            title: qsTr("Remind me when I drift away")
            caption: qsTr("For a task you declared: pinned, in a focus session, picked for today or in Do Not Disturb. Spend a while on videos or feeds, and the notch points you back. Otherwise, only a small icon by the notch.")
            checked: pane.settings.driftRemindersEnabled
            onToggled: value => pane.settings.driftRemindersEnabled = value
        }
    }

    FormSection {
        header: qsTr("Sensitivity")
        footer: qsTr("Messages, documentation and search never count. Settling on other work only shows the small icon.")
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 12
            enabled: pane.settings.driftRemindersEnabled
            Repeater {
                model: [
                    { title: qsTr("Gentle"), symbol: "leaf" },
                    { title: qsTr("Balanced"), symbol: "scope" },
                    { title: qsTr("Strict"), symbol: "bolt" },
                ]
                delegate: ChoiceTile {
                    id: sensitivityTile
                    required property var modelData
                    required property int index
                    title: modelData.title
                    caption: pane.reminders.sensitivityCaption(index)
                    isSelected: pane.reminders.sensitivity === index
                    onClicked: pane.reminders.sensitivity = index
                    SymbolImage {
                        anchors.centerIn: parent
                        name: modelData.symbol
                        size: 24
                        color: sensitivityTile.isSelected ? palette.highlight : palette.placeholderText
                    }
                }
            }
        }
    }

    FormSection {
        header: qsTr("Distractions")
        footer: qsTr("Videos, social feeds and news already count. Add the sites that pull you away.")
        Repeater {
            model: pane.settings.distractionHosts
            delegate: KeyRow {
                required property string modelData
                parts: pane.reminders.keyLabel("site:" + modelData)
                onRemove: pane.reminders.removeSite(modelData)
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: draft
                Layout.fillWidth: true
                placeholderText: qsTr("example.com")
                Accessible.name: qsTr("Add a site")
                onAccepted: if (pane.reminders.addSite(text)) text = ""
            }
            Button {
                text: qsTr("Add")
                enabled: pane.reminders.canAddSite(draft.text)
                onClicked: if (pane.reminders.addSite(draft.text)) draft.text = ""
            }
        }
    }

    FormSection {
        header: qsTr("Part of your tasks")
        footer: qsTr("Time spent here doesn’t count as away from that task. Once unlinked, an app or a site comes back only with “Part of My Task”.")
        Text {
            textFormat: Text.PlainText
            visible: pane.reminders.learnedLinks.length === 0
            Layout.fillWidth: true
            text: qsTr("Nothing yet. Go back and forth quickly between your task and an app or a site, twice, or click “Part of My Task” on a reminder.")
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: palette.placeholderText
        }
        Repeater {
            model: pane.reminders.learnedLinks
            delegate: ColumnLayout {
                id: group
                required property var modelData
                Layout.fillWidth: true
                spacing: 6
                KeyLabel {
                    Layout.fillWidth: true
                    parts: group.modelData.label
                    iconSource: pane.reminders.appIcon(group.modelData.label.bundleID)
                    bold: true
                }
                Repeater {
                    model: group.modelData.related
                    delegate: KeyRow {
                        required property var modelData
                        Layout.leftMargin: 32
                        parts: modelData.label
                        iconSource: pane.reminders.appIcon(modelData.label.bundleID)
                        tooltip: qsTr("Unlink from this task")
                        onRemove: pane.reminders.unlink(modelData.key, group.modelData.task)
                    }
                }
            }
        }
        Button {
            visible: pane.reminders.learnedLinks.length > 0
            text: qsTr("Forget All")
            palette.buttonText: "#ff3b30"
            onClicked: pane.reminders.forgetAllLinks()
        }
    }

    FormSection {
        header: qsTr("Do Not Disturb")
        // The filter lives in the application on this desktop: its switch is here.
        SettingToggle {
            objectName: "focusFilter"
            visible: pane.window.focusFilter !== null
            title: qsTr("Remind me in Do Not Disturb")
            caption: qsTr("Turn on the %1 filter: while your desktop’s Do Not Disturb is on, what you work on counts as your task.").arg(pane.window.appDisplayName)
            checked: pane.window.focusFilter ? pane.window.focusFilter.switchValue : false
            onToggled: value => { if (pane.window.focusFilter) pane.window.focusFilter.switchValue = value }
        }
    }

    FormSection {
        header: qsTr("How reminders went")
        footer: qsTr("Counted on your computer. Nothing is sent.")
        LabeledRow {
            title: qsTr("Reminders this week")
            Text { text: pane.reminders.remindersThisWeek; color: palette.windowText; textFormat: Text.PlainText }
        }
        LabeledRow {
            title: qsTr("Took you back to your task")
            Text { text: pane.reminders.returnShare; color: palette.windowText; textFormat: Text.PlainText }
        }
        LabeledRow {
            title: qsTr("Since you started")
            Text { text: pane.reminders.remindersSinceStart; color: palette.windowText; textFormat: Text.PlainText }
        }
    }

    FormSection {
        header: qsTr("Ignored apps")
        footer: qsTr("Switching to these apps never counts as leaving your task.")
        Repeater {
            model: pane.reminders.ignoredApps
            delegate: RowLayout {
                required property var modelData
                objectName: "ignored-" + modelData.id
                Layout.fillWidth: true
                spacing: 10
                AppIcon { source: modelData.icon; size: 22 }
                Text {
                    Layout.fillWidth: true
                    text: modelData.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: palette.windowText
                }
                RemoveButton { onClicked: modelData.ids.forEach(id => pane.reminders.removeIgnoredApp(id)) }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Button {
                id: addApp
                flat: true
                text: qsTr("Add App…")
                onClicked: picker.open()
                contentItem: Row {
                    spacing: 5
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "plus"
                        size: 13
                        color: addApp.palette.buttonText
                    }
                    Text {
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                        text: addApp.text
                        font: addApp.font
                        color: addApp.palette.buttonText
                    }
                }
            }
            Item { Layout.fillWidth: true }
            Button {
                flat: true
                text: qsTr("Restore Defaults")
                enabled: !pane.reminders.ignoredAreDefaults
                onClicked: pane.reminders.restoreDefaultIgnoredApps()
            }
        }
    }

    FormSection {
        header: qsTr("Never a task")
        footer: qsTr("Time spent here counts as away from your task, and they never become your task.")
        Text {
            textFormat: Text.PlainText
            visible: pane.settings.notTaskKeys.length === 0
            Layout.fillWidth: true
            text: qsTr("Nothing yet. If Quenlot takes something for your task by mistake, hover the notch, then choose “Not a Task” on it.")
            wrapMode: Text.Wrap
            font.pixelSize: 13
            color: palette.placeholderText
        }
        Repeater {
            model: pane.settings.notTaskKeys
            delegate: KeyRow {
                required property string modelData
                parts: pane.reminders.keyLabel(modelData)
                iconSource: pane.reminders.appIcon(parts.bundleID)
                onRemove: pane.reminders.removeNotTaskKey(modelData)
            }
        }
    }

    AppPicker {
        id: picker
        reminders: pane.reminders
    }

    component KeyRow: RowLayout {
        id: keyRow
        property var parts: ({})
        property string iconSource
        property string tooltip
        signal remove()
        Layout.fillWidth: true
        spacing: 10
        KeyLabel {
            Layout.fillWidth: true
            parts: keyRow.parts
            iconSource: keyRow.iconSource
        }
        RemoveButton {
            tooltip: keyRow.tooltip
            onClicked: keyRow.remove()
        }
    }
}
