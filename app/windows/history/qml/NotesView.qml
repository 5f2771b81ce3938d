// The Notes page: the resume notes grouped by day, newest first, with a search over the notes
// and their titles; each note can be edited, deleted or its workspace restored.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

PageScaffold {
    id: notesPage
    objectName: "notesPage"

    required property QtObject notes

    // The edit in progress, held by the list (none: null) so that starting another, leaving the
    // page or closing the window writes it rather than dropping it.
    readonly property var editingId: notes.editingId
    readonly property string editBuffer: notes.editText
    // The record waiting for the delete confirmation.
    property var deletingId: null

    function startEditing(id, note) {
        notes.startEditing(id, note)
    }
    function finishEditing() {
        notes.finishEditing()
    }
    function confirmDelete(id) {
        deletingId = id
        confirmation.open()
    }

    title: qsTr("Notes")
    symbol: "note.text"
    color: SystemColors.blue
    accessory: SearchField {
        id: search
        objectName: "search"
        prompt: qsTr("Search notes")
        onTextChanged: notesPage.notes.search = text
    }

    // A new page starts with an empty search; leaving it writes the edit in progress.
    Component.onCompleted: notes.search = ""
    Component.onDestruction: notes.finishEditing()

    Text {
        textFormat: Text.PlainText
        id: error
        objectName: "error"
        x: 28
        y: 4
        width: Math.min(760, parent.width - 56)
        visible: notesPage.notes.errorText.length > 0
        text: notesPage.notes.errorText
        font.pixelSize: TextStyles.callout
        color: SystemColors.red
        wrapMode: Text.Wrap
    }

    ListView {
        id: list
        anchors.fill: parent
        anchors.topMargin: error.visible ? error.height + 8 : 0
        topMargin: 12
        bottomMargin: 12
        spacing: 10
        model: notesPage.notes
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        section.property: "dayTitle"
        section.delegate: Item {
            required property string section
            width: list.width
            height: header.height + 14
            Text {
                id: header
                x: 28 + 4
                y: 14
                text: parent.section
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.headline
                font.bold: true
                color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
            }
        }

        delegate: NoteCard {
            x: 28
            width: Math.min(760, list.width - 56)
            page: notesPage
        }
    }

    ContentUnavailable {
        anchors.centerIn: parent
        visible: notesPage.notes.hasNoNotes
        title: qsTr("No notes yet")
        symbol: "note.text"
        description: qsTr("Answer \u201CWhere were you at?\u201D when you step away, or press your shortcut anytime.")
    }

    ContentUnavailable {
        anchors.centerIn: parent
        visible: notesPage.notes.hasNoMatch
        title: qsTr("No Results for \u201C%1\u201D").arg(notesPage.notes.search)
        symbol: "magnifyingglass"
        description: qsTr("Check the spelling or try a new search.")
    }

    Dialog {
        id: confirmation
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: qsTr("Delete this note?")
        onClosed: notesPage.deletingId = null
        footer: DialogButtonBox {
            Button {
                text: qsTr("Cancel")
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "confirmDelete"
                text: qsTr("Delete")
                DialogButtonBox.buttonRole: DialogButtonBox.DestructiveRole
                onClicked: {
                    if (notesPage.deletingId !== null) notesPage.notes.deleteNote(notesPage.deletingId)
                    confirmation.close()
                }
            }
        }
    }

    SystemPalette { id: sys }
}
