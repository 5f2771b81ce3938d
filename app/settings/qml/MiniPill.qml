// The floating look's preview: a glass pill 12 points under the top edge.
import QtQuick

PreviewBackdrop {
    id: preview

    Rectangle {
        width: 84
        height: 22
        x: (preview.width - width) / 2
        y: 12
        radius: 11
        color: Qt.rgba(1, 1, 1, 0.18)
        border.color: Qt.rgba(1, 1, 1, 0.45)
        border.width: 0.75
    }
}
