// "Add App…": the installed applications, read from their desktop entries, to pick several
// and ignore them.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Dialog {
    id: dialog

    required property QtObject reminders
    property var applications: []
    property var picked: ({})

    modal: true
    anchors.centerIn: Overlay.overlay
    width: 420
    height: 460
    title: qsTr("Ignore Apps")

    onAboutToShow: {
        picked = {};
        applications = reminders.applicationsToIgnore();
    }

    footer: DialogButtonBox {
        Button {
            text: qsTr("Cancel")
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            text: qsTr("Ignore")
            enabled: Object.keys(dialog.picked).length > 0
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
    onAccepted: reminders.ignoreApps(applications.filter(a => picked[a.id]).map(a => a.id))

    ListView {
        anchors.fill: parent
        clip: true
        model: dialog.applications
        delegate: CheckDelegate {
            id: row
            required property var modelData
            width: ListView.view.width
            text: modelData.name
            // Names come from other programs' desktop entries: shown as written, never as markup.
            contentItem: Text {
                rightPadding: row.indicator.width + row.spacing
                text: row.text
                textFormat: Text.PlainText
                font: row.font
                color: palette.text
                elide: Text.ElideRight
                verticalAlignment: Text.AlignVCenter
            }
            checked: dialog.picked[modelData.id] === true
            onToggled: {
                const next = Object.assign({}, dialog.picked);
                if (checked) next[modelData.id] = true; else delete next[modelData.id];
                dialog.picked = next;
            }
        }
    }
}
