// The soft glow behind a page: its colour at 16 % fading to clear over 420 points, centred at
// three quarters of the width and a third of the height. A new colour fades in over 0.4 s.
import Quenlot.Windows
import QtQuick

RadialGlow {
    id: backdrop

    strength: 0.16
    centerX: 0.75
    centerY: 0.35
    radius: 420
    Accessible.ignored: true

    Behavior on color {
        ColorAnimation { duration: 400; easing.type: Easing.InOutQuad }
    }
}
