// One row of a window's sidebar. It is selected while `selection` equals `value` (no selection
// selects nothing). A click asks for its value through `picked`; the selection belongs to the
// caller, which writes it and so moves the highlight.
import QtQuick

Item {
    id: item

    property string title
    property string symbol
    property color color: SystemColors.gray
    property var value
    property var selection
    readonly property bool isSelected: selection !== undefined && selection !== null && selection === value

    signal picked(var value)

    implicitWidth: label.implicitWidth + 16
    implicitHeight: label.implicitHeight + 16
    // In a list, rows sit 1 point apart at top and bottom.
    height: implicitHeight

    Accessible.role: Accessible.ListItem
    Accessible.name: title
    Accessible.selectable: true
    Accessible.selected: isSelected
    Accessible.onPressAction: item.picked(item.value)

    Rectangle {
        anchors.fill: parent
        radius: 11
        color: item.isSelected ? Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.10)
                               : "transparent"
    }

    SidebarLabel {
        id: label
        x: 8
        y: 8
        width: item.width - 16
        title: item.title
        symbol: item.symbol
        color: item.color
    }

    TapHandler {
        onTapped: item.picked(item.value)
    }

    SystemPalette { id: sys }
}
