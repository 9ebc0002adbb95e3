#pragma once
// A Qt context on its surface (the application context on its offscreen
// surface, or a view's context on its window).
#include "editor/render/IGLContextBinding.h"

class QOpenGLContext;
class QSurface;

class CQtGLBinding final : public IGLContextBinding {
public:
    CQtGLBinding(QOpenGLContext* context, QSurface* surface) : m_context(context), m_surface(surface) {}
    bool MakeCurrent() override;
    void DoneCurrent() override;

private:
    QOpenGLContext* m_context;
    QSurface* m_surface;
};
