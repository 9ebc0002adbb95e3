#include "tests/support/XcbApplication.h"

#include <QApplication>
#include <QSurfaceFormat>

#include <clocale>
#include <cstdlib>

#include "editor/render/RGLContext.h"

bool HasXDisplay()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d;
}

bool EnsureXcbApplication()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        return true;
    if (QCoreApplication::instance())
        return false;
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(R_glSurfaceFormat());
    static int argc = 3;
    static char arg0[] = "tests", arg1[] = "-platform", arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return app != nullptr;
}
