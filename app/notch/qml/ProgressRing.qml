// A ring that fills clockwise from the top: a faint full circle and, over it, the share
// `progress` (0 to 1) in `tint` with round ends.
import QtQuick
import Quenlot.Notch
import QtQuick.Shapes

Shape {
    id: ring

    property real progress: 0
    property color tint: Theme.accent
    property real lineWidth: 2
    property color trackColor: Qt.rgba(1, 1, 1, 0.22)

    readonly property real radius: Math.max(0, Math.min(width, height) / 2 - lineWidth / 2)

    antialiasing: true

    ShapePath {
        strokeColor: ring.trackColor
        strokeWidth: ring.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.FlatCap
        PathAngleArc {
            centerX: ring.width / 2; centerY: ring.height / 2
            radiusX: ring.radius; radiusY: ring.radius
            startAngle: 0; sweepAngle: 360
        }
    }
    ShapePath {
        strokeColor: ring.progress > 0 ? ring.tint : "transparent"
        strokeWidth: ring.lineWidth
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        PathAngleArc {
            centerX: ring.width / 2; centerY: ring.height / 2
            radiusX: ring.radius; radiusY: ring.radius
            startAngle: -90; sweepAngle: 360 * Math.max(0, Math.min(1, ring.progress))
        }
    }
}
