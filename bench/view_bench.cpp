// Draws generated Quake maps in a perspective and a top view at 1280 x 1024
// on the machine's OpenGL (an EGL pbuffer) and reports frames per second,
// the frame after a one-brush change against a plain frame, and the latency
// of a pick on the processor and through the selection buffer. The maps: an
// id-sized one of 1,300 brushes and about 7,500 faces, and 10,000 and 40,000
// brushes; the whole map is in view (and, to show the culling, a sixteenth
// of it in a top view). The frames are drawn in full: the kept picture of
// the unchanged scene is off, except for the last figure, a frame that
// finds nothing changed and copies the kept picture back. Given a map file and its game
// ("Quake", "Quake2", "Quake3") it measures that map instead.
#include <GL/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/MapText.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/CViewBatches.h"
#include "editor/render/RGL.h"
#include "editor/render/RPick.h"
#include "editor/render/RViewDraw.h"
#include "editor/render/tests/EglContext.h"
#include "editor/views/CMapView.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"

namespace {
using bench::Box;
using bench::Face;
using bench::Point;
using bench::Wedge;

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1280, kHeight = 1024;

double Since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

// Ten boxes to three wedges (5.77 faces a brush on average) in a square grid.
std::string GenerateMap(int brushes)
{
    const char* textures[] = {"BASE_FLOOR", "WALL1_1", "TECH01_3", "SKY1"};
    const int side = int(std::ceil(std::sqrt(double(brushes))));
    std::string out = "{\n\"classname\" \"worldspawn\"\n";
    out.reserve(size_t(brushes) * 400);
    for (int i = 0; i < brushes; ++i) {
        const int x = (i % side) * 160, y = (i / side) * 160, h = 64 + (i * 37) % 192;
        if (i % 13 < 10)
            Box(out, x, y, 0, x + 128, y + 96, h, textures[i % 4]);
        else
            Wedge(out, x, y, 0, x + 128, y + 128, h, textures[i % 4]);
    }
    return out + "}\n";
}

const char* const kGameTypeText = "@worldspawn : \"World\" { $key message : \"Level name\" = \"\" : string }\n";

class Host {
public:
    Host()
    {
        char pattern[] = "/tmp/view_bench_XXXXXX";
        m_folder = mkdtemp(pattern) ? pattern : "";
        OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_folder.c_str()).c_str());
        FS_SetBase("9:");
        ::mkdir((m_folder + "/base").c_str(), 0700);
        const char* names[] = {"Quake", "Quake2", "Quake3"};
        m_games[0] = std::make_unique<CQuakeGame>();
        m_games[1] = std::make_unique<CQuake2Game>();
        m_games[2] = std::make_unique<CQuake3Game>();
        for (int i = 0; i < 3; ++i) {
            const std::string file = std::string("/base/") + names[i] + ".txt";
            std::ofstream(m_folder + file) << names[i] << " " << names[i] << "\n" << kGameTypeText;
            if (CGameDef* def = CGameDef::LoadFromFile(file.c_str()))
                sysGameDefList.AddItem(def);
            sysPluginGameList.AddItem(m_games[i].get());
        }
    }
    ~Host()
    {
        for (auto& game : m_games)
            sysPluginGameList.RemoveItem(game.get());
        for (const char* name : {"/base/Quake.txt", "/base/Quake2.txt", "/base/Quake3.txt", "/in.map"})
            ::unlink((m_folder + name).c_str());
        ::rmdir((m_folder + "/base").c_str());
        ::rmdir(m_folder.c_str());
    }
    std::unique_ptr<COrvexDoc> Import(const std::string& path, const std::string& game)
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = game.c_str();
        if (!doc->SetupGameDef(false))
            return nullptr;
        std::unique_ptr<CQuakeMap> format;
        if (game == "Quake2")
            format = std::make_unique<CQuake2Map>();
        else if (game == "Quake3")
            format = std::make_unique<CQuake3Map>();
        else
            format = std::make_unique<CQuakeMap>();
        if (!format->Import(path.c_str(), doc.get()))
            return nullptr;
        return doc;
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::unique_ptr<CQuakeGame> m_games[3];
};

