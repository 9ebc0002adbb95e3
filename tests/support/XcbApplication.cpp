#include "tests/support/XcbApplication.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDeadlineTimer>
#include <QSurfaceFormat>
#include <QTimer>

#include <dlfcn.h>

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
    // A window's asked-for update goes out at the next turn of the event
    // loop, not after an idle wait: a drained queue then has no paint left.
    setenv("QT_QPA_UPDATE_IDLE_TIME", "0", 1);
    // What Mesa's GLX keeps per display lives in the X extension library,
    // which the GL dispatch library unloads with its vendor library at exit,
    // before the sanitizer's leak report: held here, the report can name it.
    dlopen("libXext.so.6", RTLD_NOW | RTLD_NODELETE);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QSurfaceFormat::setDefaultFormat(R_glSurfaceFormat());
    static int argc = 3;
    static char arg0[] = "tests", arg1[] = "-platform", arg2[] = "xcb";
    static char* argv[] = {arg0, arg1, arg2, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    return app != nullptr;
}

void DrainEvents()
{
    if (!QCoreApplication::instance())
        return;
    // A bound only against a program that posts for ever.
    for (int round = 0; round < 1000; ++round) {
        // The round trip brings in what the server sent for earlier requests.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QGuiApplication::sync();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QAbstractEventDispatcher* dispatcher = QAbstractEventDispatcher::instance();
        bool handled = dispatcher && dispatcher->processEvents(QEventLoop::AllEvents);
        // Posted events the dispatcher's pass left behind count as work too.
        QCoreApplication::sendPostedEvents();
        handled = (dispatcher && dispatcher->processEvents(QEventLoop::AllEvents)) || handled;
        if (!handled)
            return;
    }
}

bool WaitFor(const std::function<bool()>& condition, int failSafeMs)
{
    QDeadlineTimer deadline(failSafeMs);
    DrainEvents();
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        // Sleeps in the event loop between looks, handling what arrives.
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
        DrainEvents();
    }
    return true;
}
