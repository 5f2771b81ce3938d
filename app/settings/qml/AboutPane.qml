// About: the name and version, updates, the links, presentation mode and the welcome tour.
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenlot.Windows

ColumnLayout {
    id: pane

    required property QtObject settings
    required property QtObject about

    spacing: 18

    FormSection {
        // The header block: stretched to the form's width, everything on its centre line.
        ColumnLayout {
            objectName: "aboutHeader"
            Layout.fillWidth: true
            Layout.topMargin: 12
            Layout.bottomMargin: 12
            spacing: 10
            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 88
                implicitHeight: 88
                // The shadow: the accent colour at 45 %, 24 points around the icon.
                RadialGlow {
                    anchors.centerIn: parent
                    width: 88 + 2 * 24
                    height: width
                    color: palette.highlight
                    strength: 0.45
                    radius: 44 + 24
                }
                AppIcon {
                    id: icon
                    anchors.fill: parent
                    source: "com.quenlot.app"
                    size: 88
                    fallbackSymbol: false
                }
                // The application's own drawing when the desktop's theme has no icon for it.
                ApplicationIcon {
                    id: appMark
                    anchors.fill: parent
                    visible: icon.missing
                    size: 88
                }
            }
            // The version title at 26: the name, bold, and "v" with the version, light and
            // secondary at 0.66 of the size, 0.22 of the size apart, on one baseline.
            Row {
                objectName: "versionTitle"
                Layout.alignment: Qt.AlignHCenter
                spacing: 26 * 0.22
                Text {
                    id: appName
                    text: pane.about.appDisplayName
                    textFormat: Text.PlainText
                    font.pixelSize: 26
                    font.bold: true
                    color: palette.windowText
                }
                Text {
                    anchors.baseline: appName.baseline
                    text: "v" + pane.about.version
                    textFormat: Text.PlainText
                    font.pixelSize: 26 * 0.66
                    font.weight: Font.Light
                    color: palette.placeholderText
                }
            }
            // Filling the width: a layout stretches only as far as one of its rows does.
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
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
                    // The pending version comes from the update feed: never markup.
                    text: pane.about.updateStatusText
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    color: palette.placeholderText
                }
            }
        }
    }

    // "Checked 5 minutes ago" keeps up with the time while the pane is open.
    Timer {
        interval: 30000
        repeat: true
        running: pane.visible && pane.about.updaterRunning
        onTriggered: pane.about.refreshTimeTexts()
    }

    // The links that resolve; without any, no empty box.
    readonly property var links: [
        { title: qsTr("Website"), url: pane.about.websiteURL },
        { title: qsTr("Privacy Policy"), url: pane.about.privacyURL },
        { title: qsTr("Support"), url: pane.about.supportURL },
    ].filter(link => link.url.length > 0)

    FormSection {
        objectName: "links"
        visible: pane.links.length > 0
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 18
            Repeater {
                model: pane.links
                delegate: Text {
                    required property var modelData
                    text: modelData.title
                    textFormat: Text.PlainText
                    font.pixelSize: 13
                    color: palette.link
                    Accessible.role: Accessible.Link
                    Accessible.name: modelData.title
                    Accessible.onPressAction: pane.about.openLink(modelData.url)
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
