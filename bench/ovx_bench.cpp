// Saves and loads a document of 20,000 brushes owned by 200 entities through
// the native map file, and the same at 2,000 brushes, reporting each time and
// the file size, and whether the cost grows linearly (20,000 brushes within
// 12 times the time of 2,000).
//
// Given the path of a Quake map file ("ovx_bench level.map [quake|quake2|quake3]")
// it imports that map, saves it as ".ovx", loads that back and reports
// whether the loaded document saves to the same bytes.
//
// Without arguments it also imports three shapes whose size gathers in one
// place (brushes owned by entities in Quake 2, one group of all brushes, a
// world of many keys) at 10,000 and 40,000, saves each and loads it back,
// and reports how the load and save grow.
#include <filesystem>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/MapShapes.h"
#include "editor/sdk/CPluginGame.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "tests/support/StubPluginGame.h"

namespace {
using Clock = std::chrono::steady_clock;

constexpr int kEntities = 200;

// The game as far as the native file needs it: brushes for class 1 and an
// empty game block.
class BenchGame : public StubPluginGame {
public:
    const char* GetName() override { return "BenchPlugin"; }
    int GetDataVersion() override { return 2; }
    CMapObject* NewObject(int classId, int) override { return classId == 1 ? new CQBrush(CQBrush::kQuake) : nullptr; }
};

CQBrush::BrushPlane_t Plane(const vec3& n, float d)
{
    CQBrush::BrushPlane_t p;
    p.m_plane = plane3(n, d);
    p.m_textureName = "base_wall/metal1";
    return p;
}

CQBrush* Cube(const vec3& at, float half)
{
    const CQBrush::BrushPlane_t planes[6] = {
        Plane(vec3(1, 0, 0), at.x + half),  Plane(vec3(-1, 0, 0), -at.x + half), Plane(vec3(0, 1, 0), at.y + half),
        Plane(vec3(0, -1, 0), -at.y + half), Plane(vec3(0, 0, 1), at.z + half),  Plane(vec3(0, 0, -1), -at.z + half)};
    CQBrush* brush = CQBrush::BrushFromPlanes(planes, CQBrush::kQuake, 6);
    if (!brush)
        return nullptr;
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush);
    brush->BuildRenderMesh();
    brush->ComputeBounds();
    return brush;
}

std::unique_ptr<COrvexDoc> NewDoc()
{
    auto doc = std::make_unique<COrvexDoc>();
    sysNewGameType = "BenchGame";
    if (!doc->SetupGameDef(false))
        return nullptr;
    return doc;
}

// brushes cubes spread over a grid, owned in equal shares by the entities.
std::unique_ptr<COrvexDoc> BuildDoc(int brushes, CEntDef* groupDef)
{
    std::unique_ptr<COrvexDoc> doc = NewDoc();
    const int perEntity = brushes / kEntities;
    int made = 0;
    for (int e = 0; e < kEntities; ++e) {
        auto* entity = static_cast<CEntity*>(CEntity::MakeEntity(doc.get(), groupDef));
        doc->AssignUID(entity);
        CLinkedList<CMapObject> owned(false);
        for (int b = 0; b < perEntity; ++b, ++made) {
            CQBrush* brush = Cube(vec3(float(made % 150) * 80.0f, float(made / 150 % 150) * 80.0f, 0.0f), 32.0f);
            doc->AssignUID(brush);
            owned.AddItem(brush);
        }
        entity->OwnObjectList(doc.get(), &owned);
        doc->AddObjectToMap(entity);
        while (CMapObject* brush = owned.head) {
            owned.RemoveItem(brush);
            doc->AddObjectToMap(brush);
        }
    }
    return doc;
}

struct Timing {
    double save = 0, load = 0;
    size_t bytes = 0;
    bool same = false;
};

Timing Measure(int brushes, CEntDef* groupDef)
{
    Timing t;
    std::unique_ptr<COrvexDoc> doc = BuildDoc(brushes, groupDef);
    CMemFile file;
    auto start = Clock::now();
    WriteOrvexMap(&file, doc.get());
    t.save = std::chrono::duration<double>(Clock::now() - start).count();
    t.bytes = file.Data().size();

    auto loaded = std::make_unique<COrvexDoc>();
    file.Seek(0);
    start = Clock::now();
    CString error;
    const bool ok = ReadOrvexMap(&file, loaded.get(), &error);
    t.load = std::chrono::duration<double>(Clock::now() - start).count();
    if (!ok)
        std::printf("load failed: %s\n", error.c_str());
    CMemFile again;
    WriteOrvexMap(&again, loaded.get());
    t.same = ok && again.Data() == file.Data();
    return t;
}

