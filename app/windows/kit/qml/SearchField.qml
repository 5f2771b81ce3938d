// The compact search field of page headers: a magnifying glass, the text, and while there is
// text a button that clears it. 230 by 30 points, on a capsule.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

Item {
    id: search

    property alias text: field.text
    property string prompt

    implicitWidth: 230
    implicitHeight: 30
    width: 230
    height: 30

    Rectangle {
        anchors.fill: parent
        radius: height / 2
        color: Qt.rgba(sys.base.r, sys.base.g, sys.base.b, 0.55)
        border.width: 1
        border.color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.12)
    }

    Row {
        x: 10
        width: parent.width - 20
        height: parent.height
        spacing: 6

        // A magnifying glass, drawn in the secondary style.
        Item {
            id: glass
            anchors.verticalCenter: parent.verticalCenter
            width: 14
            height: 14
            Accessible.ignored: true
            Rectangle {
                x: 0
                y: 0
                width: 10
                height: 10
                radius: 5
                color: "transparent"
                border.width: 1.6
                border.color: search.secondary
            }
            Rectangle {
                x: 8.2
                y: 10.3
                width: 6
                height: 1.8
                radius: 0.9
                rotation: 45
                transformOrigin: Item.Left
                color: search.secondary
            }
        }

        TextField {
            id: field
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - glass.width - parent.spacing - (clear.visible ? clear.width + parent.spacing : 0)
            placeholderText: search.prompt
            background: null
            padding: 0
            font.pixelSize: TextStyles.body
            color: sys.windowText
            placeholderTextColor: search.secondary
            selectByMouse: true
            Accessible.name: search.prompt
        }

        // The clear button: an x in a filled circle.
        Item {
            id: clear
            objectName: "clearButton"
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            width: 16
            height: 16
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Clear")
            Accessible.onPressAction: field.clear()

            Rectangle {
                anchors.centerIn: parent
                width: 14
                height: 14
                radius: 7
                color: search.secondary
                Repeater {
                    model: [45, -45]
                    Rectangle {
                        required property int modelData
                        anchors.centerIn: parent
                        width: 7
                        height: 1.5
                        radius: 0.75
                        rotation: modelData
                        color: sys.base
                    }
                }
            }

            TapHandler {
                onTapped: field.clear()
            }
        }
    }

    readonly property color secondary: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)

    SystemPalette { id: sys }
}
