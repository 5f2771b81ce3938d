// The rounded box of the permission and try-it steps, at most 460 wide.
import QtQuick
import QtQuick.Layouts

Rectangle {
    id: box

    default property alias content: column.data
    property real spacing: 10

    Layout.alignment: Qt.AlignHCenter
    Layout.preferredWidth: 460
    implicitHeight: column.implicitHeight + 36
    radius: 14
    color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.06)

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 18
        spacing: box.spacing
    }

    SystemPalette { id: sys }
}
