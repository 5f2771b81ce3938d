// The first step: the icon, the title, what the application does, and three features.
import Quenlot.Windows
import QtQuick
import QtQuick.Layouts

Item {
    id: step

    property string appDisplayName: "Quenlot"

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 18

        AppIconImage {
            Layout.alignment: Qt.AlignHCenter
            size: 96
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 8
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Put your notch to work")
                font.pixelSize: 30
                font.bold: true
                color: sys.windowText
            }
            Text {
                textFormat: Text.PlainText
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 440
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTr("%1 lives in your notch and quietly keeps track of what you were doing.").arg(step.appDisplayName)
                font.pixelSize: TextStyles.title3
                color: sys.placeholderText
            }
        }

        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: 440
            Layout.preferredWidth: 440
            Layout.topMargin: 4
            spacing: 14
            FeatureRow {
                Layout.fillWidth: true
                symbol: "arrow.uturn.backward"
                color: SystemColors.orange
                title: qsTr("A nudge only when you drift")
                text: qsTr("Pin your task or start a focus session. Slip off to videos or feeds, and the notch points you back.")
            }
            FeatureRow {
                Layout.fillWidth: true
                symbol: "text.bubble.fill"
                color: SystemColors.blue
                title: qsTr("Pick up where you left off")
                text: qsTr("Leave a one-line note when you step away. Get it back, windows and all.")
            }
            FeatureRow {
                Layout.fillWidth: true
                symbol: "sun.horizon.fill"
                color: SystemColors.teal
                title: qsTr("Your day, in the notch")
                text: qsTr("Hover it for your projects and tasks. Focus sessions, parked ideas and your next meeting, right at the top.")
            }
        }
    }

    SystemPalette { id: sys }
}
