// The ground of the notch-look previews: a diagonal gradient from indigo at 55 % (top leading)
// to teal at 45 % (bottom trailing) on a rounded rectangle of radius 12.
import QtQuick
import QtQuick.Shapes

Shape {
    id: backdrop

    readonly property real r: Math.min(12, width / 2, height / 2)

    antialiasing: true

    ShapePath {
        strokeColor: "transparent"
        strokeWidth: 0
        fillGradient: LinearGradient {
            x1: 0
            y1: 0
            x2: backdrop.width
            y2: backdrop.height
            GradientStop { position: 0; color: Qt.rgba(0.35, 0.34, 0.84, 0.55) }
            GradientStop { position: 1; color: Qt.rgba(0.19, 0.69, 0.78, 0.45) }
        }
        startX: backdrop.r
        startY: 0
        PathLine { x: backdrop.width - backdrop.r; y: 0 }
        PathArc { x: backdrop.width; y: backdrop.r; radiusX: backdrop.r; radiusY: backdrop.r }
        PathLine { x: backdrop.width; y: backdrop.height - backdrop.r }
        PathArc { x: backdrop.width - backdrop.r; y: backdrop.height; radiusX: backdrop.r; radiusY: backdrop.r }
        PathLine { x: backdrop.r; y: backdrop.height }
        PathArc { x: 0; y: backdrop.height - backdrop.r; radiusX: backdrop.r; radiusY: backdrop.r }
        PathLine { x: 0; y: backdrop.r }
        PathArc { x: backdrop.r; y: 0; radiusX: backdrop.r; radiusY: backdrop.r }
    }
}
