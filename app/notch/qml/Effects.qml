// The effects the views draw where the scene is drawn by the GPU: a blur and an icon's shadow,
// each a component whose item the view lays over (or under) a `target` item. Qt Quick's
// software renderer has no shaders, and a desktop without Qt's graphical effects module still
// draws everything else: a view uses them only where its window's GraphicsInfo.api is not
// Software and the effect loaded, and keeps to opacity and scale elsewhere.
pragma Singleton
import QtQuick

QtObject {
    readonly property Component blur: load("effects/BlurEffect.qml")
    readonly property Component shadow: load("effects/ShadowEffect.qml")

    function load(url) {
        const component = Qt.createComponent(url);
        if (component.status === Component.Ready) return component;
        console.warn("Effets graphiques indisponibles :", component.errorString());
        return null;
    }
}
