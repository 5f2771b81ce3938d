// A key of the settings lists: a folder tile for a project, a globe for a site, else the
// application's icon; then its text, verbatim.
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: label

    // {kind, text, bundleID}, from the pane's keyLabel().
    property var parts: ({})
    property string iconSource
    property int pixelSize: 13
    property bool bold: false

    spacing: 10

    Tile {
        visible: label.parts.kind === "project"
        symbol: "folder.fill"
        colorName: "indigo"
        size: 22
    }
    Item {
        visible: label.parts.kind === "site"
        implicitWidth: 22
        implicitHeight: 22
        SymbolImage {
            anchors.centerIn: parent
            name: "globe"
            size: 15
            color: palette.placeholderText
        }
    }
    AppIcon {
        visible: label.parts.kind === "app"
        source: label.iconSource
        size: 22
    }
    Text {
        Layout.fillWidth: true
        text: label.parts.text !== undefined ? label.parts.text : ""
        textFormat: Text.PlainText
        elide: Text.ElideMiddle
        maximumLineCount: 1
        font.pixelSize: label.pixelSize
        font.bold: label.bold
        color: palette.windowText
    }
}
