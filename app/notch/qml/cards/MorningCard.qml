// Placeholder: the recap of the previous day.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("GOOD MORNING")
    title: payload.summary || ""
    detail: payload.context ? payload.context.title : ""
    actions: [{ title: qsTr("Dismiss"), action: "acknowledge", kind: "tertiary" }].concat(
        payload.canRestore ? [{ title: qsTr("Restore Workspace"), action: "restoreWorkspace", kind: "primary" }]
        : payload.context ? [{ title: qsTr("Go Back"), action: "goBack", kind: "primary" }] : [])
}
