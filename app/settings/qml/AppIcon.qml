// An application's icon from the desktop's theme or an icon file, with a plain fallback.
import QtQuick

Item {
    id: icon

    property string source  // a theme name or an absolute path; empty for none
    property real size: 22
    // Whether the plain fallback symbol stands in for a missing icon; a caller with a fallback
    // of its own turns it off and follows `missing`.
    property bool fallbackSymbol: true
    readonly property bool missing: image.status !== Image.Ready

    implicitWidth: size
    implicitHeight: size

    Image {
        id: image
        anchors.fill: parent
        sourceSize: Qt.size(icon.size * 2, icon.size * 2)
        // A file too goes through the program's reading, which takes only regular files of a
        // bounded size: Qt's own would wait on a named pipe for good.
        source: icon.source.length === 0 ? "" : "image://appicon/" + icon.source
        fillMode: Image.PreserveAspectFit
        asynchronous: true
    }
    SymbolImage {
        anchors.centerIn: parent
        visible: icon.fallbackSymbol && icon.missing
        name: "app.dashed"
        size: icon.size * 0.8
        color: palette.placeholderText
    }
}
