#include "editor/render/RGLContext.h"

#include <QOpenGLContext>
#include <QSurface>

QSurfaceFormat R_glSurfaceFormat()
{
    QSurfaceFormat f;
    f.setRenderableType(QSurfaceFormat::OpenGL);
    f.setProfile(QSurfaceFormat::CompatibilityProfile);
    f.setRedBufferSize(8);
    f.setGreenBufferSize(8);
    f.setBlueBufferSize(8);
    f.setAlphaBufferSize(8);
    f.setDepthBufferSize(24);
    f.setStencilBufferSize(8);
    f.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    return f;
}

std::unique_ptr<QOpenGLContext> R_glCreateContext(QSurface* surface, QOpenGLContext* shareWith)
{
    if (!surface) return nullptr;
    auto ctx = std::make_unique<QOpenGLContext>();
    ctx->setFormat(R_glSurfaceFormat());
    if (shareWith) ctx->setShareContext(shareWith);
    if (!ctx->create()) return nullptr;
    if (shareWith && !ctx->shareContext()) return nullptr;  // views rely on the shared lists and textures
    if (!ctx->makeCurrent(surface)) return nullptr;
    ctx->doneCurrent();
    return ctx;
}
