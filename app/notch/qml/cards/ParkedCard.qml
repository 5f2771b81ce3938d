// Placeholder: the digest of parked thoughts, one toggle per thought.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    eyebrow: payload.moment === "evening" ? qsTr("BEFORE YOU GO") : qsTr("PARKED THOUGHTS")
    title: qsTr("%n parked thought(s)", "", payload.items ? payload.items.length : 0)
    actions: (payload.items || []).map(item => ({ title: (item.isDone ? "✓ " : "") + item.text,
                                                  action: "toggleThought", argument: item.id }))
             .concat([{ title: qsTr("Later"), action: "acknowledge", kind: "primary" }])
}
