// One resume note: the application, the note (or its editor), where it was written, the time,
// and its menu (Edit, Delete…). The edit lives in the page until "Done", so a list that moves
// under an open editor loses nothing.
import Quenlot.Notch
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

Rectangle {
    id: card

    // From the Notes list's row.
    required property string note
    required property string subtitle
    required property string bundleID
    required property string timeText
    required property bool canRestore
    required property var recordId
    // The page: the list, the edit in progress and the delete confirmation.
    required property Item page

    readonly property bool isEditing: page.editingId === recordId
    readonly property color secondary: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)

    implicitHeight: Math.max(icon.height, middle.implicitHeight, trailing.implicitHeight) + 32
    radius: 16
    color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.10 * (hover.hovered ? 0.70 : 0.45))
    border.width: 1
    border.color: Qt.rgba(1, 1, 1, 0.06)

    Behavior on color { ColorAnimation { duration: 180; easing.type: Easing.OutCubic } }

    HoverHandler { id: hover }

    // The application's icon, as the notch draws it.
    AppIconView {
        id: icon
        objectName: "appIcon"
        x: 16
        y: 16
        bundleID: card.bundleID
        size: 40
    }

    Column {
        id: middle
        x: icon.x + icon.width + 14
        y: 16
        width: trailing.x - 12 - x
        spacing: 6

        TextField {
            id: editor
            objectName: "editor"
            visible: card.isEditing
            width: parent.width
            placeholderText: qsTr("Note")
            font.pixelSize: 15
            text: card.isEditing ? card.page.editBuffer : ""
            onTextEdited: {
                const kept = card.page.notes.clampedNote(text)
                if (kept !== text) text = kept
                card.page.notes.editText = text
            }
            onAccepted: card.page.finishEditing()
            onVisibleChanged: if (visible) forceActiveFocus()
        }

        Text {
            objectName: "noteText"
            visible: !card.isEditing
            width: parent.width
            text: "\u201C" + card.note + "\u201D"
            textFormat: Text.PlainText
            font.pixelSize: 16
            font.weight: Font.DemiBold
            color: sys.windowText
            wrapMode: Text.Wrap
        }

        Text {
            width: parent.width
            text: card.subtitle
            textFormat: Text.PlainText
            font.pixelSize: TextStyles.callout
            color: card.secondary
            elide: Text.ElideMiddle
            maximumLineCount: 1
        }

        // "Restore Workspace", a secondary capsule button.
        Item {
            visible: card.canRestore && !card.isEditing && card.page.notes.canRestore()
            width: restoreLabel.implicitWidth + 30
            height: 34
            Rectangle {
                y: 4
                width: parent.width
                height: 30
                radius: 15
                color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.13)
                opacity: restoreTap.pressed ? 0.72 : 1
                scale: restoreTap.pressed ? 0.97 : 1
                Text {
                    textFormat: Text.PlainText
                    id: restoreLabel
                    anchors.centerIn: parent
                    text: qsTr("Restore Workspace")
                    font.pixelSize: TextStyles.callout
                    font.weight: Font.DemiBold
                    color: sys.windowText
                }
                TapHandler {
                    id: restoreTap
                    onTapped: card.page.notes.restore(card.recordId)
                }
            }
        }
    }

    Column {
        id: trailing
        anchors.right: parent.right
        anchors.rightMargin: 16
        y: 16
        spacing: 10

        Text {
            textFormat: Text.PlainText
            anchors.right: parent.right
            text: card.timeText
            font.pixelSize: TextStyles.callout
            color: card.secondary
        }

        Button {
            objectName: "done"
            anchors.right: parent.right
            visible: card.isEditing
            text: qsTr("Done")
            highlighted: true
            font.pixelSize: TextStyles.callout
            onClicked: card.page.finishEditing()
        }

        // The menu's face: an ellipsis, shown while the card is hovered.
        Item {
            id: more
            objectName: "more"
            anchors.right: parent.right
            visible: !card.isEditing
            width: 26
            height: 26
            opacity: hover.hovered || menu.visible ? 1 : 0
            Accessible.role: Accessible.ButtonMenu
            Accessible.name: qsTr("More")
            Accessible.onPressAction: menu.open()
            Row {
                anchors.centerIn: parent
                spacing: 3
                Repeater {
                    model: 3
                    Rectangle { width: 4; height: 4; radius: 2; color: card.secondary }
                }
            }
            TapHandler { onTapped: menu.open() }

            Menu {
                id: menu
                y: more.height
                MenuItem {
                    objectName: "editItem"
                    text: qsTr("Edit")
                    icon.source: Kit.symbol("pencil", sys.windowText)
                    onTriggered: card.page.startEditing(card.recordId, card.note)
                }
                MenuSeparator {}
                MenuItem {
                    objectName: "deleteItem"
                    text: qsTr("Delete\u2026")
                    icon.source: Kit.symbol("trash", SystemColors.red)
                    onTriggered: card.page.confirmDelete(card.recordId)
                }
            }
        }
    }

    SystemPalette { id: sys }
}
