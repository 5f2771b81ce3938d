// The borderless remove button of a list row: the icon only, its title for accessibility.
import QtQuick
import QtQuick.Controls

ToolButton {
    id: button

    property string tooltip

    flat: true
    implicitWidth: 24
    implicitHeight: 24
    contentItem: SymbolImage {
        name: "minus.circle.fill"
        size: 15
        color: palette.placeholderText
    }
    Accessible.name: qsTr("Remove")
    ToolTip.visible: tooltip.length > 0 && hovered
    ToolTip.text: tooltip
}
