// A global shortcut's recorder in a form row, 200 wide: the combination the global key grabs
// use for `name`, recorded anew after a click; under it, in red, why it is not in force (such
// as another application holding it).
import QtQuick
import QtQuick.Layouts
import Quenlot.Shortcuts

ColumnLayout {
    id: field

    required property string name
    // The settings window, whose shortcut center it uses; none: the program's shared center.
    property QtObject window: null
    readonly property alias recording: recorder.recording
    readonly property alias displayText: recorder.displayText

    spacing: 3

    ShortcutRecorder {
        id: recorder
        objectName: "shortcut-" + field.name
        Layout.preferredWidth: 200
        Layout.preferredHeight: implicitHeight
        name: field.name
        center: field.window ? field.window.shortcuts : null
    }
    Text {
        visible: recorder.problem.length > 0 && !recorder.recording
        Layout.preferredWidth: 200
        horizontalAlignment: Text.AlignHCenter
        text: recorder.problem
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        font.pixelSize: 11
        color: "#ff3b30"
    }
}