bool SetUpGameType(std::string* folder, BenchGame* game)
{
    char pattern[] = "/tmp/ovx_bench.XXXXXX";
    if (!mkdtemp(pattern))
        return false;
    *folder = pattern;
    const std::string base = *folder + "/base";
    if (::mkdir(base.c_str(), 0755) != 0)
        return false;
    std::ofstream(base + "/bench.txt") << "BenchGame BenchPlugin\nfunc_group : \"Group\" { $att owner true }\n";
    // The project's own game types, for imported maps.
    for (const char* name : {"quake.txt", "quake2.txt", "quake3.txt"}) {
        std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + name, std::ios::binary);
        std::ofstream(base + "/" + name, std::ios::binary) << in.rdbuf();
    }
    OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(folder->c_str()).c_str());
    FS_SetBase("9:");
    sysGameDefList.AddItem(CGameDef::LoadFromFile("/base/bench.txt"));
    sysPluginGameList.AddItem(game);
    return true;
}
double Seconds(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Imports the map with the game of that index, then saves, loads and saves again.
bool RunImport(const char* path, int gameIndex)
{
    static const char* const kTypes[] = {"quake.txt", "quake2.txt", "quake3.txt"};
    CGameDef* gameDef = CGameDef::LoadFromFile((std::string("/base/") + kTypes[gameIndex]).c_str());
    sysGameDefList.AddItem(gameDef);
    std::unique_ptr<CQuakeGame> game;
    std::unique_ptr<CQuakeMap> format;
    if (gameIndex == 1) {
        game = std::make_unique<CQuake2Game>();
        format = std::make_unique<CQuake2Map>();
    } else if (gameIndex == 2) {
        game = std::make_unique<CQuake3Game>();
        format = std::make_unique<CQuake3Map>();
    } else {
        game = std::make_unique<CQuakeGame>();
        format = std::make_unique<CQuakeMap>();
    }
    sysPluginGameList.AddItem(game.get());
    bool ok = false;
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = gameDef->Name();
        if (doc->SetupGameDef(false)) {
            auto start = Clock::now();
            const bool imported = format->Import(path, doc.get());
            const double importTime = Seconds(start);
            const int objects = doc->GetObjectCount(-1, -1) + doc->GetSelectedObjectCount(-1, -1);
            CMemFile file;
            start = Clock::now();
            WriteOrvexMap(&file, doc.get());
            const double saveTime = Seconds(start);
            auto loaded = std::make_unique<COrvexDoc>();
            file.Seek(0);
            CString error;
            start = Clock::now();
            const bool read = ReadOrvexMap(&file, loaded.get(), &error);
            const double loadTime = Seconds(start);
            CMemFile again;
            if (read)
                WriteOrvexMap(&again, loaded.get());
            ok = imported && read && again.Data() == file.Data();
            std::printf("%s: import %s in %.3f s, %d objects; save %.3f s, %zu bytes; load %s in %.3f s%s%s; "
                        "saves back the same bytes: %s\n",
                        path, imported ? "done" : "FAILED", importTime, objects, saveTime, file.Data().size(),
                        read ? "done" : "FAILED", loadTime, read ? "" : ": ", read ? "" : error.c_str(),
                        ok ? "yes" : "no");
        }
    }
    sysPluginGameList.RemoveItem(game.get());
    sysGameDefList.DeleteItem(gameDef);
    return ok;
}
// Thread CPU time: the work is single-threaded, and other programs on the
// machine then disturb the figures far less.
double ThreadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct ShapeTiming {
    double save = 0, load = 0;
    size_t bytes = 0;
    bool same = false;
};

