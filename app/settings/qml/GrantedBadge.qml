// A granted permission: a green check and "Granted".
import QtQuick
import QtQuick.Layouts

RowLayout {
    spacing: 4
    SymbolImage { name: "checkmark.circle.fill"; size: 13; color: "#34c759" }
    Text { text: qsTr("Granted"); font.pixelSize: 13; color: "#34c759"; textFormat: Text.PlainText }
}
