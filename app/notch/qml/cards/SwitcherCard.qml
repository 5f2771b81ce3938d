// Placeholder: the hover task switcher, one button per action a row or the card sends.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    id: card
    readonly property var current: payload.current || null
    readonly property var firstRecent: payload.recent && payload.recent.length > 0 ? payload.recent[0] : null
    readonly property var firstProject: payload.projects && payload.projects.length > 0 ? payload.projects[0] : null

    eyebrow: qsTr("SWITCH TASK")
    title: current ? current.context.title : ""
    detail: payload.currentProject || ""
    actions: {
        let list = [];
        if (firstRecent) {
            list.push({ title: firstRecent.context.title, action: "switchTo", argument: firstRecent.id });
            if (firstRecent.canRestore)
                list.push({ title: qsTr("Restore Workspace"), action: "restoreTask", argument: firstRecent.id });
            list.push({ title: qsTr("Pin as My Task"), action: "pin", argument: firstRecent.id });
        }
        if (firstProject) {
            list.push({ title: firstProject.name, action: "switchToProject", argument: firstProject.key });
            if (firstProject.canRestore)
                list.push({ title: qsTr("Restore Workspace"), action: "restoreProject", argument: firstProject.key });
            list.push({ title: qsTr("Pin as My Task"), action: "pinProject", argument: firstProject.key });
        }
        if (current) {
            list.push(payload.isPinned ? { title: qsTr("Unpin"), action: "unpin" }
                                       : { title: qsTr("Not a Task"), action: "notATask" });
        }
        list.push(payload.focus ? { title: qsTr("Stop Focus"), action: "stopFocus", kind: "primary" }
                                : { title: qsTr("Focus %1 min").arg(payload.focusMinutes), action: "startFocus", kind: "primary" });
        return list;
    }

    MouseArea {
        width: parent.width
        height: 1
        hoverEnabled: true
        onPositionChanged: mouse => card.view.model.hoverTick(mapToItem(null, mouse.x, mouse.y))
    }
}
