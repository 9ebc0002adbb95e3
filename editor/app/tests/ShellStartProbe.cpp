// Starts the application once in a process of its own and reports what the
// start-up asked and whether it came up: for settings a process reads only
// once (the OpenGL version the driver reports). Boxes are answered with
// their default answer and written to standard output.
#include <QApplication>
#include <QSurfaceFormat>

#include <sys/resource.h>

#include <clocale>
#include <cstdio>
#include <string>

#include "editor/app/COrvexApp.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "editor/render/RGLContext.h"
#include "foundation/CPromptService.h"

namespace {
class PrintedPrompts final : public CPromptService {
public:
    int Ask(const PromptRequest& r) override
    {
        std::printf("BOX %s|%s\n", r.caption.c_str(), r.text.c_str());
        std::fflush(stdout);
        return DefaultAnswer(r.buttons);
    }
    bool AskLine(const char*, const char*, CString&) override { return false; }
};
}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: shell_start_probe PROGRAM_FOLDER|- [--save-past-size-limit MAP]\n");
        return 2;
    }
    QSurfaceFormat::setDefaultFormat(R_glSurfaceFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    PrintedPrompts prompts;
    CPromptService::Install(&prompts);
    COrvexApp::Options options;
    // "-": the program's own folder, as the editor finds it.
    if (std::string(argv[1]) != "-")
        options.programFolder = argv[1];
    options.show = false;
    int rc;
    {
        COrvexApp app;
        const bool started = app.InitInstance({}, options);
        std::printf(started ? "STARTED\n" : "FAILED\n");
        rc = started ? 0 : 1;
        // After the start, a save of a map larger than the file-size limit.
        if (started && argc > 3 && std::string(argv[2]) == "--save-past-size-limit") {
            std::fflush(stdout);
            rlimit saved;
            getrlimit(RLIMIT_FSIZE, &saved);
            rlimit small = saved;
            small.rlim_cur = 256;
            setrlimit(RLIMIT_FSIZE, &small);
            COrvexDoc doc;
            CString error;
            const bool ok = MAP_SaveDocument(&doc, argv[3], &error);
            setrlimit(RLIMIT_FSIZE, &saved);
            std::printf(ok ? "SAVED\n" : "SAVE FAILED %s\n", error.c_str());
        }
    }
    CPromptService::Install(nullptr);
    return rc;
}
