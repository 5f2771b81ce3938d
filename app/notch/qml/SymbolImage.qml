// A symbol image by its name ("checkmark.circle", "calendar", ...) in one colour, `pointSize`
// points square. Decoration: hidden from accessibility.
import QtQuick
import Quenlot.Notch

Image {
    id: image

    property string name
    property color color: "white"
    property real pointSize: 22
    // Swap to a new `name` with the replace effect: the new symbol grows in from smaller and
    // fades up (not on the first name). Rows rebuilt for each new payload keep what they showed
    // in `replaceMemory` (an object the card holds) under `replaceKey`, so a symbol that comes
    // back different from before still swaps in.
    property bool replaceEffect: false
    property var replaceMemory: null
    property string replaceKey

    width: pointSize
    height: pointSize
    source: name.length > 0 ? Kit.symbol(name, color) : ""
    sourceSize: Qt.size(Math.ceil(pointSize * 2), Math.ceil(pointSize * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    Accessible.ignored: true

    property bool _shown: false
    function remember(swapIfChanged) {
        if (!replaceEffect) return;
        const before = replaceMemory && replaceKey.length > 0 ? replaceMemory[replaceKey] : undefined;
        if (swapIfChanged && before !== undefined && before !== name) replace.restart();
        if (replaceMemory && replaceKey.length > 0) replaceMemory[replaceKey] = name;
    }
    Component.onCompleted: {
        remember(true);
        _shown = true;
    }
    onNameChanged: {
        if (!_shown) return;
        if (replaceEffect && !replaceMemory) replace.restart();
        remember(true);
    }
    ParallelAnimation {
        id: replace
        NumberAnimation { target: image; property: "scale"; from: 0.6; to: 1; duration: 300; easing.type: Easing.OutBack }
        NumberAnimation { target: image; property: "opacity"; from: 0; to: 1; duration: 180; easing.type: Easing.OutCubic }
    }
}
