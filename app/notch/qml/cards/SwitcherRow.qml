// One row of the task switcher: a click anywhere on its main part goes back to the task; while
// the pointer is over it the row lights up, its trailing text gives way to its hover buttons
// (not a task, pin or unpin, restore), and entering it asks the notch for a light tick.
// `row` is one row of SwitcherTexts.layout.
import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var row

    readonly property bool isHovered: hover.hovered
    readonly property bool hasButtons: root.row.buttons.length > 0
    readonly property color secondary: Qt.rgba(1, 1, 1, 0.55)

    implicitHeight: Math.max(main.implicitHeight, trailingArea.implicitHeight) + 12

    HoverHandler {
        id: hover
        onHoveredChanged: {
            if (hovered)
                root.view.model.hoverTick(root.mapToGlobal(point.position.x, point.position.y));
        }
    }

    Rectangle {
        objectName: "rowBackground"
        anchors.fill: parent
        radius: 10
        color: root.isHovered ? Qt.rgba(1, 1, 1, 0.08) : "transparent"
    }

    // The main part: the whole rectangle takes the click, not only what is drawn.
    T.AbstractButton {
        id: main
        objectName: "action:" + root.row.action
        anchors.left: parent.left
        anchors.leftMargin: 8
        anchors.right: trailingArea.left
        anchors.rightMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: content.implicitHeight
        focusPolicy: Qt.NoFocus
        Accessible.name: root.row.title
        Accessible.description: qsTr("Go back to this task")
        onClicked: root.view.send(root.row.action, root.row.argument)

        contentItem: Item {
            id: content
            implicitHeight: Math.max(icon.height, texts.implicitHeight)

            Loader {
                id: icon
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: root.row.kind === "project" ? folderTile : appIcon
            }
            Column {
                id: texts
                anchors.left: icon.right
                anchors.leftMargin: 12
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 1

                Text {
                    objectName: "rowTitle"
                    width: parent.width
                    text: root.row.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: root.row.isLarge ? 15 : 13.5
                    font.weight: Font.DemiBold
                    maximumLineCount: 1
                    elide: Text.ElideMiddle
                }
                Text {
                    objectName: "rowSubtitle"
                    width: parent.width
                    text: root.row.subtitle
                    textFormat: Text.PlainText
                    color: root.secondary
                    font.pixelSize: 12
                    maximumLineCount: 1
                    elide: Text.ElideRight
                }
            }
        }
    }

    Component {
        id: appIcon
        AppIconView {
            size: root.row.isLarge ? 38 : 30
            bundleID: root.row.bundleID
        }
    }
    Component {
        id: folderTile
        SettingsTile {
            symbol: "folder.fill"
            color: "#5e5ce6"
            size: 30
        }
    }

    // The trailing text and the hover buttons over each other, both at the trailing edge.
    Item {
        id: trailingArea
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        implicitWidth: Math.max(trailing.implicitWidth, buttons.implicitWidth)
        implicitHeight: Math.max(trailing.implicitHeight, buttons.implicitHeight)
        width: implicitWidth
        height: implicitHeight

        DigitsText {
            id: trailing
            objectName: "rowTrailing"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            text: root.row.trailing
            color: root.secondary
            font.pixelSize: 12
            opacity: root.isHovered && root.hasButtons ? 0 : 1
        }
        Row {
            id: buttons
            objectName: "hoverButtons"
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            opacity: root.isHovered ? 1 : 0

            Repeater {
                model: root.row.buttons
                T.AbstractButton {
                    required property var modelData
                    objectName: "action:" + modelData.action
                    implicitWidth: 18
                    implicitHeight: 18
                    focusPolicy: Qt.NoFocus
                    // Only while shown: a transparent button takes no clicks.
                    enabled: buttons.opacity > 0
                    Accessible.name: modelData.label
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: modelData.tooltip
                    onClicked: root.view.send(modelData.action, modelData.argument)
                    contentItem: SymbolImage {
                        name: modelData.symbol
                        color: root.secondary
                        pointSize: 14
                    }
                }
            }
        }
    }
}
