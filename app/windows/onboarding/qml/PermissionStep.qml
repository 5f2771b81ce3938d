// The accessibility permission. On this desktop the windows need no grant; accessibility gives
// the document or page a window shows. It is never switched on behind the user's back: the
// button asks, then opens the desktop's settings, and the step follows the grant by itself.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

Item {
    id: step

    required property QtObject flow

    ColumnLayout {
        anchors.centerIn: parent
        width: parent.width - 80
        spacing: 20

        StepHeader {
            Layout.alignment: Qt.AlignHCenter
            symbol: "hand.raised.fill"
            color: SystemColors.indigo
            title: qsTr("One permission, and that’s it")
            subtitle: qsTr("Accessibility lets %1 see which document or page you’re in, and bring it back when you ask.")
                      .arg(step.flow.appDisplayName)
        }

        InfoBox {
            Repeater {
                model: [
                    { symbol: "checkmark", text: qsTr("Reads window titles, document names and positions") },
                    { symbol: "xmark", text: qsTr("Never what’s inside your windows, screenshots or keystrokes") },
                    { symbol: "lock.fill", text: qsTr("Nothing about your activity ever leaves your computer") },
                ]
                RowLayout {
                    required property var modelData
                    objectName: "privacyPoint-" + modelData.symbol
                    readonly property color iconColor: modelData.symbol === "xmark" ? SystemColors.red : sys.highlight
                    spacing: 8
                    Image {
                        Layout.preferredWidth: 18
                        source: Kit.symbol(parent.modelData.symbol, parent.iconColor)
                        sourceSize: Qt.size(15, 15)
                        fillMode: Image.Pad
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        text: parent.modelData.text
                        font.pixelSize: TextStyles.body
                        color: sys.windowText
                        wrapMode: Text.Wrap
                    }
                }
            }
        }

        // The status: the button and its hint until access is granted, then "Access granted".
        Item {
            objectName: "permissionStatus"
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 460
            Layout.preferredHeight: 70

            RowLayout {
                id: granted
                objectName: "accessGranted"
                anchors.centerIn: parent
                visible: step.flow.isTrusted
                scale: visible ? 1 : 0
                opacity: visible ? 1 : 0
                Behavior on scale { NumberAnimation { duration: Kit.springDuration(0.4, 0.65); easing: Kit.spring(0.4, 0.65) } }
                Behavior on opacity { NumberAnimation { duration: 200 } }
                spacing: 6
                Image { source: Kit.symbol("checkmark.circle.fill", SystemColors.green); sourceSize: Qt.size(16, 16) }
                Text {
                    textFormat: Text.PlainText
                    text: qsTr("Access granted")
                    font.pixelSize: TextStyles.headline
                    font.weight: Font.DemiBold
                    color: SystemColors.green
                }
            }

            ColumnLayout {
                anchors.centerIn: parent
                visible: !step.flow.isTrusted
                spacing: 8
                Button {
                    objectName: "openSettings"
                    Layout.alignment: Qt.AlignHCenter
                    highlighted: true
                    text: qsTr("Open Settings")
                    icon.source: Kit.symbol("gearshape.fill", sys.buttonText)
                    focusPolicy: Qt.TabFocus
                    onClicked: step.flow.grantAccessibility()
                }
                Text {
                    textFormat: Text.PlainText
                    Layout.alignment: Qt.AlignHCenter
                    Layout.maximumWidth: 460
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: qsTr("Turn on assistive technologies in your desktop’s settings. This window updates on its own.")
                    font.pixelSize: TextStyles.callout
                    color: sys.placeholderText
                }
            }
        }
    }

    SystemPalette { id: sys }
}
