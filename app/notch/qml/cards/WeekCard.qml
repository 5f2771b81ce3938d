// Placeholder: the week review.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("YOUR WEEK")
    title: qsTr("%1 focus sessions").arg(payload.sessions || 0)
    actions: [{ title: qsTr("Have a Good Weekend"), action: "acknowledge", kind: "primary" }]
}
