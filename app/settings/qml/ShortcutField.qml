// A global shortcut's keys, 200 wide, read-only until the shortcut recorder is available.
import QtQuick
import QtQuick.Controls

TextField {
    id: field

    required property string name
    required property QtObject window

    implicitWidth: 200
    readOnly: true
    horizontalAlignment: TextInput.AlignHCenter
    text: window.shortcutText(name)
    placeholderText: qsTr("None")
    Accessible.name: name
}
