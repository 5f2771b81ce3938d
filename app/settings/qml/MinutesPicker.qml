// A segmented choice of minute counts, each shown as "%1 min".
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

RowLayout {
    id: picker

    property var choices: []
    property int value
    signal picked(int minutes)

    spacing: 0
    opacity: enabled ? 1 : 0.45

    Repeater {
        model: picker.choices
        delegate: Button {
            required property int modelData
            text: qsTr("%1 min").arg(modelData)
            checkable: true
            checked: picker.value === modelData
            onClicked: picker.picked(modelData)
            Accessible.name: text
        }
    }
}
