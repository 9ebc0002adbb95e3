// Time from the command line to the first drawn frame of an imported map:
// the editor starts on the run tree (the real plug-in), imports a generated
// Quake map given on its command line and draws its child frame (the time
// runs until each of its four map views has drawn). Each size
// runs in a process of its own, started the same way, so every figure is a
// cold start. Beside it stands the import alone of the same map, as the
// import benchmark measures it (CPU time of a process of its own, in the
// same rounds), and the ratio of the two, and the resident size after the
// first frame. Needs an X display (run under xvfb-run).
//
//   startup_bench                 maps of 2,000 (id-sized) and 40,000 brushes
//   startup_bench --one MAP T0    one start on MAP, timed from T0 (the
//                                 steady clock when the start was asked for)
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QSurfaceFormat>

#include <fcntl.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "editor/app/CChildFrame.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/COrvexApp.h"
#include "editor/sdk/IMapPane.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RGLContext.h"
#include "foundation/CPromptService.h"

extern char** environ;

namespace {
std::string Point(double x, double y, double z)
{
    char b[96];
    std::snprintf(b, sizeof b, "( %g %g %g )", x, y, z);
    return b;
}

void Face(std::string& out, const std::string& a, const std::string& b, const std::string& c, const char* tex)
{
    out += a + " " + b + " " + c + " " + tex + " 0 0 0 1 1\n";
}

void Box(std::string& out, double x0, double y0, double z0, double x1, double y1, double z1, const char* t)
{
    out += "{\n";
    Face(out, Point(x0, y0, z1), Point(x0, y1, z1), Point(x1, y0, z1), t);
    Face(out, Point(x0, y0, z0), Point(x1, y0, z0), Point(x0, y1, z0), t);
    Face(out, Point(x0, y0, z0), Point(x0, y0, z1), Point(x1, y0, z0), t);
    Face(out, Point(x0, y1, z0), Point(x1, y1, z0), Point(x0, y1, z1), t);
    Face(out, Point(x0, y0, z0), Point(x0, y1, z0), Point(x0, y0, z1), t);
    Face(out, Point(x1, y0, z0), Point(x1, y0, z1), Point(x1, y1, z0), t);
    out += "}\n";
}

void Cylinder(std::string& out, double cx, double cy, double r, double z0, double z1, const char* t)
{
    constexpr int kSides = 16;
    const double step = 2 * 3.14159265358979 / kSides;
    out += "{\n";
    for (int i = 0; i < kSides; ++i) {
        const double a = step * i, b = step * (i + 1);
        Face(out, Point(cx + r * std::cos(a), cy + r * std::sin(a), z0), Point(cx + r * std::cos(a), cy + r * std::sin(a), z1),
             Point(cx + r * std::cos(b), cy + r * std::sin(b), z1), t);
    }
    Face(out, Point(cx + 64, cy, z1), Point(cx, cy, z1), Point(cx, cy + 64, z1), t);
    Face(out, Point(cx, cy + 64, z0), Point(cx, cy, z0), Point(cx + 64, cy, z0), t);
    out += "}\n";
}

// brushes in all: boxes and 16-sided cylinders in a grid, a hundred of them
// in door entities, and some lights.
std::string GenerateMap(int brushes)
{
    const char* textures[] = {"BASE_FLOOR", "WALL1_1", "*WATER0", "SKY1", "TECH01_3"};
    const int doors = 100, lights = 300;
    std::string out;
    out.reserve(size_t(brushes) * 500);
    auto shape = [&](int i) {
        const int x = (i % 200) * 160, y = ((i / 200) % 200) * 160, z = (i / 40000) * 160;
        if (i % 2)
            Cylinder(out, x + 64, y + 64, 64, z, z + 128, textures[i % 5]);
        else
            Box(out, x, y, z, x + 128, y + 96, z + 64, textures[i % 5]);
    };
    out += "{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n";
    for (int i = 0; i < brushes - doors; ++i)
        shape(i);
    out += "}\n";
    for (int d = 0; d < doors; ++d) {
        out += "{\n\"classname\" \"func_door\"\n";
        shape(brushes - doors + d);
        out += "}\n";
    }
    for (int l = 0; l < lights; ++l)
        out += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(l * 64) + " 0 200\"\n}\n";
    return out;
}

// The resident size of this process in kB (VmRSS), or -1.
long ResidentKB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::atol(line.c_str() + 6);
    return -1;
}

class Quiet final : public CPromptService {
public:
    int Ask(const PromptRequest& r) override
    {
        std::fprintf(stderr, "box: %s: %s\n", r.caption.c_str(), r.text.c_str());
        return DefaultAnswer(r.buttons);
    }
    bool AskLine(const char*, const char*, CString&) override { return false; }
};

// Notes the paints of the child frame's map views (seen as they are sent,
// so a pass of the event loop that saw the fourth has drawn all four).
class FirstPaint final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && sysMainFrame)
            if (CChildFrame* child = sysMainFrame->ActiveChildFrame())
                for (int i = 0; i < CChildFrame::kPaneCount; ++i)
                    if (child->Pane(i) && child->Pane(i)->Widget() == watched)
                        drawn |= 1 << i;
        return false;
    }
    bool AllPainted() const { return drawn == 15; }
    int drawn = 0;
};

