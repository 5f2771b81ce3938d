// One bar per page: full before the current page, filling with its progress on it, empty after
// it. Clicking a bar selects its page.
import QtQuick

Row {
    id: bars

    property int count
    property int page
    property real progress
    signal select(int index)

    spacing: 6

    Repeater {
        model: bars.count
        Item {
            id: bar
            required property int index
            objectName: "pageBar" + index
            readonly property real fill: index < bars.page ? 1 : (index === bars.page ? Math.min(bars.progress, 1) : 0)
            width: 32
            height: 3 + 18
            Accessible.role: Accessible.Button
            Accessible.name: qsTr("Highlight %1 of %2").arg(index + 1).arg(bars.count)
            Accessible.onPressAction: bars.select(index)

            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 32
                height: 3
                radius: 1.5
                color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.12)
                Rectangle {
                    width: parent.width * bar.fill
                    height: parent.height
                    radius: 1.5
                    color: sys.highlight
                }
            }
            TapHandler { onTapped: bars.select(bar.index) }
        }
    }

    SystemPalette { id: sys }
}
