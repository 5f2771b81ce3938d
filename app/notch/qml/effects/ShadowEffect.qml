// A soft shadow of `target` (black at 40 %, radius 6, 2 points down), drawn under it by the
// caller (anchors.fill, stacked below the target).
import QtQuick
import Qt5Compat.GraphicalEffects

DropShadow {
    property Item target: null

    source: target
    radius: 6
    samples: 13
    horizontalOffset: 0
    verticalOffset: 2
    color: Qt.rgba(0, 0, 0, 0.4)
    transparentBorder: true
}
