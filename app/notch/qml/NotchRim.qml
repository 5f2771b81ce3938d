// The notch's rim: a ring `lineWidth` wide just inside its outline, lit from below by a vertical
// gradient (clear at the top, white at 4 % halfway, 15 % at the bottom). Drawn as the even-odd
// fill between the outline and the outline inset at the sides and the bottom, since Qt Quick
// strokes take no gradient.
import QtQuick
import QtQuick.Shapes

Shape {
    id: shape

    property real topRadius: 0
    property real bottomRadius: 0
    property real lineWidth: 1

    antialiasing: true

    ShapePath {
        id: path

        readonly property real t: shape.topRadius
        readonly property real b: Math.max(0, Math.min((shape.width - 2 * t) / 2, shape.bottomRadius, shape.height / 2))
        readonly property real w: shape.width
        readonly property real h: shape.height
        readonly property real l: shape.lineWidth
        readonly property real bi: Math.max(0, b - l)

        strokeColor: "transparent"
        strokeWidth: -1
        fillRule: ShapePath.OddEvenFill
        fillGradient: LinearGradient {
            x1: 0; y1: 0
            x2: 0; y2: shape.height
            GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
            GradientStop { position: 0.45; color: Qt.rgba(1, 1, 1, 0.04) }
            GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0.15) }
        }

        // The outline, as NotchShape draws it.
        startX: 0
        startY: 0
        PathQuad { x: path.t; y: path.t; controlX: path.t; controlY: 0 }
        PathLine { x: path.t; y: path.h - path.b }
        PathQuad { x: path.t + path.b; y: path.h; controlX: path.t; controlY: path.h }
        PathLine { x: path.w - path.t - path.b; y: path.h }
        PathQuad { x: path.w - path.t; y: path.h - path.b; controlX: path.w - path.t; controlY: path.h }
        PathLine { x: path.w - path.t; y: path.t }
        PathQuad { x: path.w; y: 0; controlX: path.w - path.t; controlY: 0 }
        PathLine { x: 0; y: 0 }
        // The same outline moved in by the line's width.
        PathMove { x: path.l; y: 0 }
        PathQuad { x: path.l + path.t; y: path.t; controlX: path.l + path.t; controlY: 0 }
        PathLine { x: path.l + path.t; y: path.h - path.l - path.bi }
        PathQuad { x: path.l + path.t + path.bi; y: path.h - path.l; controlX: path.l + path.t; controlY: path.h - path.l }
        PathLine { x: path.w - path.l - path.t - path.bi; y: path.h - path.l }
        PathQuad { x: path.w - path.l - path.t; y: path.h - path.l - path.bi; controlX: path.w - path.l - path.t; controlY: path.h - path.l }
        PathLine { x: path.w - path.l - path.t; y: path.t }
        PathQuad { x: path.w - path.l; y: 0; controlX: path.w - path.l - path.t; controlY: 0 }
        PathLine { x: path.l; y: 0 }
    }
}
