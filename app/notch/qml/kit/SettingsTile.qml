// The rounded coloured tile with a white symbol: the settings sidebar (22), page headers (26)
// and some cards. Decoration beside a text that carries the meaning: hidden from accessibility.
import QtQuick
import QtQuick.Templates as T
import Quenlot.Notch

T.Control {
    id: control

    property string symbol
    property color color: Theme.accent
    property real size: 22

    implicitWidth: size
    implicitHeight: size
    padding: 0
    Accessible.ignored: true

    background: Item {
        // The shadow: black at 18 %, half a point down.
        Rectangle {
            y: 0.5
            width: parent.width
            height: parent.height
            radius: control.size * 0.27
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        Rectangle {
            width: parent.width
            height: parent.height
            radius: control.size * 0.27
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.lighter(control.color, 1.15) }
                GradientStop { position: 1; color: control.color }
            }
        }
    }

    contentItem: Item {
        SymbolImage {
            anchors.centerIn: parent
            name: control.symbol
            color: "white"
            pointSize: control.size * 0.42
        }
    }
}
