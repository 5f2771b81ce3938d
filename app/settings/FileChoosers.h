#pragma once

// Qt Quick's own file and folder choosers. Qt shows them wherever the desktop offers no chooser
// of its own (Openbox, Xfce...), and falls back to them whenever the desktop's chooser fails to
// show. They are QML files that import modules of their own (Qt.labs.folderlistmodel among
// them); where one is missing, the chooser cannot be made, and Qt 6.4's open() then reads
// through a null pointer. So a chooser is opened only where these load.
class QQmlEngine;

namespace quenlot {

// Whether the file and the folder chooser load in `engine`; when they do not, the reason is
// logged.
bool quickChoosersLoad(QQmlEngine& engine);

} // namespace quenlot
