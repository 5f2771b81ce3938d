// The card area of the notch and island: the shown card (also while it folds away on a close),
// padded 22 at the sides and bottom and 10 at the top, 468 wide. Folded it is 0 high, faded and
// takes no clicks; the surface's clip hides what overflows.
import QtQuick
import Quenlot.Notch

Item {
    id: area

    required property NotchViewModel view
    readonly property bool expanded: view.isExpanded
    readonly property alias content: content

    width: 468
    height: expanded && content.caseName.length > 0 ? content.implicitHeight + 10 + 22 : 0
    Behavior on height { NumberAnimation { duration: area.view.duration; easing: area.view.easing } }
    // The fold's own fade, 0.15 s, for the card that folds away on a close or unfolds when the
    // same case comes back. A new card enters expanded: only its blur-fade brings it in.
    opacity: 0
    enabled: expanded
    // The fold also blurs the card by 6 points where the window draws with shaders.
    property real foldBlur: 0
    readonly property bool effects: GraphicsInfo.api !== GraphicsInfo.Software && GraphicsInfo.api !== GraphicsInfo.Unknown
    onExpandedChanged: {
        fold.stop();
        fade.to = expanded ? 1 : 0;
        unblur.to = expanded || !effects ? 0 : 6;
        fold.start();
    }
    ParallelAnimation {
        id: fold
        NumberAnimation { id: fade; target: area; property: "opacity"; duration: 150; easing.type: Easing.OutCubic }
        NumberAnimation { id: unblur; target: area; property: "foldBlur"; duration: 150; easing.type: Easing.OutCubic }
    }
    Component.onCompleted: opacity = expanded ? 1 : 0

    NotchContentView {
        id: content
        objectName: "notchContent"
        x: 22
        y: 10
        width: area.width - 44
        view: area.view
        caseName: area.view.shownCase
        payload: area.view.shown
        visible: caseName.length > 0
        onCardEntered: {
            fold.stop();
            area.opacity = area.expanded ? 1 : 0;
            area.foldBlur = 0;
        }
    }
    Loader {
        anchors.fill: content
        active: area.effects && Effects.blur !== null
        sourceComponent: Effects.blur
        onLoaded: {
            item.target = content;
            item.radius = Qt.binding(() => area.foldBlur);
        }
    }
}
