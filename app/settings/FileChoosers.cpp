#include "settings/FileChoosers.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

namespace quenlot {

bool quickChoosersLoad(QQmlEngine& engine) {
    // What Qt loads on open(), from the same place and through the engine's file selectors (the
    // program's style picks its own variant), compiled with every module it imports but not made.
    // The engine keeps them compiled for the chooser that opens next.
    for (const char* chooser : {"FileDialog", "FolderDialog"}) {
        QQmlComponent component(
            &engine, QUrl(QStringLiteral("qrc:/qt-project.org/imports/QtQuick/Dialogs/quickimpl/qml/%1.qml")
                              .arg(QLatin1String(chooser))));
        if (!component.isReady()) {
            qWarning("File choosers cannot be shown: %s", qPrintable(component.errorString()));
            return false;
        }
    }
    return true;
}

} // namespace quenlot
