// A window page: a header bar (tile, title, accessory at the far end) over the page's content,
// on a PageBackdrop of the page's colour. The header doubles as the title bar: dragging it
// moves the window.
import Quenlot.Windows
import QtQuick

Item {
    id: page

    property string title
    property string symbol
    property color color: SystemColors.gray
    // Shown at the right end of the header.
    property alias accessory: accessorySlot.data
    // The page's own view; it fills the space under the header.
    default property alias content: body.data
    readonly property real headerHeight: header.height

    PageBackdrop {
        anchors.fill: parent
        color: page.color
    }

    Item {
        id: body
        anchors.fill: parent
        anchors.topMargin: header.height
        clip: true
    }

    // The soft edge where content scrolls away under the header.
    Rectangle {
        anchors.top: body.top
        anchors.left: body.left
        anchors.right: body.right
        height: 14
        Accessible.ignored: true
        gradient: Gradient {
            GradientStop { position: 0; color: Qt.rgba(sys.window.r, sys.window.g, sys.window.b, 0.9) }
            GradientStop { position: 1; color: Qt.rgba(sys.window.r, sys.window.g, sys.window.b, 0) }
        }
    }

    Item {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        // 30 points of row, 12 above and 10 below.
        height: 12 + 30 + 10

        // Behind the row: the window moves when the header is dragged; clicks on the row's
        // own controls still reach them.
        WindowDragArea {
            anchors.fill: parent
        }

        Item {
            id: row
            x: 28
            y: 12
            width: parent.width - 56
            height: 30

            ColorTile {
                id: tile
                anchors.verticalCenter: parent.verticalCenter
                symbol: page.symbol
                color: page.color
                size: 26
            }

            Text {
                textFormat: Text.PlainText
                id: titleText
                anchors.left: tile.right
                anchors.leftMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                text: page.title
                font.pixelSize: TextStyles.title2
                font.bold: true
                color: sys.windowText
                Accessible.role: Accessible.Heading
            }

            Item {
                id: accessorySlot
                // At least 12 points from the title; as wide as what it holds.
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: childrenRect.width
                height: childrenRect.height
                visible: children.length > 0
            }
        }
    }

    SystemPalette { id: sys }
}
