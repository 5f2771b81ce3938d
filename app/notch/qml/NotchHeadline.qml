// The head of several cards: the application's icon (shadowed, shifted towards the leading edge
// by its own margin), a small eyebrow line, a title of at most two lines that loses its middle,
// and an optional one-line subtitle.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    property string bundleID
    property string eyebrow
    property string title
    property var subtitle: null
    property real iconSize: 44

    implicitHeight: Math.max(iconSize, texts.implicitHeight)
    Accessible.role: Accessible.StaticText
    Accessible.name: [eyebrow, title, subtitle || ""].filter(t => t.length > 0).join(", ")

    Item {
        id: iconBox
        x: -root.iconSize * 100 / 1024
        width: root.iconSize
        height: root.iconSize
        anchors.verticalCenter: parent.verticalCenter

        // The shadow: black at 40 %, radius 6, 2 points down; without shaders a plain dark
        // rounded square stands in for it.
        Rectangle {
            visible: !shadow.active
            x: 1; y: 3
            width: parent.width - 2
            height: parent.height - 2
            radius: width * 0.22
            color: Qt.rgba(0, 0, 0, 0.4)
            opacity: 0.6
        }
        Loader {
            id: shadow
            anchors.fill: icon
            active: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
                    && Effects.shadow !== null
            sourceComponent: Effects.shadow
            onLoaded: item.target = icon
        }
        AppIconView {
            id: icon
            objectName: "headlineIcon"
            anchors.fill: parent
            size: root.iconSize
            bundleID: root.bundleID
        }
    }

    Column {
        id: texts
        anchors.left: iconBox.right
        anchors.leftMargin: 14
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2

        Text {
            width: parent.width
            text: root.eyebrow
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.caption
            font.weight: Font.DemiBold
            font.letterSpacing: 0.6
            elide: Text.ElideRight
        }
        Text {
            id: title
            objectName: "headlineTitle"
            width: parent.width
            // Qt cannot cut the middle of wrapped text: the kit fits it into two lines itself.
            text: Kit.middleElided(root.title, title.font, title.width, 2)
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: Theme.title
            font.weight: Font.DemiBold
            wrapMode: Text.Wrap
            maximumLineCount: 2
        }
        Text {
            width: parent.width
            visible: root.subtitle !== null && root.subtitle !== undefined
            text: root.subtitle || ""
            textFormat: Text.PlainText
            color: Qt.rgba(1, 1, 1, 0.55)
            font.pixelSize: Theme.subheadline
            maximumLineCount: 1
            elide: Text.ElideRight
        }
    }
}
