#include "notch/SceneGraph.h"

#include "platform/Log.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include <xcb/xcb.h>

namespace quenlot {
namespace {

// The renderer's name (GL_RENDERER) where a context can be made and made current, which Qt
// Quick's OpenGL renderer needs first; nothing where it cannot.
std::optional<std::string> openGLRenderer() {
    QOpenGLContext context;
    if (!context.create()) return std::nullopt;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return std::nullopt;
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string renderer = name != nullptr ? name : "";
    context.doneCurrent();
    return renderer;
}

// What the X server offers OpenGL: whether GLX is there at all, and whether it lets a client's
// OpenGL reach a graphics card (DRI3 or DRI2); without those, Mesa draws with the processor.
// Nothing when the display is not X11. Asked over the program's own connection, without loading
// any OpenGL driver, whose code would stay mapped for the program's life.
struct X11OpenGL {
    bool glx = false;
    bool directRendering = false;
};
std::optional<X11OpenGL> x11OpenGL() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 != nullptr ? x11->connection() : nullptr;
    if (connection == nullptr) return std::nullopt;
    const auto present = [connection](std::string_view name) {
        const auto cookie = xcb_query_extension(connection, static_cast<std::uint16_t>(name.size()), name.data());
        xcb_query_extension_reply_t* reply = xcb_query_extension_reply(connection, cookie, nullptr);
        const bool found = reply != nullptr && reply->present != 0;
        std::free(reply);
        return found;
    };
    return X11OpenGL{present("GLX"), present("DRI3") || present("DRI2")};
}

} // namespace

bool isSoftwareRasterizer(std::string_view renderer) {
    std::string lower(renderer);
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    // Mesa's rasterizers on the processor: llvmpipe ("llvmpipe (LLVM 15.0.6, 256 bits)"),
    // softpipe, and the classic one ("Software Rasterizer", the swrast driver). A GPU whose
    // driver names LLVM ("AMD Radeon ... LLVM 15.0.6") is not one of them.
    constexpr std::array names{"llvmpipe", "softpipe", "software rasterizer", "swrast"};
    return std::any_of(names.begin(), names.end(), [&](const char* name) { return lower.find(name) != std::string::npos; });
}

SceneGraphBackend chooseSceneGraphBackend(const platform::Logger& log) {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        return SceneGraphBackend::chosenByUser;
    }
    // An X server that gives no graphics card to OpenGL needs no look at a context: Qt's own
    // switch (QT_XCB_GL_INTEGRATION=none) or a server without GLX leaves no OpenGL at all.
    enum class OpenGL { none, processor, card };
    auto openGL = OpenGL::none;
    const auto x11 = x11OpenGL();
    if (x11 && !x11->directRendering) {
        if (x11->glx && qEnvironmentVariable("QT_XCB_GL_INTEGRATION") != QLatin1String("none")) {
            openGL = OpenGL::processor;
        }
    } else if (const auto renderer = openGLRenderer()) {
        openGL = isSoftwareRasterizer(*renderer) ? OpenGL::processor : OpenGL::card;
    }
    if (openGL == OpenGL::card) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        log.info("Rendu : OpenGL");
        return SceneGraphBackend::openGL;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    if (openGL == OpenGL::processor) {
        // OpenGL drawn by the processor: the blur and the shadows cost more there than they
        // show, and its code and threads weigh more than the rest of the program together.
        log.notice("OpenGL sans carte graphique : rendu logiciel, sans flou ni ombres");
    } else {
        log.notice("OpenGL indisponible : rendu logiciel, sans flou ni ombres");
    }
    return SceneGraphBackend::software;
}

} // namespace quenlot
