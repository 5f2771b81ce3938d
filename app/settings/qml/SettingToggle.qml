// A switch labelled by a SettingLabel; `toggled` carries the new value.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: row

    property string title
    property string caption
    property bool checked
    signal toggled(bool value)

    Layout.fillWidth: true
    spacing: 12

    SettingLabel {
        Layout.fillWidth: true
        title: row.title
        caption: row.caption
    }
    Switch {
        id: control
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        checked: row.checked
        onToggled: row.toggled(checked)
        Accessible.name: row.title
    }
}
