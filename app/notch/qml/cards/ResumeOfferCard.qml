// Placeholder: the note left last time, and the way back into the task.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("PICK UP WHERE YOU LEFT OFF")
    title: payload.context ? payload.context.title : ""
    detail: payload.note || ""
    actions: [{ title: qsTr("Dismiss"), action: "acknowledge", kind: "tertiary" }].concat(
        payload.canRestore ? [{ title: qsTr("Restore Workspace"), action: "restoreWorkspace", kind: "primary" }]
        : payload.reason !== "returned" ? [{ title: qsTr("Go Back"), action: "goBack", kind: "primary" }] : [])
}
