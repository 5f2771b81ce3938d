#pragma once

// Journeys through the real quenlot program on the headless desktop: start it (Program), drive
// and watch the desktop (Desktop, TestWindow), be its tray (TrayHost), read its store
// (StoreReader), keep pictures (saveArtifact).
#include "Desktop.h"
#include "Program.h"
#include "StoreReader.h"
#include "TrayHost.h"

#include "platform/testing/Wait.h"
