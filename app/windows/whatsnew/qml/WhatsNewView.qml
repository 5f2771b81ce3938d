// The what's-new window, 560 wide and as high as its content: the icon and versioned name, the
// release's summary, the current highlight's miniature screen with its play and pause button,
// its text, the page bars, the smaller notes and "Get Back to Work". Space pauses and resumes
// (it never presses the focused button); Return closes.
import Quenlot.Windows
import Quenlot.Notch
import Quenlot.Onboarding
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Window

ChromeWindow {
    id: window

    required property QtObject view
    readonly property bool hasPages: view.highlightCount > 0
    readonly property var highlight: hasPages ? view.highlights[view.page] : null

    title: qsTr("What’s New")
    width: 560
    minimumWidth: 560
    maximumWidth: 560
    // As high as its content; on a screen too short for it, the content scrolls.
    height: Math.min(column.implicitHeight, Math.max(400, Screen.desktopAvailableHeight - 60))
    minimumHeight: height
    maximumHeight: height
    backdrop: Component { OnboardingBackdrop {} }

    // The view starts under the window's drag strip: a view that scrolls takes every press on it,
    // and over the strip it kept the window from moving when dragged by its top. The column still
    // starts at the window's top edge, over the strip, the view not clipping it.
    Flickable {
        anchors.fill: parent
        anchors.topMargin: window.dragStripHeight
        contentWidth: width
        contentHeight: column.implicitHeight - window.dragStripHeight
        boundsBehavior: Flickable.StopAtBounds
        ScrollIndicator.vertical: ScrollIndicator {}

    ColumnLayout {
        id: column
        y: -window.dragStripHeight
        width: parent.width
        spacing: 0

        // The header.
        ColumnLayout {
            Layout.topMargin: 36
            Layout.alignment: Qt.AlignHCenter
            spacing: 10
            AppIconImage {
                Layout.alignment: Qt.AlignHCenter
                size: 84
                glowRadius: 28
                glowStrength: 0.5
            }
            VersionTitle {
                objectName: "versionTitle"
                Layout.alignment: Qt.AlignHCenter
                size: 30
                appDisplayName: window.view.appDisplayName
                version: window.view.shortVersion
            }
            Text {
                textFormat: Text.PlainText
                objectName: "summary"
                visible: window.view.hasRelease
                Layout.alignment: Qt.AlignHCenter
                Layout.maximumWidth: 480
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: window.view.summary
                font.pixelSize: TextStyles.title3
                color: sys.placeholderText
            }
        }

        // The screen of the current page; a click anywhere on it pauses or resumes.
        Item {
            id: screenFrame
            objectName: "screenFrame"
            visible: window.hasPages
            Layout.topMargin: 26
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 480
            Layout.preferredHeight: 250

            Repeater {
                // A new screen for each page.
                model: window.view.screen ? [window.view.screen] : []
                WhatsNewScreen {
                    required property QtObject modelData
                    model: modelData
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: window.view.togglePause()
            }
            RoundButton {
                objectName: "playPause"
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                anchors.margins: 12
                width: 34
                height: 34
                focusPolicy: Qt.TabFocus
                icon.source: Kit.symbol(window.view.isPaused ? "play.fill" : "pause.fill", "#1d1d1f")
                icon.width: 14
                icon.height: 14
                display: AbstractButton.IconOnly
                text: window.view.isPaused ? qsTr("Play") : qsTr("Pause")
                Accessible.name: text
                onClicked: window.view.togglePause()
            }
        }

        // The highlight's text, fading across page changes.
        ColumnLayout {
            id: highlightText
            objectName: "highlightText"
            visible: window.hasPages
            Layout.topMargin: 18
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            Layout.minimumHeight: 74
            spacing: 6
            Text {
                textFormat: Text.PlainText
                objectName: "highlightTitle"
                Layout.alignment: Qt.AlignHCenter
                text: window.highlight ? window.highlight.title : ""
                font.pixelSize: TextStyles.title3
                font.weight: Font.DemiBold
                color: sys.windowText
            }
            Text {
                textFormat: Text.PlainText
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: window.highlight ? window.highlight.detail : ""
                font.pixelSize: TextStyles.body
                color: sys.placeholderText
            }
            Item { Layout.fillHeight: true }
            SequentialAnimation {
                id: fade
                NumberAnimation { target: highlightText; property: "opacity"; from: 0.2; to: 1; duration: 300; easing.type: Easing.InOutQuad }
            }
            Connections {
                target: window.view
                function onPageChanged() { fade.restart() }
            }
        }

        PageBars {
            objectName: "pageBars"
            visible: window.view.highlightCount >= 2
            Layout.topMargin: 6
            Layout.alignment: Qt.AlignHCenter
            count: window.view.highlightCount
            page: window.view.page
            progress: window.view.progress
            onSelect: index => window.view.select(index)
        }

        // The smaller notes.
        ColumnLayout {
            objectName: "notes"
            visible: window.view.notes.length > 0
            Layout.topMargin: window.hasPages ? 22 : 28
            Layout.alignment: Qt.AlignHCenter
            Layout.fillWidth: false
            Layout.preferredWidth: 440
            Layout.maximumWidth: 440
            spacing: 10
            Repeater {
                model: window.view.notes
                RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    spacing: 8
                    Image {
                        Layout.alignment: Qt.AlignTop
                        source: Kit.symbol(parent.modelData.isFix ? "wrench.and.screwdriver" : "wand.and.stars", sys.highlight)
                        sourceSize: Qt.size(14, 14)
                    }
                    Text {
                        textFormat: Text.PlainText
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: parent.modelData.text
                        font.pixelSize: window.hasPages ? TextStyles.callout : TextStyles.body
                        color: sys.placeholderText
                    }
                }
            }
        }

        Button {
            objectName: "getBackToWork"
            Layout.topMargin: 26
            Layout.bottomMargin: 32
            Layout.alignment: Qt.AlignHCenter
            highlighted: true
            leftPadding: 18
            rightPadding: 18
            topPadding: 9
            bottomPadding: 9
            font.weight: Font.DemiBold
            text: qsTr("Get Back to Work")
            onClicked: window.view.close()
        }
    }
    }

    // Space pauses and resumes, taken before any focused button could see it.
    Shortcut {
        sequence: "Space"
        onActivated: window.view.togglePause()
    }
    Shortcut {
        sequences: ["Return", "Enter"]
        onActivated: window.view.close()
    }

    SystemPalette { id: sys }
}
