// Placeholder: the one-line question where the user was in the task.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    id: card
    eyebrow: qsTr("WHERE WERE YOU?")
    title: payload.context ? payload.context.title : ""
    detail: payload.reason ? payload.reason.kind : ""

    DraftField {
        view: card.view
        submitAction: "submitNote"
    }
}