class BenchHost final : public IMapViewHost {
public:
    explicit BenchHost(EglContext& gl) : m_gl(gl) {}
    void GetClientSize(int* w, int* h) override { *w = kWidth, *h = kHeight; }
    void RepaintNow() override {}
    bool MakeCurrent() override { return m_gl.MakeCurrent(); }
    void DoneCurrent() override {}  // the benchmark keeps its one context current
    void SetCursorPos(int, int) override {}
    void ShowArrowCursor() override {}
    void ReleaseCapture() override {}

private:
    EglContext& m_gl;
};

struct Bounds {
    vec3 lo = vec3::bogus_max, hi = vec3::bogus_min;
    int brushes = 0, faces = 0;
};

Bounds Measure(COrvexDoc* doc)
{
    Bounds b;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next)) {
        vec3 lo, hi;
        o->GetWorldMinsMaxs(&lo, &hi);
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = std::min(b.lo[k], lo[k]);
            b.hi[k] = std::max(b.hi[k], hi[k]);
        }
        if (auto* brush = dynamic_cast<CQBrush*>(o)) {
            ++b.brushes;
            b.faces += brush->m_faceCount;
        }
    }
    return b;
}

// Puts the whole map in view: the top view scaled to fit, the camera high
// above the map's centre looking straight down.
void Frame(CMapView* view, const Bounds& b)
{
    const vec3 c = (b.lo + b.hi) * 0.5f;
    const float w = b.hi.x - b.lo.x + 256, d = b.hi.y - b.lo.y + 256;
    if (view->GetViewType() == CMapView::kPerspective) {
        // Vertical half angle 45 degrees, horizontal wider by the aspect.
        const float height = std::max(d / 2, w / 2 / (float(kWidth) / kHeight)) + (b.hi.z - b.lo.z) + 64;
        view->m_vCamera = vec3(c.x, c.y, b.hi.z + height);
        view->m_Camera.set_angles(vec3(0, 90, 90));
        view->SetClipDistance(height * 2 + w + d);
    } else {
        view->m_fCenterX = c.x;
        view->m_fCenterY = c.y;
        view->SetScale(std::min(kWidth / w, kHeight / d));
    }
    view->CalcSize();
}

double DrawFrames(CMapView* view, int frames)
{
    const auto t0 = Clock::now();
    for (int i = 0; i < frames; ++i) {
        view->OnDraw();
        glFinish();
    }
    return Since(t0) / frames;
}

struct Result {
    double frame = 0, changed = 0, reference = 0, pickCpu = 0, pickGl = 0, kept = 0;
    int hits = 0;
};

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

double TimeFrame(CMapView* view)
{
    const auto t0 = Clock::now();
    view->OnDraw();
    glFinish();
    return Since(t0);
}

// Plain frames and frames after a one-brush move (as a drag moves it)
// alternate, so that both meet the same load on the machine; each figure is
// the median.
Result Run(COrvexDoc* doc, CMapView* view, int frames, bool withReference)
{
    Result r;
    r_viewSceneCache = false;
    TimeFrame(view);  // the first frame builds the batches
    TimeFrame(view);
    std::vector<CQBrush*> brushes;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* b = dynamic_cast<CQBrush*>(o))
            brushes.push_back(b);
    std::vector<double> plain, changed;
    for (int i = 0; i < frames; ++i) {
        plain.push_back(TimeFrame(view));
        if (brushes.empty())
            continue;
        CQBrush* b = brushes[(size_t(i) * 7919) % brushes.size()];
        b->Nudge(vec3(i % 2 ? -8.0f : 8.0f, 0, 0), doc);
        changed.push_back(TimeFrame(view));
    }
    r.frame = Median(plain);
    r.changed = Median(changed);
    // The first frame with the picture on draws in full, the second keeps
    // it, the third is the first to copy it back (the driver makes its copy
    // programs then).
    r_viewSceneCache = true;
    TimeFrame(view);
    TimeFrame(view);
    TimeFrame(view);
    r.kept = DrawFrames(view, 3);

    const bool is3D = view->GetViewType() == CMapView::kPerspective;
    const int size = is3D ? 10 : 8;
    auto pick = [&](bool processor, int rounds) {
        r_pickOnProcessor = processor;
        const auto t0 = Clock::now();
        for (int i = 0; i < rounds; ++i) {
            CPickObject** list = nullptr;
            int count = 0;
            R_PickObjectList(view, kWidth / 2 + (i % 5) * 13, kHeight / 2 + (i % 3) * 11, size, size, &list, &count, 3);
            r.hits = count;
            R_DeletePickObjectList(list);
        }
        r_pickOnProcessor = true;
        return Since(t0) / rounds;
    };
    r.pickCpu = pick(true, 20);
    r.pickGl = pick(false, 3);
    if (withReference) {
        r_viewBatching = false;
        r.reference = DrawFrames(view, 2);
        r_viewBatching = true;
    }
    return r;
}

