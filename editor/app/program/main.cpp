// The editor program: the application object on a Qt application with the
// one surface format every OpenGL context of the editor uses.
#include <QApplication>
#include <QSurfaceFormat>

#include <clocale>
#include <vector>

#include "editor/app/COrvexApp.h"
#include "editor/app/CQtPromptService.h"
#include "editor/render/RGLContext.h"
#include "foundation/CPromptService.h"

int main(int argc, char** argv)
{
    QSurfaceFormat::setDefaultFormat(R_glSurfaceFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    QApplication::setApplicationName("Orvex");
    // Map text and settings are read and written with '.' decimals whatever
    // the user's locale.
    std::setlocale(LC_NUMERIC, "C");
    CQtPromptService prompts;
    CPromptService::Install(&prompts);

    std::vector<CString> args;
    for (int i = 1; i < argc; ++i)
        args.emplace_back(argv[i]);
    int rc = 1;
    {
        COrvexApp app;
        if (app.InitInstance(args, COrvexApp::Options{})) {
            rc = QApplication::exec();
            app.ExitInstance();
        }
    }
    CPromptService::Install(nullptr);
    return rc;
}
