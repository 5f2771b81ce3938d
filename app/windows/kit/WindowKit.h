#pragma once

// The window kit's QML module, "Quenlot.Windows", lives in a static library whose resources
// sit under "qrc:/qt/qml". Every engine that loads windows is prepared once with this: it keeps
// the module's type registrations linked in and adds that resource folder to the engine's
// import path (Qt 6.4 does not search it by itself), and readies the notch views' kit, whose
// symbols and application icons the windows draw.
class QQmlEngine;

namespace quenlot {

void registerWindowKit(QQmlEngine& engine);

} // namespace quenlot
