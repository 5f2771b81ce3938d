// Placeholder: the offer to switch to gentler reminders.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("REMINDERS")
    title: qsTr("Switch to gentle reminders?")
    actions: [{ title: qsTr("Keep As Is"), action: "acknowledge", kind: "tertiary" },
              { title: qsTr("Switch to Gentle"), action: "acceptGentle", kind: "primary" }]
}
