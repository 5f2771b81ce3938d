// A symbol by name, tinted.
import QtQuick

Item {
    id: symbol

    property string name
    property real size: 15
    property color color: palette.windowText

    implicitWidth: size
    implicitHeight: size

    Text {
        anchors.centerIn: parent
        text: {
            const glyphs = {
                "gearshape.fill": "⚙", "arrow.uturn.backward": "↩", "text.bubble.fill": "✎",
                "sun.horizon.fill": "☀", "hand.raised.fill": "✋", "info": "i", "folder.fill": "▰",
                "globe": "◍", "plus": "+", "minus.circle.fill": "⊖", "checkmark.circle.fill": "✔",
                "leaf": "❦", "scope": "◎", "bolt": "ϟ", "eye.slash": "◌", "camera.metering.none": "▣",
                "keyboard": "⌨", "mic.slash": "◖", "icloud.slash": "☁", "app.dashed": "▢",
            };
            return glyphs[symbol.name] !== undefined ? glyphs[symbol.name] : "•";
        }
        font.pixelSize: symbol.size
        font.bold: true
        color: symbol.color
    }
}
