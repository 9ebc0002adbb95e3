#pragma once
// A widget-capable application object for tests of menus and actions. It
// uses the offscreen platform unless one was chosen, and is made once and kept
// for the whole program (Qt allows one per process).
#include <QApplication>
#include <QtGlobal>

#include <clocale>

inline void EnsureOffscreenApp()
{
    if (QApplication::instance())
        return;
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "orvex_tests";
    static char* argv[] = {name, nullptr};
    new QApplication(argc, argv);
    // The application object takes the user's locale; numbers never do.
    std::setlocale(LC_NUMERIC, "C");
}

// The application object, made on first use.
inline QApplication& TestApp()
{
    EnsureOffscreenApp();
    return *static_cast<QApplication*>(QApplication::instance());
}
