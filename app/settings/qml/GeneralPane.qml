// General: launch at login, the two shortcuts, the screen, the notch's look and its behaviour.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject general
    required property QtObject window

    spacing: 18
    Component.onCompleted: general.refresh()

    FormSection {
        // The login item.
        SettingToggle {
            title: qsTr("Launch at login")
            checked: pane.general.launchAtLogin
            onToggled: value => pane.general.setLaunchAtLogin(value)
        }
        LabeledRow {
            visible: pane.general.needsApproval
            title: qsTr("Approval needed")
            caption: qsTr("Allow it in your desktop’s settings for background apps.")
            Button {
                objectName: "openLoginItems"
                visible: pane.general.canOpenLoginItems
                text: qsTr("Open Login Items")
                onClicked: pane.general.openLoginItems()
            }
        }
        Text {
            visible: pane.general.loginError.length > 0
            Layout.fillWidth: true
            text: pane.general.loginError
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#ff3b30"
        }

        LabeledRow {
            title: qsTr("“Where was I?” shortcut")
            caption: qsTr("Write a note for what you’re doing, anytime.")
            ShortcutField { name: "askResumeNote"; window: pane.window }
        }
        LabeledRow {
            title: qsTr("“Park a thought” shortcut")
            caption: qsTr("Note an idea without leaving your task. It comes back later.")
            ShortcutField { name: "parkThought"; window: pane.window }
        }
        LabeledRow {
            title: qsTr("Show on")
            caption: qsTr("Where the notch opens and keeps its timer. On a screen without a notch, an island takes its place: hover it like the notch.")
            ComboBox {
                id: target
                // As wide as its longest choice, so that none is cut.
                implicitContentWidthPolicy: ComboBox.WidestText
                Layout.preferredWidth: Math.max(230, implicitWidth)
                textRole: "text"
                valueRole: "value"
                model: [
                    { text: qsTr("Screen with the active window"), value: 0 },
                    { text: qsTr("Built-in display"), value: 1 },
                    { text: qsTr("Main display"), value: 2 },
                ]
                currentIndex: pane.settings.displayTarget
                onActivated: pane.settings.displayTarget = currentValue
                Accessible.name: qsTr("Show on")
            }
        }
    }

    FormSection {
        header: qsTr("Appearance")
        RowLayout {
            Layout.fillWidth: true
            Layout.topMargin: 6
            Layout.bottomMargin: 6
            spacing: 14
            ChoiceTile {
                title: qsTr("Notch")
                caption: pane.general.anyScreenHasNotch ? qsTr("Blends with the hardware")
                                                        : qsTr("A black island, like on a phone")
                isSelected: pane.settings.notchAppearance === 0
                onClicked: pane.settings.notchAppearance = 0
                MiniNotch { anchors.fill: parent; island: !pane.general.anyScreenHasNotch }
            }
            ChoiceTile {
                title: qsTr("Floating")
                caption: qsTr("A glass pill, everywhere")
                isSelected: pane.settings.notchAppearance === 1
                onClicked: pane.settings.notchAppearance = 1
                MiniPill { anchors.fill: parent }
            }
        }
    }

    FormSection {
        header: qsTr("Behavior")
        SettingToggle {
            title: qsTr("Stay quiet in full screen")
            caption: qsTr("No reminders while you present, watch or play.")
            checked: pane.settings.quietInFullScreen
            onToggled: value => pane.settings.quietInFullScreen = value
        }
        // Haptic feedback does nothing on this desktop, so its switch is not shown.
        SettingToggle {
            title: qsTr("Show my tasks when I hover the notch")
            caption: qsTr("Your current task and the last ones, one click away.")
            checked: pane.settings.switcherOnHover
            onToggled: value => pane.settings.switcherOnHover = value
        }
    }
}
