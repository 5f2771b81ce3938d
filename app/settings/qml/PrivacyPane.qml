// Privacy: the permissions, where the data lives (show it, erase it) and what is never collected.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property QtObject privacy
    required property QtObject calendar
    // Whether this copy checks for updates, the only time it goes online.
    property bool goesOnline: false

    spacing: 18
    Component.onCompleted: calendar.refresh()

    FormSection {
        header: qsTr("Permissions")
        LabeledRow {
            title: qsTr("Windows")
            caption: qsTr("To read window titles, bring the right window back and restore your layout.")
            Text { text: qsTr("No permission needed"); color: palette.placeholderText; textFormat: Text.PlainText }
        }
        LabeledRow {
            title: qsTr("Accessibility")
            caption: qsTr("To read which document or page a window shows, and the address of your open tabs.")
            GrantedBadge { visible: pane.privacy.isAccessibilityTrusted }
            Button {
                visible: !pane.privacy.isAccessibilityTrusted
                text: qsTr("Grant Access…")
                onClicked: pane.privacy.openAccessibilitySettings()
            }
        }
        CalendarAccessRow { calendar: pane.calendar }
        LabeledRow {
            title: qsTr("Microphone")
            caption: qsTr("Only whether it’s in use, to know when a call ends. Never what it hears.")
            Text { text: qsTr("No permission needed"); color: palette.placeholderText; textFormat: Text.PlainText }
        }
    }

    FormSection {
        header: qsTr("Your data")
        SettingLabel {
            Layout.fillWidth: true
            title: qsTr("Stored only on this computer")
            caption: qsTr("Activity details are deleted after 7 days. Notes and snapshots stay until you delete them.")
        }
        Text {
            objectName: "storageFailing"
            visible: pane.privacy.storageFailing
            Layout.fillWidth: true
            text: pane.privacy.storageProblem
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#ff3b30"
        }
        RowLayout {
            spacing: 10
            Button {
                text: qsTr("Show in Files")
                onClicked: pane.privacy.showDataFolder()
            }
            Button {
                id: eraseButton
                text: qsTr("Erase All Data…")
                palette.buttonText: "#ff3b30"
                onClicked: pane.privacy.askToErase()
            }
        }
        Text {
            textFormat: Text.PlainText
            visible: pane.privacy.eraseError.length > 0
            Layout.fillWidth: true
            text: pane.privacy.eraseError
            wrapMode: Text.Wrap
            font.pixelSize: 12
            color: "#ff3b30"
        }
    }

    FormSection {
        header: qsTr("Never collected")
        // Only a copy that checks for updates goes online at all.
        footer: pane.goesOnline
                ? qsTr("Quenlot goes online only to check for updates, at launch and every 6 hours, with an anonymous identifier renewed every day.")
                : qsTr("Quenlot never goes online: it has no update checks in this copy.")
        Repeater {
            model: [
                { symbol: "eye.slash", text: qsTr("What’s inside your windows") },
                { symbol: "camera.metering.none", text: qsTr("Screenshots or screen recordings") },
                { symbol: "keyboard", text: qsTr("What you type") },
                { symbol: "mic.slash", text: qsTr("What your microphone hears") },
                { symbol: "icloud.slash", text: qsTr("Anything about your activity: it never leaves your computer") },
            ]
            delegate: RowLayout {
                required property var modelData
                spacing: 10
                SymbolImage { name: modelData.symbol; size: 14; color: palette.placeholderText }
                Text { text: modelData.text; color: palette.windowText; textFormat: Text.PlainText }
            }
        }
    }

    Connections {
        target: pane.privacy
        function onConfirmingEraseChanged() {
            if (pane.privacy.isConfirmingErase) confirmation.open(); else confirmation.close();
        }
    }
    Dialog {
        id: confirmation
        modal: true
        anchors.centerIn: Overlay.overlay
        width: 380
        title: qsTr("Erase all data?")
        closePolicy: Popup.CloseOnEscape
        onClosed: if (pane.privacy.isConfirmingErase) pane.privacy.cancelErase()
        Label {
            textFormat: Text.PlainText
            width: parent.width
            text: qsTr("Notes, snapshots, your journal and activity will be removed from this computer. This can’t be undone.")
            wrapMode: Text.Wrap
        }
        footer: DialogButtonBox {
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                text: qsTr("Erase")
                palette.buttonText: "#ff3b30"
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: pane.privacy.confirmErase()
            }
        }
    }
}
