// The next meeting above the switcher's rows: "Standup in 2 min", taken again every 30 seconds
// while it shows.
import QtQuick
import Quenlot.Notch

Row {
    id: root

    required property NotchViewModel view
    property string title
    property real start

    // One entry every 30 seconds.
    property int tick: 0
    readonly property string text: {
        tick;
        return SwitcherTexts.nextMeetingText(root.title, root.start, root.view.now());
    }

    leftPadding: 8
    spacing: 6

    Timer {
        interval: 30000
        repeat: true
        running: root.visible
        onTriggered: root.tick += 1
    }

    SymbolImage {
        anchors.verticalCenter: parent.verticalCenter
        name: "calendar"
        color: Theme.orange
        pointSize: Theme.caption + 1
    }
    Text {
        objectName: "nextMeeting"
        anchors.verticalCenter: parent.verticalCenter
        text: root.text
        textFormat: Text.PlainText
        color: Qt.rgba(1, 1, 1, 0.55)
        font.pixelSize: Theme.caption
        font.weight: Font.Medium
        maximumLineCount: 1
    }
}
