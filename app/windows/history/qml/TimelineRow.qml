// One journal entry on the Today page: its time, a dot on the rail (the rail stops at the last
// entry), the application, what happened and for how long.
import Quenlot.Notch
import Quenlot.Windows
import QtQuick

Item {
    id: row

    // From the Today list's row.
    required property string kind
    required property string title
    required property string appName
    required property string bundleID
    required property string timeText
    required property string durationText
    required property bool isLast

    readonly property var kinds: ({
        anchor: { label: qsTr("On a task"), color: SystemColors.indigo },
        focus: { label: qsTr("Focus session"), color: SystemColors.purple },
        drift: { label: qsTr("Drifted away"), color: SystemColors.orange },
        returned: { label: qsTr("Back on track"), color: SystemColors.green }
    })
    readonly property var style: kinds[kind] || kinds.anchor
    readonly property color secondary: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)

    implicitHeight: content.height + 20

    Text {
        textFormat: Text.PlainText
        id: time
        width: 52
        y: 2
        horizontalAlignment: Text.AlignRight
        text: row.timeText
        font.pixelSize: TextStyles.callout
        color: row.secondary
    }

    Item {
        id: rail
        x: time.width + 14
        width: 10
        height: row.height
        Rectangle {
            y: 6
            width: 10
            height: 10
            radius: 5
            color: row.style.color
        }
        Rectangle {
            objectName: "railLine"
            x: 4
            y: 16
            width: 2
            height: parent.height - 16
            color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.10)
            opacity: row.isLast ? 0 : 1
        }
    }

    Item {
        id: content
        x: rail.x + rail.width + 14
        width: row.width - x
        height: Math.max(icon.height, lines.implicitHeight)

        // The application's icon, as the notch draws it.
        AppIconView {
            id: icon
            objectName: "appIcon"
            bundleID: row.bundleID
            size: 26
        }

        Column {
            id: lines
            x: icon.width + 10
            width: parent.width - x - duration.width - 12
            spacing: 2
            Text {
                textFormat: Text.PlainText
                text: row.style.label
                font.pixelSize: TextStyles.callout
                font.weight: Font.DemiBold
                color: row.style.color
            }
            Text {
                width: parent.width
                text: row.title
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.body
                color: sys.windowText
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                width: parent.width
                text: row.appName
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.caption
                color: row.secondary
                elide: Text.ElideRight
            }
        }

        Text {
            textFormat: Text.PlainText
            id: duration
            anchors.right: parent.right
            text: row.durationText
            font.pixelSize: TextStyles.callout
            color: row.secondary
        }
    }

    SystemPalette { id: sys }
}
