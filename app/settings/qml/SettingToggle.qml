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
        // Then it shows what the setting has become: a change that was not saved, and so did
        // not happen, puts it back.
        onToggled: {
            row.toggled(checked)
            checked = Qt.binding(() => row.checked)
        }
        Accessible.name: row.title
    }
}
