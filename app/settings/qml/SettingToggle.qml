// A switch labelled by a SettingLabel; `toggled` carries the new value. Built on LabeledRow's
// anchored row: in a row layout, Qt 6.4 kept the switch where a first pass over the still
// narrow, tall wrapped label had centred it, far below its row and out of the window.
import QtQuick
import QtQuick.Controls

LabeledRow {
    id: row

    property bool checked
    signal toggled(bool value)

    Switch {
        id: control
        objectName: "switch"
        checked: row.checked
        // Then it follows the setting again and shows what it has become: a switch whose owner
        // kept the value it had (a login item the desktop refused) goes back. A setting the file
        // could not take, the Do Not Disturb filter's too, holds for the session, so its switch
        // stays, and the window says it was not saved.
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(() => row.checked)
        }
        Accessible.name: row.title
    }
}
