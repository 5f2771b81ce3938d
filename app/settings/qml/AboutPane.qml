// About: the name and version, updates, the links, presentation mode and the welcome tour.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject about

    spacing: 18

    FormSection {
        ColumnLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 10
            AppIcon {
                Layout.alignment: Qt.AlignHCenter
                source: "com.quenlot.app"
                size: 88
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: pane.about.appDisplayName + "  " + "v" + pane.about.version
                font.pixelSize: 26
                font.bold: true
                color: palette.windowText
            }
            Text {
                Layout.alignment: Qt.AlignHCenter
                text: qsTr("Put your notch to work.")
                font.pixelSize: 13
                color: palette.placeholderText
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 6
                spacing: 8
                Button {
                    visible: pane.about.updaterRunning
                    text: qsTr("Check for Updates…")
                    onClicked: pane.about.checkForUpdates()
                }
                Button {
                    text: qsTr("What’s New")
                    onClicked: pane.about.openWhatsNew()
                }
            }
            RowLayout {
                Layout.alignment: Qt.AlignHCenter
                visible: pane.about.updaterRunning && pane.about.updateStatusKind !== "none"
                spacing: pane.about.updateStatusKind === "checking" ? 6 : 4
                BusyIndicator {
                    visible: pane.about.updateStatusKind === "checking"
                    implicitWidth: 14
                    implicitHeight: 14
                }
                SymbolImage {
                    visible: pane.about.updateStatusKind === "upToDate"
                    name: "checkmark.circle.fill"
                    size: 11
                    color: palette.placeholderText
                }
                Text {
                    text: pane.about.updateStatusText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
        }
    }

    FormSection {
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 18
            Repeater {
                model: [
                    { title: qsTr("Website"), url: pane.about.websiteURL },
                    { title: qsTr("Privacy Policy"), url: pane.about.privacyURL },
                    { title: qsTr("Support"), url: pane.about.supportURL },
                ].filter(link => link.url.length > 0)
                delegate: Text {
                    required property var modelData
                    text: modelData.title
                    font.pixelSize: 13
                    color: palette.link
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: pane.about.openLink(modelData.url)
                    }
                }
            }
        }
    }

    FormSection {
        header: qsTr("Advanced")
        SettingToggle {
            title: qsTr("Presentation mode")
            caption: qsTr("Very short delays, to show the app to someone in under a minute.")
            checked: pane.settings.demoMode
            onToggled: value => pane.settings.demoMode = value
        }
        LabeledRow {
            title: qsTr("Replay Welcome Tour")
            Button {
                text: qsTr("Open")
                onClicked: pane.about.replayTour()
            }
        }
    }
}
