#pragma once

// Shows a file or folder in the desktop's file manager, selected in its parent folder, through
// the file-manager interface on the session bus (org.freedesktop.FileManager1.ShowItems); where
// no file manager answers it, the folder is opened with the user's default handler instead.
#include "platform/Workspace.h"

#include <QDBusConnection>

#include <filesystem>
#include <functional>

namespace quenlot {

// Returns at once. `done` (optional) runs on the GUI thread with whether the file manager took
// the request (false: the folder was handed to the workspace).
void revealInFileManager(const std::filesystem::path& item, platform::Workspace& workspace,
                         const QDBusConnection& bus = QDBusConnection::sessionBus(),
                         std::function<void(bool)> done = {});

} // namespace quenlot
