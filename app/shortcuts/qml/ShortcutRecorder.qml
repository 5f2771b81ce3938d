import QtQuick
import Quenlot.Shortcuts

// A global shortcut's recorder: shows the combination of `name`, records a new one after a
// click (Escape cancels), and removes it with the clear button.
ShortcutRecorderField {
    id: field

    // 200 points unless the layout gives a width.
    implicitWidth: 200
    implicitHeight: 28

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: field.recording ? "#e8f0fe" : "#f2f2f4"
        border.width: field.activeFocus || field.recording ? 2 : 1
        border.color: field.recording ? "#2f6fe4" : (field.problem.length > 0 ? "#d93025" : "#c9c9cf")
    }

    Text {
        id: label
        anchors.left: parent.left
        anchors.right: clearButton.visible ? clearButton.left : parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        horizontalAlignment: Text.AlignHCenter
        elide: Text.ElideRight
        textFormat: Text.PlainText
        font.pixelSize: 13
        color: field.recording || field.displayText.length === 0 ? "#6b6b73" : "#1d1d1f"
        text: field.recording ? qsTr("Type Shortcut")
                              : (field.displayText.length > 0 ? field.displayText : qsTr("Record Shortcut"))
    }

    Rectangle {
        id: clearButton
        visible: !field.recording && field.displayText.length > 0
        width: 18
        height: 18
        radius: 9
        anchors.right: parent.right
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        color: clearArea.containsMouse ? "#8e8e93" : "#aeaeb2"
        Accessible.role: Accessible.Button
        Accessible.name: qsTr("Clear")

        Text {
            textFormat: Text.PlainText
            anchors.centerIn: parent
            text: "\u00d7"
            color: "white"
            font.pixelSize: 13
            font.bold: true
        }
        MouseArea {
            id: clearArea
            anchors.fill: parent
            hoverEnabled: true
            onClicked: field.clear()
        }
    }

    Accessible.role: Accessible.Button
    Accessible.name: field.recording ? qsTr("Type Shortcut") : (field.displayText.length > 0 ? field.displayText : qsTr("Record Shortcut"))
    Accessible.description: field.problem
}
