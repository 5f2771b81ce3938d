// The live tour: three gestures to make on the real notch, ticked off as the model records them.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Layouts

Item {
    id: step

    required property QtObject flow
    readonly property bool done: flow.isTourDone

    ColumnLayout {
        anchors.top: parent.top
        anchors.topMargin: 28
        anchors.horizontalCenter: parent.horizontalCenter
        width: parent.width - 80
        spacing: 22

        StepHeader {
            Layout.alignment: Qt.AlignHCenter
            symbol: step.done ? "checkmark" : "hand.point.up.left.fill"
            color: step.done ? SystemColors.green : SystemColors.orange
            title: step.done ? qsTr("You’re all set") : qsTr("Try it now")
            subtitle: step.done ? qsTr("Just work. %1 stays out of your way until it can help.").arg(step.flow.appDisplayName)
                                : qsTr("Three gestures on your computer. This window checks them off as you go.")
        }

        InfoBox {
            spacing: 16
            TourRow {
                objectName: "tourHovered"
                Layout.fillWidth: true
                isDone: step.flow.hovered
                title: step.flow.isIsland ? qsTr("Hover the island") : qsTr("Hover your notch")
                caption: qsTr("Your task, your projects and your next meeting.")
            }
            TourRow {
                objectName: "tourPinned"
                Layout.fillWidth: true
                isDone: step.flow.pinned
                title: qsTr("Pin the task you’re on")
                caption: qsTr("Click the pin. Until tonight, it gets reminders when you drift to videos or feeds.")
            }
            TourRow {
                objectName: "tourParked"
                Layout.fillWidth: true
                isDone: step.flow.parked
                title: qsTr("Park a thought")
                // Without a shortcut (the user removed it), the menu's entry does the same.
                caption: step.flow.parkShortcutText.length > 0
                         ? qsTr("Press %1, type an idea, press Return. It comes back later.").arg(step.flow.parkShortcutText)
                         : qsTr("Choose “Park a Thought…” in the menu, type an idea, press Return. It comes back later.")
            }
        }

        RowLayout {
            objectName: "accessibilityWarning"
            visible: !step.flow.isTrusted
            Layout.alignment: Qt.AlignHCenter
            spacing: 6
            Image { source: Kit.symbol("exclamationmark.triangle.fill", sys.placeholderText); sourceSize: Qt.size(14, 14) }
            Text {
                textFormat: Text.PlainText
                text: qsTr("Without Accessibility, the notch can’t see which document or page you’re in.")
                font.pixelSize: TextStyles.callout
                color: sys.placeholderText
            }
        }
    }

    SystemPalette { id: sys }
}
