// Draws `target` blurred by `radius` points in its place while the radius is above 0, the target
// itself hidden meanwhile; at 0 the target draws as usual and this draws nothing. Laid over the
// target by the caller (anchors.fill).
import QtQuick
import Qt5Compat.GraphicalEffects

Item {
    id: root

    property Item target: null
    property real radius: 0
    readonly property bool blurring: target !== null && radius > 0.05

    ShaderEffectSource {
        id: texture
        anchors.fill: parent
        sourceItem: root.blurring ? root.target : null
        hideSource: root.blurring
        visible: false
    }
    GaussianBlur {
        anchors.fill: parent
        visible: root.blurring
        source: texture
        radius: root.radius
        samples: 13
        transparentBorder: true
    }
}
