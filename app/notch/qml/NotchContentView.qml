// The card for a content case, with the countdown bar 14 points below it while a countdown
// runs and the user is not typing.
//
// THE CARD CONTRACT. Every card in cards/ (and the toast) is an Item built here with:
//   view     (NotchViewModel, required): the notch. view.model is the NotchModel: its draft,
//            isInputActive, selectAllToken, userHasEdited and hoverTick(point) are the ones a
//            card reads or calls. Kit gives symbols, app icons, app names and timeAgoText.
//   payload  (object, required): the case's fields as NotchQmlValues.h lists them (names as in
//            C++, dates in seconds since 2001-01-01, absent optionals null, arrays in order).
//            A payload of the same case replaces the object and keeps the card; another case
//            builds a new card.
// Its width is set here (the surface's card width less padding); it sets its implicitHeight,
// except the day plan: its height is set here to what its panel leaves it
// (view.dayPlanCardHeight), and its rows are view.dayPlanRowHeight high, 2 apart.
// Actions: view.send(name[, argument]) with the action's case name, e.g. view.send("goBack"),
// view.send("switchTo", task.id), view.send("toggleThought", item.id),
// view.send("submitNote", view.model.draft); it returns false for an unknown name or argument.
// Keyboard (the question and park cards): the field shows view.model.draft and writes it back on
// every edit; it holds the active focus while view.model.isInputActive is true (the panel then
// has the keyboard); a click on it while that is false sends "activateInput"; Return sends the
// submit action with the draft, Escape sends "dismissQuestion"; a change of
// view.model.selectAllToken selects all its text. Every text taken from the payload or the user
// is Text.PlainText.
import QtQuick
import Quenlot.Notch
import "cards"

Item {
    id: root

    required property NotchViewModel view
    property string caseName
    property var payload: ({})

    readonly property Item card: loader.item
    // Blurs only where the window draws with shaders.
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    // A new card came in (another case than the one before, or after none).
    signal cardEntered()

    implicitWidth: 424
    implicitHeight: column.implicitHeight

    Column {
        id: column
        width: root.width
        spacing: 14

        Item {
            width: parent.width
            height: loader.height

            Loader {
                id: loader
                objectName: "cardLoader"
                // The entrance's blur, in points; drawn only where the GPU draws.
                property real blur: 0
                width: parent.width
                height: root.caseName === "dayPlan" && root.view.dayPlanCardHeight > 0 ? root.view.dayPlanCardHeight
                                                                                     : (item ? item.implicitHeight : 0)
                sourceComponent: {
                    switch (root.caseName) {
                    case "breadcrumb": return breadcrumb;
                    case "question": return question;
                    case "resumeOffer": return resumeOffer;
                    case "toast": return toast;
                    case "switcher": return switcher;
                    case "morning": return morning;
                    case "park": return park;
                    case "parked": return parked;
                    case "dayPlan": return dayPlan;
                    case "week": return week;
                    case "gentleSuggestion": return gentleSuggestion;
                    }
                    return null;
                }
                // A new card comes in with the blur-fade.
                onLoaded: {
                    enter.restart();
                    root.cardEntered();
                }
            }
            Loader {
                anchors.fill: loader
                active: root.effects && Effects.blur !== null
                sourceComponent: Effects.blur
                onLoaded: {
                    item.target = loader;
                    item.radius = Qt.binding(() => loader.blur);
                }
            }
        }

        CountdownBar {
            id: bar
            width: parent.width
            visible: opacity > 0
            opacity: root.view.showsCountdownBar ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 200; easing.type: Easing.OutCubic } }

            Timer {
                // At most 30 redraws a second, none while paused or hidden.
                interval: 33
                repeat: true
                triggeredOnStart: true
                running: bar.visible && !root.view.countdownPaused
                onTriggered: bar.fraction = root.view.countdownFraction()
            }
            Connections {
                target: root.view
                function onCountdownChanged() { bar.fraction = root.view.countdownFraction() }
            }
        }
    }

    ParallelAnimation {
        id: enter
        NumberAnimation { target: loader; property: "blur"; from: root.effects ? 6 : 0; to: 0; duration: root.view.duration; easing: root.view.easing }
        NumberAnimation { target: loader.item; property: "opacity"; from: 0; to: 1; duration: root.view.duration; easing: root.view.easing }
        NumberAnimation { target: loader.item; property: "scale"; from: 0.96; to: 1; duration: root.view.duration; easing: root.view.easing }
    }

    Component { id: breadcrumb; BreadcrumbCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: question; QuestionCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: resumeOffer; ResumeOfferCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: toast; ToastView { toast: root.payload; transformOrigin: Item.Top } }
    Component { id: switcher; SwitcherCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: morning; MorningCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: park; ParkCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: parked; ParkedCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: dayPlan; DayPlanCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: week; WeekCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
    Component { id: gentleSuggestion; GentleSuggestionCard { view: root.view; payload: root.payload; transformOrigin: Item.Top } }
}
