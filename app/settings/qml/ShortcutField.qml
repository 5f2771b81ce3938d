// A global shortcut's keys, 200 wide, shown read-only until the shortcut recorder is available.
import QtQuick

Rectangle {
    id: field

    required property string name
    required property QtObject window
    readonly property string keys: window.shortcutText(name)

    implicitWidth: 200
    implicitHeight: 24
    radius: 6
    color: Qt.rgba(0.5, 0.5, 0.5, 0.10)
    border.color: Qt.rgba(0.5, 0.5, 0.5, 0.30)
    Accessible.role: Accessible.StaticText
    Accessible.name: keys.length > 0 ? keys : qsTr("None")

    Text {
        anchors.centerIn: parent
        text: field.keys.length > 0 ? field.keys : qsTr("None")
        font.pixelSize: 12
        color: field.keys.length > 0 ? palette.windowText : palette.placeholderText
    }
}
