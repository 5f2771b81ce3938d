// The Parked page: the open thoughts, then under "Done" the most recent done ones.
import Quenlot.Windows
import QtQuick
import QtQuick.Controls

PageScaffold {
    id: page

    required property QtObject parked

    title: qsTr("Parked")
    symbol: "tray.full.fill"
    color: SystemColors.indigo
    accessory: Row {
        visible: page.parked.shortcutText.length > 0
        spacing: 6
        // The shortcut as a key cap.
        Rectangle {
            anchors.verticalCenter: parent.verticalCenter
            width: keys.implicitWidth + 10
            height: keys.implicitHeight + 3
            radius: 4
            color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.10)
            border.width: 0.5
            border.color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.14)
            Text {
                id: keys
                anchors.centerIn: parent
                text: page.parked.shortcutText
                textFormat: Text.PlainText
                font.pixelSize: TextStyles.caption2
                font.weight: Font.DemiBold
                color: sys.windowText
            }
        }
        Text {
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            text: qsTr("to park a thought")
            font.pixelSize: TextStyles.body
            color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
        }
    }

    ListView {
        id: list
        anchors.fill: parent
        topMargin: 12
        bottomMargin: 12
        spacing: 6
        model: page.parked
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        section.property: "section"
        section.delegate: Item {
            required property string section
            width: list.width
            height: section === "done" ? doneTitle.height + 18 : 0
            Text {
                textFormat: Text.PlainText
                id: doneTitle
                visible: parent.section === "done"
                x: 28 + 4
                y: 18
                text: qsTr("Done")
                font.pixelSize: TextStyles.headline
                font.bold: true
                color: Qt.rgba(sys.windowText.r, sys.windowText.g, sys.windowText.b, 0.55)
            }
        }

        delegate: ThoughtRow {
            x: 28
            width: Math.min(760, list.width - 56)
            parked: page.parked
        }
    }

    ContentUnavailable {
        anchors.centerIn: parent
        visible: page.parked.count === 0
        title: qsTr("Nothing parked")
        symbol: "tray"
        description: qsTr("When an idea pops up while you work, park it with your shortcut. It comes back at the end of your focus session, or in the evening.")
    }

    SystemPalette { id: sys }
}
