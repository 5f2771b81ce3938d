// Placeholder: the field to park a thought.
import QtQuick
import Quenlot.Notch

CardPlaceholder {
    id: card
    eyebrow: qsTr("PARK A THOUGHT")
    title: payload.context ? payload.context.title : ""

    DraftField {
        view: card.view
        submitAction: "submitPark"
    }
}
