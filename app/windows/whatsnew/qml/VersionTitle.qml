// The application's name with its version: the name in bold at `size`, "v" and the version
// lighter and smaller beside it, on the same baseline.
import QtQuick

Row {
    id: title

    property real size: 30
    property string appDisplayName: "Quenlot"
    property string version: "1.0"

    spacing: 0.22 * size

    Text {
        id: name
        text: title.appDisplayName
        textFormat: Text.PlainText
        font.pixelSize: title.size
        font.bold: true
        color: sys.windowText
    }
    Text {
        objectName: "version"
        text: "v" + title.version
        textFormat: Text.PlainText
        font.pixelSize: 0.66 * title.size
        font.weight: Font.Light
        color: sys.placeholderText
        // On the name's baseline.
        y: name.baselineOffset - baselineOffset
    }

    SystemPalette { id: sys }
}
