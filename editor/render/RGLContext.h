#pragma once
// Rendering contexts come from Qt: one fixed surface format, and every
// context shares display lists and textures with the application context.
#include <QSurfaceFormat>

#include <memory>

class QOpenGLContext;
class QSurface;

// Compatibility profile, RGBA with 8 alpha bits, depth 24, stencil 8,
// double buffered. Set as Qt's default format before the application object.
QSurfaceFormat R_glSurfaceFormat();

// Creates a context on the surface, sharing with shareWith when given, and
// checks that it can be made current (it is left not current). Null when
// any step fails.
std::unique_ptr<QOpenGLContext> R_glCreateContext(QSurface* surface, QOpenGLContext* shareWith = nullptr);
