// The morning recap: where the last day stopped (its task, the note left for it), one sentence
// about that day that cross-fades when the on-device model replaces it, and the buttons to
// dismiss, restore the workspace or go back to the task.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    required property NotchViewModel view
    required property var payload

    readonly property var texts: RecapTexts.morning(root.payload, root.view.now())

    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: parent.width
        spacing: 14

        NotchHeadline {
            width: parent.width
            iconSize: 50
            bundleID: root.texts.bundleID
            eyebrow: root.texts.eyebrow
            title: root.texts.title
            subtitle: root.texts.subtitle
        }

        // The summary box: never cut, it grows with the sentence.
        Rectangle {
            objectName: "summaryBox"
            width: parent.width
            height: summaryRow.implicitHeight + 18
            radius: 11
            color: Qt.rgba(1, 1, 1, 0.07)

            Item {
                id: summaryRow
                x: 12
                y: 9
                width: parent.width - 24
                implicitHeight: Math.max(summaryText.implicitHeight, oldText.opacity > 0 ? oldText.implicitHeight : 0)

                SymbolImage {
                    id: summarySymbol
                    objectName: "summarySymbol"
                    // On the first line's baseline.
                    y: Math.max(0, summaryText.baselineOffset - height + 2)
                    name: !!root.payload.summaryIsAI ? "apple.intelligence" : "chart.bar.fill"
                    color: Qt.rgba(1, 1, 1, 0.55)
                    pointSize: Theme.subheadline + 2
                }
                Text {
                    id: summaryText
                    objectName: "summaryText"
                    anchors.left: summarySymbol.right
                    anchors.leftMargin: 8
                    anchors.right: parent.right
                    text: root.payload.summary || ""
                    textFormat: Text.PlainText
                    color: Qt.rgba(1, 1, 1, 0.55)
                    font.pixelSize: Theme.subheadline
                    wrapMode: Text.Wrap
                }
                // The sentence that was there, fading out over the new one fading in.
                Text {
                    id: oldText
                    anchors.fill: summaryText
                    opacity: 0
                    textFormat: Text.PlainText
                    color: summaryText.color
                    font: summaryText.font
                    wrapMode: Text.Wrap
                }
                property string shown: root.payload.summary || ""
                onShownChanged: {
                    fade.stop();
                    fade.start();
                }
                property string previous
                Component.onCompleted: previous = shown
                SequentialAnimation {
                    id: fade
                    ScriptAction {
                        script: {
                            oldText.text = summaryRow.previous;
                            summaryRow.previous = summaryRow.shown;
                        }
                    }
                    ParallelAnimation {
                        NumberAnimation { target: oldText; property: "opacity"; from: 1; to: 0; duration: 250 }
                        NumberAnimation { target: summaryText; property: "opacity"; from: 0; to: 1; duration: 250 }
                    }
                }
            }
        }

        Row {
            anchors.right: parent.right
            spacing: 8
            NotchButton {
                objectName: "action:acknowledge"
                kind: "secondary"
                text: qsTr("Dismiss")
                onClicked: root.view.send("acknowledge")
            }
            NotchButton {
                id: primaryButton
                objectName: root.texts.primary ? "action:" + root.texts.primary.action : "noPrimary"
                visible: root.texts.primary !== null
                kind: "primary"
                text: root.texts.primary ? root.texts.primary.label : ""
                onClicked: root.view.send(root.texts.primary.action)
                contentItem: Row {
                    spacing: 6
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.texts.primary ? root.texts.primary.symbol : ""
                        color: primaryButton.surfaceColor
                        pointSize: Theme.callout + 1
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: primaryButton.text
                        textFormat: Text.PlainText
                        font: primaryButton.font
                        color: primaryButton.surfaceColor
                    }
                }
            }
        }
    }
}
