// Placeholder: the morning day plan, one toggle per candidate task.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: qsTr("PLAN YOUR DAY")
    title: qsTr("%1 picked").arg(payload.pickedCount || 0)
    actions: (payload.items || []).map(item => ({ title: (item.isPicked ? "✓ " : "") + item.title,
                                                  action: "toggleDayTask", argument: item.id }))
             .concat([{ title: qsTr("Not Today"), action: "acknowledge", kind: "tertiary" },
                      { title: qsTr("Start My Day"), action: "confirmDay", kind: "primary" }])
}
