// The notch's outline: concave flares of `topRadius` at the top corners that curve out into the
// top panel, and bottom corners rounded with `bottomRadius` (at most half the height and half of
// what lies between the flares). Both radii animate with the surface.
import QtQuick
import Quenlot.Notch
import QtQuick.Shapes

Shape {
    id: shape

    property real topRadius: 0
    property real bottomRadius: 0
    property color fillColor: "black"
    property color strokeColor: "transparent"
    property real strokeWidth: 0

    readonly property real effectiveBottomRadius: Math.max(0, Math.min((width - 2 * topRadius) / 2, bottomRadius,
                                                                        height / 2))

    antialiasing: true

    ShapePath {
        id: path

        readonly property real t: shape.topRadius
        readonly property real b: shape.effectiveBottomRadius
        readonly property real w: shape.width
        readonly property real h: shape.height

        fillColor: shape.fillColor
        strokeColor: shape.strokeColor
        strokeWidth: shape.strokeWidth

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
    }
}
