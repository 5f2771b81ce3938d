// A form row: the label on the leading side, the content at the trailing edge, both centred
// on the row's height. Anchored rather than a nested layout: Qt 6.4's row layout left a nested
// content layout where an earlier, taller pass had put it, beside the wrong row.
import QtQuick
import QtQuick.Layouts

Item {
    id: row

    property string title
    property string caption
    default property alias content: trailing.data

    Layout.fillWidth: true
    implicitWidth: Math.min(label.implicitWidth, 240) + 12 + trailing.implicitWidth
    implicitHeight: Math.max(label.implicitHeight, trailing.implicitHeight)

    SettingLabel {
        id: label
        anchors.left: parent.left
        anchors.right: trailing.left
        anchors.rightMargin: trailing.implicitWidth > 0 ? 12 : 0
        anchors.verticalCenter: parent.verticalCenter
        title: row.title
        caption: row.caption
    }
    RowLayout {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: implicitWidth
        height: implicitHeight
        spacing: 8
    }
}
