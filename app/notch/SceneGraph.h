#pragma once

// How Qt Quick draws the program's windows: with OpenGL where the display offers a working
// context on a graphics card (the blur and the shadows need its shaders), else with Qt's
// software renderer, so that a desktop without OpenGL still shows every view instead of black
// windows, and one whose OpenGL is drawn by the processor keeps its memory and time.
#include <string_view>

namespace platform {
class Logger;
}

namespace quenlot {

enum class SceneGraphBackend { openGL, software, chosenByUser };

// Picks the backend once, before the first Qt Quick window exists, and says in `log` which one
// and why when it is not OpenGL. QT_QUICK_BACKEND or QSG_RHI_BACKEND set by the user win.
SceneGraphBackend chooseSceneGraphBackend(const platform::Logger& log);

// Whether an OpenGL renderer's name (GL_RENDERER) is one of Mesa's rasterizers on the processor.
bool isSoftwareRasterizer(std::string_view renderer);

} // namespace quenlot
