// A form row: the label on the leading side, the content at the trailing edge.
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: row

    property string title
    property string caption
    default property alias content: trailing.data

    Layout.fillWidth: true
    spacing: 12

    SettingLabel {
        Layout.fillWidth: true
        title: row.title
        caption: row.caption
    }
    RowLayout {
        id: trailing
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        spacing: 8
    }
}