// Imports the shape's map, then saves and loads it rounds times (each load
// into a new document), the best of each.
ShapeTiming MeasureShape(const bench::ShapeInfo& info, int size, const std::string& folder, int rounds)
{
    ShapeTiming t;
    static const char* const kTypes[] = {"quake.txt", "quake2.txt"};
    CGameDef* gameDef = CGameDef::LoadFromFile((std::string("/base/") + kTypes[info.gameIndex]).c_str());
    sysGameDefList.AddItem(gameDef);
    std::unique_ptr<CQuakeGame> game;
    std::unique_ptr<CQuakeMap> format;
    if (info.gameIndex == 1) {
        game = std::make_unique<CQuake2Game>();
        format = std::make_unique<CQuake2Map>();
    } else {
        game = std::make_unique<CQuakeGame>();
        format = std::make_unique<CQuakeMap>();
    }
    sysPluginGameList.AddItem(game.get());
    {
        const std::string path = folder + "/shape.map";
        std::ofstream(path, std::ios::binary) << bench::ShapeMap(info.shape, size);
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = gameDef->Name();
        const bool imported = doc->SetupGameDef(false) && format->Import(path.c_str(), doc.get());
        std::filesystem::remove(path);
        CMemFile file;
        t.same = imported;
        for (int r = 0; r < rounds && t.same; ++r) {
            CMemFile written;
            bench::StartRoundCold();
            double start = ThreadSeconds();
            WriteOrvexMap(&written, doc.get());
            const double save = ThreadSeconds() - start;
            auto loaded = std::make_unique<COrvexDoc>();
            written.Seek(0);
            CString error;
            bench::StartRoundCold();
            start = ThreadSeconds();
            const bool read = ReadOrvexMap(&written, loaded.get(), &error);
            const double load = ThreadSeconds() - start;
            CMemFile again;
            if (read)
                WriteOrvexMap(&again, loaded.get());
            else
                std::printf("load failed: %s\n", error.c_str());
            t.same = read && again.Data() == written.Data();
            t.save = r == 0 ? save : std::min(t.save, save);
            t.load = r == 0 ? load : std::min(t.load, load);
            t.bytes = written.Data().size();
        }
    }
    sysPluginGameList.RemoveItem(game.get());
    sysGameDefList.DeleteItem(gameDef);
    return t;
}

bool Shapes(const std::string& folder)
{
    constexpr int kRounds = 3;
    const int sizes[2] = {10000, 40000};
    bool ok = true;
    for (const bench::ShapeInfo& info : bench::kShapes) {
        // The rounds alternate between the sizes, so that a slow spell of the
        // machine falls on both alike; each size keeps its best.
        ShapeTiming runs[2];
        for (int r = 0; r < kRounds; ++r)
            for (int i = 0; i < 2; ++i) {
                const ShapeTiming one = MeasureShape(info, sizes[i], folder, 1);
                if (r == 0) {
                    runs[i] = one;
                    continue;
                }
                runs[i].same = runs[i].same && one.same;
                runs[i].save = std::min(runs[i].save, one.save);
                runs[i].load = std::min(runs[i].load, one.load);
            }
        for (int i = 0; i < 2; ++i) {
            std::printf("%d %s: save %.3f s, load %.3f s (CPU), %zu bytes, saves back the same bytes: %s\n",
                        sizes[i], info.what, runs[i].save, runs[i].load, runs[i].bytes, runs[i].same ? "yes" : "no");
            ok = ok && runs[i].same;
        }
        const double load = runs[1].load / runs[0].load, save = runs[1].save / runs[0].save;
        const bool linear = load <= 5.0 && save <= 5.0;
        std::printf("  40,000 against 10,000: load %.2f times, save %.2f times (target at most 5)%s\n", load, save,
                    linear ? "" : "  MISSED");
        ok = ok && linear;
    }
    return ok;
}
}  // namespace

int main(int argc, char** argv)
{
    BenchGame game;
    std::string folder;
    if (!SetUpGameType(&folder, &game)) {
        std::printf("could not set up the bench game type\n");
        return 1;
    }
    CEntDef* groupDef = sysGameDefList.head->EntDefForName("func_group");
    if (argc > 1) {
        const std::string kind = argc > 2 ? argv[2] : "quake";
        const bool ok = RunImport(argv[1], kind == "quake3" ? 2 : kind == "quake2" ? 1 : 0);
        sysPluginGameList.RemoveItem(&game);
        sysGameDefList.ReleaseList();
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        return ok ? 0 : 1;
    }

    // The best of three runs each, so that a stall of the machine does not
    // count as cost of the file.
    auto best = [groupDef](int brushes, int rounds) {
        Timing t = Measure(brushes, groupDef);
        for (int i = 1; i < rounds; ++i) {
            const Timing again = Measure(brushes, groupDef);
            t.save = std::min(t.save, again.save);
            t.load = std::min(t.load, again.load);
            t.same = t.same && again.same;
        }
        return t;
    };
    Timing small = best(2000, 3);
    Timing large = best(20000, 3);
    for (const auto& [count, t] : {std::pair{2000, small}, std::pair{20000, large}})
        std::printf("%6d brushes in %d entities: save %.3f s, load %.3f s, %zu bytes, saves back the same bytes: %s\n",
                    count, kEntities, t.save, t.load, t.bytes, t.same ? "yes" : "no");
    const double ratio = (large.save + large.load) / (small.save + small.load);
    std::printf("20,000 brushes took %.1f times as long as 2,000 (at most 12): %s\n", ratio,
                ratio <= 12.0 ? "linear" : "NOT linear");
    const bool shapes = Shapes(folder);

    sysPluginGameList.RemoveItem(&game);
    sysGameDefList.ReleaseList();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return ratio <= 12.0 && small.same && large.same && shapes ? 0 : 1;
}
