// Placeholder: the way back to the task after a drift.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("BACK TO YOUR TASK")
    title: payload.anchor ? payload.anchor.title : ""
    detail: payload.anchor ? payload.anchor.appName : ""
    actions: (payload.canLink ? [{ title: qsTr("Part of My Task"), action: "partOfTask" }] : []).concat([
        { title: qsTr("Not Now"), action: "snooze", kind: "tertiary" },
        { title: qsTr("Go Back"), action: "goBack", kind: "primary" }])
}
