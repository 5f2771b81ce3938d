// The notch look's preview: a black notch outline against the top edge, or, where no screen has
// a notch, a small black island under it.
import QtQuick
import Quenlot.Notch

PreviewBackdrop {
    id: preview

    property bool island

    NotchShape {
        visible: !preview.island
        width: 84
        height: 30
        x: (preview.width - width) / 2
        y: 0
        topRadius: 5
        bottomRadius: 10
        fillColor: "black"
    }
    Rectangle {
        visible: preview.island
        width: 64
        height: 18
        x: (preview.width - width) / 2
        y: 6
        radius: 9
        color: "black"
    }
}
