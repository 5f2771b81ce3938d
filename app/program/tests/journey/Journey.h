#pragma once

// Journeys through the real quenlot program on the headless desktop: start it (Program), drive
// and watch the desktop (Desktop, TestWindow), find its notch on screen (Notch), be its tray
// (TrayHost, or XEmbedTray for the older kind), read its store (StoreReader), see which step the
// tour shows (Tour), keep pictures (saveArtifact), run it under the window managers users have
// (WindowManagers).
#include "Desktop.h"
#include "Notch.h"
#include "Program.h"
#include "StoreReader.h"
#include "Tour.h"
#include "TrayHost.h"
#include "WindowManagers.h"
#include "XEmbedTray.h"

#include "platform/testing/Wait.h"
