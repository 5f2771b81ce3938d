// One gesture of the tour: a check once done, else an empty circle, with its title and caption.
import Quenlot.Windows
import Quenlot.Notch
import QtQuick
import QtQuick.Layouts

RowLayout {
    id: row

    property bool isDone
    property string title
    property string caption

    spacing: 12

    // The check replaces the empty circle with the symbols' replace effect.
    SymbolImage {
        objectName: "tourSymbol"
        Layout.alignment: Qt.AlignTop
        Layout.preferredWidth: 20
        Layout.preferredHeight: 20
        pointSize: 20
        name: row.isDone ? "checkmark.circle.fill" : "circle"
        color: row.isDone ? SystemColors.green : sys.placeholderText
        replaceEffect: true
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Text {
            textFormat: Text.PlainText
            Layout.fillWidth: true
            text: row.title
            font.pixelSize: TextStyles.headline
            font.weight: Font.DemiBold
            color: sys.windowText
            wrapMode: Text.Wrap
        }
        Text {
            objectName: "caption"
            Layout.fillWidth: true
            text: row.caption
            textFormat: Text.PlainText
            font.pixelSize: TextStyles.body
            color: sys.placeholderText
            wrapMode: Text.Wrap
        }
    }

    SystemPalette { id: sys }
}
