// The island's rim: a ring `lineWidth` wide just inside its rounded rectangle, white at 6 % at
// the top growing to 16 % at the bottom. Drawn as the even-odd fill between the rectangle and
// the rectangle inset by the line's width, since Qt Quick strokes take no gradient.
import QtQuick
import QtQuick.Shapes

Shape {
    id: shape

    property real radius: 0
    property real lineWidth: 1

    antialiasing: true

    ShapePath {
        id: path

        readonly property real w: shape.width
        readonly property real h: shape.height
        readonly property real l: shape.lineWidth
        readonly property real r: Math.max(0, Math.min(shape.radius, w / 2, h / 2))
        readonly property real ri: Math.max(0, r - l)

        strokeColor: "transparent"
        strokeWidth: -1
        fillRule: ShapePath.OddEvenFill
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: 0; y2: shape.height
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.06) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.16) }
        }

        // The outer rounded rectangle, clockwise from the top left.
        startX: path.r
        startY: 0
        PathLine { x: path.w - path.r; y: 0 }
        PathArc { x: path.w; y: path.r; radiusX: path.r; radiusY: path.r }
        PathLine { x: path.w; y: path.h - path.r }
        PathArc { x: path.w - path.r; y: path.h; radiusX: path.r; radiusY: path.r }
        PathLine { x: path.r; y: path.h }
        PathArc { x: 0; y: path.h - path.r; radiusX: path.r; radiusY: path.r }
        PathLine { x: 0; y: path.r }
        PathArc { x: path.r; y: 0; radiusX: path.r; radiusY: path.r }
        // The inner one, the line's width in.
        PathMove { x: path.l + path.ri; y: path.l }
        PathLine { x: path.w - path.l - path.ri; y: path.l }
        PathArc { x: path.w - path.l; y: path.l + path.ri; radiusX: path.ri; radiusY: path.ri }
        PathLine { x: path.w - path.l; y: path.h - path.l - path.ri }
        PathArc { x: path.w - path.l - path.ri; y: path.h - path.l; radiusX: path.ri; radiusY: path.ri }
        PathLine { x: path.l + path.ri; y: path.h - path.l }
        PathArc { x: path.l; y: path.h - path.l - path.ri; radiusX: path.ri; radiusY: path.ri }
        PathLine { x: path.l; y: path.l + path.ri }
        PathArc { x: path.l + path.ri; y: path.l; radiusX: path.ri; radiusY: path.ri }
    }
}
