// The toast: a symbol, a title and an optional detail of at most two lines, pushed to the
// leading edge. Sends nothing.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property var toast

    implicitHeight: Math.max(symbol.height, texts.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: root.toast.detail ? root.toast.title + ", " + root.toast.detail : (root.toast.title || "")

    Item {
        id: symbolBox
        width: 34
        height: root.height
        SymbolImage {
            id: symbol
            anchors.centerIn: parent
            name: root.toast.symbol || ""
            color: Qt.rgba(1, 1, 1, 0.55)
            pointSize: 22
        }
    }

    Column {
        id: texts
        anchors.left: symbolBox.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            objectName: "toastTitle"
            width: parent.width
            text: root.toast.title || ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.headline
            font.weight: Font.DemiBold
            elide: Text.ElideRight
        }
        Text {
            objectName: "toastDetail"
            width: parent.width
            visible: root.toast.detail !== null && root.toast.detail !== undefined
            text: root.toast.detail || ""
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.subheadline
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
    }
}
