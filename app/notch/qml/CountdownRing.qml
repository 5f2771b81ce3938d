// The compact activity's ring: the minutes left in bold monospaced digits inside a progress
// ring, `size` points square.
import QtQuick
import Quenlot.Notch

Item {
    id: ring

    property real progress: 0
    property int minutes: 0
    property color tint: Theme.accent
    property real size: 22
    property color foreground: "white"

    width: size
    height: size
    Accessible.role: Accessible.StaticText
    Accessible.name: qsTr("%1 min").arg(minutes)

    ProgressRing {
        anchors.fill: parent
        // Steps too small to see leave the ring as it is drawn.
        progress: Kit.drawnRingProgress(ring.progress, ring.size)
        tint: ring.tint
        lineWidth: Kit.ringLineWidth(ring.size)
        trackColor: Qt.rgba(ring.foreground.r, ring.foreground.g, ring.foreground.b, 0.22)
    }
    DigitsText {
        anchors.centerIn: parent
        width: implicitWidth
        height: implicitHeight
        text: ring.minutes
        color: ring.foreground
        font.pixelSize: Math.max(ring.size * 0.41, 8)
        font.bold: true
    }
}
