// An application's icon by its identifier, `size` points square; the "app.dashed" symbol when
// no installed application has that identifier. Asked for again when the installed applications
// change (the desktop entries are read after start). Hidden from accessibility.
import QtQuick
import Quenlot.Notch

Image {
    property string bundleID
    property real size: 32

    width: size
    height: size
    source: Kit.appIcon(bundleID, Kit.applications)
    sourceSize: Qt.size(Math.ceil(size * 2), Math.ceil(size * 2))
    fillMode: Image.PreserveAspectFit
    smooth: true
    mipmap: true
    Accessible.ignored: true
}
