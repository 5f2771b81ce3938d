// A line of text whose digits each sit in a cell as wide as the widest digit, so a number that
// counts down or up keeps its width and its place (Qt 6.4 cannot ask the font for tabular
// figures). Other characters keep their own widths.
import QtQuick
import Quenlot.Notch

Item {
    id: root

    property string text
    property font font
    property color color: "white"
    property int horizontalAlignment: Text.AlignLeft

    // Digits one by one, everything between them as one run.
    readonly property var segments: {
        const parts = [];
        let run = "";
        for (const character of root.text) {
            if (character >= "0" && character <= "9") {
                if (run.length > 0) parts.push({ text: run, digit: false });
                run = "";
                parts.push({ text: character, digit: true });
            } else {
                run += character;
            }
        }
        if (run.length > 0) parts.push({ text: run, digit: false });
        return parts;
    }
    readonly property real cell: {
        let widest = 0;
        for (let digit = 0; digit <= 9; ++digit) widest = Math.max(widest, metrics.advanceWidth(String(digit)));
        return Math.ceil(widest);
    }

    // Measured here rather than by the row, which lays out only once it is in a window.
    implicitWidth: {
        let total = 0;
        for (const segment of segments) total += segment.digit ? cell : Math.ceil(metrics.advanceWidth(segment.text));
        return total;
    }
    implicitHeight: metrics.height
    Accessible.role: Accessible.StaticText
    Accessible.name: root.text

    FontMetrics { id: metrics; font: root.font }

    Row {
        id: row
        x: root.horizontalAlignment === Text.AlignRight ? root.width - width
         : root.horizontalAlignment === Text.AlignHCenter ? Math.round((root.width - width) / 2) : 0
        anchors.verticalCenter: parent.verticalCenter
        Repeater {
            model: root.segments
            delegate: Text {
                required property var modelData
                width: modelData.digit ? root.cell : Math.ceil(metrics.advanceWidth(modelData.text))
                horizontalAlignment: Text.AlignHCenter
                text: modelData.text
                textFormat: Text.PlainText
                color: root.color
                font: root.font
                Accessible.ignored: true
            }
        }
    }
}