int One(int argc, char** argv, const char* map, std::chrono::steady_clock::time_point started)
{
    QSurfaceFormat::setDefaultFormat(R_glSurfaceFormat());
    QApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication qt(argc, argv);
    Quiet prompts;
    CPromptService::Install(&prompts);
    FirstPaint watch;
    qt.installEventFilter(&watch);
    double ms = -1;
    {
        COrvexApp app;
        COrvexApp::Options options;
        options.programFolder = ORVEX_RUN_TREE;
        options.gameTypeChooser = [](const char*, const char*, CString* chosen) {
            *chosen = "Quake";
            return true;
        };
        if (app.InitInstance({CString(map)}, options)) {
            // The views may have drawn already while the start-up showed the frame.
            while (!watch.AllPainted())
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
            ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
            int objects = 0;
            if (CChildFrame* child = app.MainFrame()->ActiveChildFrame())
                for (CLinkedList<CMapObject>* list :
                     {child->GetDocument()->GetObjectList(), child->GetDocument()->GetSelectedObjectList()})
                    for (CLLObject* o = list->head; o; o = o->next)
                        ++objects;
            std::printf("%.0f %d %ld\n", ms, objects, ResidentKB());
        }
    }
    CPromptService::Install(nullptr);
    return ms < 0 ? 1 : 0;
}

bool RunOne(const char* self, const std::string& map, double* ms, int* objects, long* residentKB)
{
    // Timed from here: the process start and the loading of its libraries count.
    const long long t0 = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch()).count();
    const std::string out = std::filesystem::temp_directory_path() / ("startup_bench_" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::string a0 = self, a1 = "--one", a2 = map, a3 = std::to_string(t0);
    char* argv[] = {a0.data(), a1.data(), a2.data(), a3.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, self, &actions, nullptr, argv, environ) == 0 && waitpid(pid, &status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    const bool read = bool(in >> *ms >> *objects >> *residentKB);
    std::filesystem::remove(out);
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read;
}
// The import benchmark's import time of map, in a process of its own.
bool RunImport(const std::string& map, double* seconds)
{
    const std::string out = std::filesystem::temp_directory_path() / ("startup_bench_import_" + std::to_string(getpid()));
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::string a0 = ORVEX_MAPIO_BENCH, a1 = map, a2 = "Quake";
    char* argv[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    int status = 0;
    const bool ran = posix_spawn(&pid, a0.c_str(), &actions, nullptr, argv, environ) == 0 &&
                     waitpid(pid, &status, 0) == pid;
    posix_spawn_file_actions_destroy(&actions);
    std::ifstream in(out);
    bool read = false;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("import seconds: ", 0) == 0)
            read = std::sscanf(line.c_str() + 16, "%lf", seconds) == 1;
    std::filesystem::remove(out);
    return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0 && read;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--one") == 0) {
        const std::chrono::steady_clock::time_point started{std::chrono::nanoseconds(std::atoll(argv[3]))};
        return One(argc, argv, argv[2], started);
    }
    if (!std::getenv("DISPLAY")) {
        std::fprintf(stderr, "startup_bench: needs an X display (xvfb-run)\n");
        return 2;
    }
    const std::string folder = std::filesystem::temp_directory_path() / ("startup_bench_maps_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    struct Size {
        int brushes;
        const char* name;
        double targetMs;
    };
    const Size sizes[] = {{2000, "id-sized map (2,000 brushes)", 500}, {40000, "generated map (40,000 brushes)", 3000}};
    int rc = 0;
    for (const Size& s : sizes) {
        const std::string map = folder + "/gen" + std::to_string(s.brushes) + ".map";
        std::ofstream(map, std::ios::binary) << GenerateMap(s.brushes);
        double best = 1e30, bestImport = 1e30;
        int objects = 0;
        long residentKB = 0;
        for (int round = 0; round < 3; ++round) {
            double ms = 0, seconds = 0;
            if (!RunOne(argv[0], map, &ms, &objects, &residentKB) || !RunImport(map, &seconds)) {
                std::fprintf(stderr, "startup_bench: the start on %s failed\n", map.c_str());
                rc = 1;
                break;
            }
            best = std::min(best, ms);
            bestImport = std::min(bestImport, seconds * 1000.0);
        }
        std::printf("%s: %d objects, first frame after %.0f ms (best of 3; target under %.0f ms)\n", s.name, objects,
                    best, s.targetMs);
        std::printf("  resident size after the first frame %.0f MB\n", double(residentKB) / 1024.0);
        std::printf("  import alone %.0f ms (import benchmark, CPU); first frame %.2f times the import%s\n",
                    bestImport, best / bestImport, s.brushes == 40000 ? " (target at most 4)" : "");
    }
    std::filesystem::remove_all(folder);
    return rc;
}