void Report(const char* name, const Bounds& b, const char* kind, const Result& r)
{
    std::printf("%-22s %6d brushes %7d faces  %-11s %7.1f fps (%6.1f ms)  changed %6.1f ms = %.2fx  "
                "pick %6.2f ms (selection buffer %7.1f ms, %d hits)",
                name, b.brushes, b.faces, kind, 1.0 / r.frame, r.frame * 1e3, r.changed * 1e3, r.changed / r.frame,
                r.pickCpu * 1e3, r.pickGl * 1e3, r.hits);
    if (r.reference > 0)
        std::printf("  unbatched %7.1f ms", r.reference * 1e3);
    std::printf("  unchanged, kept picture %5.1f ms", r.kept * 1e3);
    std::printf("\n");
    std::fflush(stdout);
}

bool MeasureMap(Host& host, EglContext& gl, const std::string& path, const std::string& game, const char* name)
{
    std::unique_ptr<COrvexDoc> doc = host.Import(path, game);
    if (!doc) {
        std::fprintf(stderr, "%s: the map could not be imported as %s\n", path.c_str(), game.c_str());
        return false;
    }
    const Bounds b = Measure(doc.get());
    BenchHost vhost(gl);
    // The whole map in each view, then a top view of a sixteenth of it.
    for (int scene = 0; scene < 3; ++scene) {
        CMapView view(doc.get(), scene == 0 ? CMapView::kPerspective : CMapView::kTop, vhost);
        Frame(&view, b);
        if (scene == 2) {
            view.SetScale(view.m_fScale * 4);
            view.CalcSize();
        }
        const int frames = b.brushes > 20000 ? 9 : 21;
        Report(name, b, scene == 2 ? "top, zoomed" : view.GetViewTypeString(), Run(doc.get(), &view, frames, scene < 2));
        view.OnContextLost();
    }
    return true;
}
}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s [map-file game]\n  game: Quake, Quake2 or Quake3\n", argv[0]);
        return 2;
    }
    EglContext gl(kWidth, kHeight);
    if (!gl.IsValid() || !gl.MakeCurrent() || R_glStartup()) {
        std::fprintf(stderr, "no OpenGL context for a %d x %d pbuffer\n", kWidth, kHeight);
        return 1;
    }
    std::printf("%s, %d x %d\n", reinterpret_cast<const char*>(glGetString(GL_RENDERER)), kWidth, kHeight);
    Host host;
    if (argc == 3)
        return MeasureMap(host, gl, argv[1], argv[2], argv[1]) ? 0 : 1;
    bool ok = true;
    for (int brushes : {1300, 10000, 40000}) {
        const std::string path = host.Folder() + "/in.map";
        std::ofstream(path, std::ios::binary) << GenerateMap(brushes);
        ok = MeasureMap(host, gl, path, "Quake", ("generated " + std::to_string(brushes)).c_str()) && ok;
    }
    return ok ? 0 : 1;
}
