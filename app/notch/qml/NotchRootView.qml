// The whole content of the notch panel: one surface for the model's look (the notch, the island,
// the glass island or the pill), hanging from the top centre; the compact activity beside the
// closed notch and the card while there is content. It reports hover and the surface's frame
// back into the model. Windows embed it, scaled, over a demo model of their own.
import QtQuick
import Quenlot.Notch
import QtQuick.Templates as T

T.Control {
    id: root

    required property QtObject notch
    property bool reduceMotion: Kit.reduceMotion
    readonly property NotchViewModel view: viewModel
    readonly property Item surface: surfaceLoader.item

    anchors.fill: parent
    padding: 0
    palette.windowText: "white"
    palette.window: "black"

    NotchViewModel {
        id: viewModel
        model: root.notch
        reduceMotion: root.reduceMotion
    }

    contentItem: Loader {
        id: surfaceLoader
        sourceComponent: {
            switch (viewModel.style) {
            case "pill": return pill;
            case "island": return island;
            case "glassIsland": return glassIsland;
            }
            return notchSurface;
        }
    }

    Component { id: notchSurface; NotchSurface { view: viewModel } }
    Component { id: island; IslandSurface { view: viewModel; glass: false } }
    Component { id: glassIsland; IslandSurface { view: viewModel; glass: true } }
    Component { id: pill; PillSurface { view: viewModel } }
}
