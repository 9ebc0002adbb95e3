#pragma once
// A headless OpenGL compatibility context on an EGL pbuffer (Mesa's
// surfaceless platform: no display needed), for tests that draw for real.
#include "editor/render/IGLContextBinding.h"

#include <EGL/egl.h>

class EglContext final : public IGLContextBinding {
public:
    // Shares display lists and textures with shareWith when given.
    explicit EglContext(int width = 64, int height = 64, const EglContext* shareWith = nullptr);
    ~EglContext() override;
    EglContext(const EglContext&) = delete;
    EglContext& operator=(const EglContext&) = delete;

    bool IsValid() const { return m_context != EGL_NO_CONTEXT && m_surface != EGL_NO_SURFACE; }
    bool MakeCurrent() override;
    void DoneCurrent() override;

private:
    EGLDisplay m_display = EGL_NO_DISPLAY;
    EGLContext m_context = EGL_NO_CONTEXT;
    EGLSurface m_surface = EGL_NO_SURFACE;
};
