// The type sizes and colours every Quenlot view shares. Sizes in points (pixels at scale 1),
// as the desktop's text styles are named: headline, subheadline, callout, caption.
pragma Singleton
import QtQuick
import Quenlot.Notch

QtObject {
    readonly property int headline: 13
    readonly property int subheadline: 11
    readonly property int body: 13
    readonly property int callout: 12
    readonly property int caption: 10
    readonly property int caption2: 10
    readonly property int title: 17

    // The primary text colour of the dark surfaces every view of the notch draws on.
    readonly property color primary: "white"
    readonly property color accent: "#0a84ff"
    readonly property color orange: "#ff9f0a"
}
