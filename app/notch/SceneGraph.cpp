#include "notch/SceneGraph.h"

#include "platform/Log.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QQuickWindow>
#include <QSGRendererInterface>

namespace quenlot {
namespace {

// Whether a context can be made and made current: what Qt Quick's OpenGL renderer needs first.
bool openGLWorks() {
    QOpenGLContext context;
    if (!context.create()) return false;
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return false;
    context.doneCurrent();
    return true;
}

} // namespace

SceneGraphBackend chooseSceneGraphBackend(const platform::Logger& log) {
    if (qEnvironmentVariableIsSet("QT_QUICK_BACKEND") || qEnvironmentVariableIsSet("QSG_RHI_BACKEND")) {
        return SceneGraphBackend::chosenByUser;
    }
    if (openGLWorks()) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        log.info("Rendu : OpenGL");
        return SceneGraphBackend::openGL;
    }
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    log.notice("OpenGL indisponible : rendu logiciel, sans flou ni ombres");
    return SceneGraphBackend::software;
}

} // namespace quenlot
