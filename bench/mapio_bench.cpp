// Imports and exports Quake map text and reports the speed. Without
// arguments it generates Quake maps of 10,000 and 40,000 brushes (cubes,
// wedges and 16-sided cylinders, with a few hundred entities) and checks that
// the cost grows linearly and that the import keeps up with plain
// tokenizing; then the same for three shapes whose size gathers in one
// place (brushes owned by entities in Quake 2, one group of all brushes, a
// world of many keys). Given a map file and its game ("Quake", "Quake2", "Quake3") it
// imports that file, prints what it holds and, given an output path, exports
// the document there. With --through-native after the output path, the
// output is instead exported from the document after a native save into
// memory and a load, as a map kept in the native file is, and the direct
// export goes beside it (its name with ".direct" before the extension); it
// prints the time of each step and how many face lines the two exports put
// on other planes; the native save and load run the same way, in turn, with
// the record of data version 2, before faces kept their face-line points,
// for their times, file sizes and planes beside the games' own. With
// --rotate DEG [--about X Y Z] anywhere after the game, the whole map turns
// by DEG degrees about +z through the editor's turn service right after the
// import, so before both exports and the native saves, around the exact
// centre of the map or the one given, which it prints; with --move X Y Z
// (doubles) it moves by that offset through the move service typed amounts
// use. Both may be given any number of times and apply in their order. With
// --write-map KIND PATH alone it writes a generated map and ends: "quake",
// the generated Quake map of 10,000 brushes of whole numbers, or
// "quake3-decimals", a Quake 3 map of 40,000 brushes as Quake 3 maps are
// made (decimal points, walls half a unit thick, turned trims, detail flags,
// decimal shifts, a model turned by its "angle"), for timing one build's
// import and export against another's on the same text.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "bench/MapShapes.h"
#include "bench/MapText.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrientation.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CMapObject.h"
#include "editor/model/CObjectGroup.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "foundation/CFile.h"
#include "foundation/C_Tokenizer.h"
#include "foundation/FileSystem.h"
#include "foundation/OSPaths.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Game.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Game.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FaceLines.h"

namespace {
using bench::Box;
using bench::Face;
using bench::Point;
using bench::Wedge;


// Times are the CPU time of this thread: the work is single-threaded, and
// other programs on the machine then disturb the figures far less.
struct Clock {
    using time_point = double;
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
    }
};

double Seconds(double a, double b) { return b - a; }

// A 16-sided cylinder around (cx, cy) of radius r from z0 to z1.
void Cylinder(std::string& out, int cx, int cy, int r, int z0, int z1, const char* texture)
{
    constexpr int kSides = 16;
    const double step = 2.0 * M_PI / kSides;
    out += "{\n";
    for (int i = 0; i < kSides; ++i) {
        const double a = step * i, b = step * (i + 1);
        const double ax = cx + r * std::cos(a), ay = cy + r * std::sin(a);
        const double bx = cx + r * std::cos(b), by = cy + r * std::sin(b);
        Face(out, Point(ax, ay, z0), Point(ax, ay, z1), Point(bx, by, z1), texture);
    }
    Face(out, Point(cx + 64, cy, z1), Point(cx, cy, z1), Point(cx, cy + 64, z1), texture);
    Face(out, Point(cx, cy + 64, z0), Point(cx, cy, z0), Point(cx + 64, cy, z0), texture);
    out += "}\n";
}

// brushes world and door brushes in total, a few hundred entities.
std::string GenerateMap(int brushes)
{
    const char* textures[] = {"BASE_FLOOR", "WALL1_1", "*WATER0", "SKY1", "TECH01_3"};
    const int doors = 100, lights = 300;
    std::string out;
    out.reserve(size_t(brushes) * 420);
    auto shape = [&](int i) {
        const int x = (i % 200) * 160, y = ((i / 200) % 200) * 160, z = (i / 40000) * 160;
        const char* texture = textures[i % 5];
        switch (i % 3) {
        case 0:
            Box(out, x, y, z, x + 128, y + 96, z + 64, texture);
            break;
        case 1:
            Wedge(out, x, y, z, x + 128, y + 128, z + 128, texture);
            break;
        default:
            Cylinder(out, x + 64, y + 64, 64, z, z + 128, texture);
            break;
        }
    };
    out += "{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n";
    for (int i = 0; i < brushes - doors; ++i)
        shape(i);
    out += "}\n";
    for (int d = 0; d < doors; ++d) {
        out += "{\n\"classname\" \"func_door\"\n\"speed\" \"100\"\n";
        shape(brushes - doors + d);
        out += "}\n";
    }
    for (int l = 0; l < lights; ++l)
        out += "{\n\"classname\" \"light\"\n\"origin\" \"" + std::to_string(l * 32) + " 16 96\"\n\"light\" \"300\"\n}\n";
    return out;
}

// A number as a real Quake 3 map writes it: at most ten decimals, the
// shortest text that reads back, whole numbers whole.
std::string Decimal(double v)
{
    v = std::round(v * 1e10) / 1e10 + 0.0;
    char buffer[64];
    if (v == std::trunc(v))
        return std::to_string((long long)v);
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed);
    return std::string(buffer, written.ptr);
}

struct DPoint {
    double x, y, z;
};

// A face line through three points, turned to face away from inside.
void DecimalFace(std::string& out, DPoint a, DPoint b, DPoint c, const DPoint& inside, const std::string& tail)
{
    const auto round10 = [](DPoint p) {
        return DPoint{std::stod(Decimal(p.x)), std::stod(Decimal(p.y)), std::stod(Decimal(p.z))};
    };
    const DPoint ra = round10(a), rb = round10(b), rc = round10(c);
    const double u[3] = {rb.x - rc.x, rb.y - rc.y, rb.z - rc.z};
    const double v[3] = {ra.x - rc.x, ra.y - rc.y, ra.z - rc.z};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    if (n[0] * (inside.x - rc.x) + n[1] * (inside.y - rc.y) + n[2] * (inside.z - rc.z) > 0)
        std::swap(a, b);
    for (const DPoint& p : {a, b, c})
        out += "( " + Decimal(p.x) + " " + Decimal(p.y) + " " + Decimal(p.z) + " ) ";
    out += tail + "\n";
}

void DecimalBox(std::string& out, DPoint lo, DPoint hi, const std::string& tail)
{
    const DPoint in{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    out += "{\n";
    DecimalFace(out, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, in, tail);
    DecimalFace(out, {lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, in, tail);
    DecimalFace(out, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, in, tail);
    DecimalFace(out, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, in, tail);
    DecimalFace(out, {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, in, tail);
    DecimalFace(out, {lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, in, tail);
    out += "}\n";
}

// A prism of sides faces around (cx, cy), turned by turn degrees.
void DecimalPrism(std::string& out, double cx, double cy, double r, double turn, double z0, double z1, int sides,
                  const std::string& tail)
{
    const DPoint in{cx, cy, (z0 + z1) / 2};
    std::vector<DPoint> ring;
    for (int i = 0; i < sides; ++i) {
        const double a = (turn + 360.0 * i / sides) * M_PI / 180.0;
        ring.push_back({cx + r * std::cos(a), cy + r * std::sin(a), 0});
    }
    out += "{\n";
    for (int i = 0; i < sides; ++i) {
        const DPoint& a = ring[size_t(i)];
        const DPoint& b = ring[size_t((i + 1) % sides)];
        DecimalFace(out, {a.x, a.y, z0}, {b.x, b.y, z0}, {a.x, a.y, z1}, in, tail);
    }
    for (double z : {z1, z0})
        DecimalFace(out, {ring[0].x, ring[0].y, z}, {ring[1].x, ring[1].y, z}, {ring[2].x, ring[2].y, z}, in, tail);
    out += "}\n";
}

// brushes in all, in rooms of a wall half a unit thick, turned trims and
// sloped boxes.
std::string GenerateQuake3Decimals(int brushes)
{
    const std::string wall = "base_wall/metal 0 16.5 0 0.5 0.5 0 0 0";
    const std::string floor = "base_floor/concrete 31.2984619141 4.0728759766 0 0.5 0.5 0 0 0";
    const std::string trim = "base_trim/border11 12.0439453125 -3.5 22.5 0.5 0.5 134217728 0 0";
    const std::string clip = "common/clip 0 0 0 0.5 0.5 65536 128 0";
    std::string out;
    out.reserve(size_t(brushes) * 900);
    out += "{\n\"classname\" \"worldspawn\"\n\"message\" \"generated\"\n";
    for (int i = 0; i < brushes; ++i) {
        const int cell = i / 4;
        const double x = (cell % 100) * 300.125, y = ((cell / 100) % 100) * 300.375, z = (cell / 10000) * 200.0625;
        switch (i % 4) {
        case 0:
            DecimalBox(out, {x, y, z - 16}, {x + 256.5, y + 256.25, z}, floor);
            break;
        case 1:
            DecimalBox(out, {x + 128.25, y, z}, {x + 128.75, y + 256.25, z + 128}, wall);
            break;
        case 2:
            DecimalPrism(out, x + 64.3333333333, y + 64.1234567891, 12.5, 37.0 + cell % 7, z, z + 128, 6, trim);
            break;
        default:
            DecimalPrism(out, x + 200.0000305176, y + 190.4650878906, 20, 11.25, z, z + 40.75, 5, clip);
            break;
        }
    }
    out += "}\n";
    for (int m = 0; m < 200; ++m)
        out += "{\n\"classname\" \"misc_model\"\n\"model\" \"models/mapobjects/tree.md3\"\n\"angle\" \"" +
               std::to_string(m * 15 % 360) + "\"\n\"origin\" \"" + Decimal(m * 300.125 + 30) + " 30 0\"\n}\n";
    return out;
}

const char* const kGameTypeText =
    "@worldspawn : \"World\" { $key message : \"Level name\" = \"\" : string }\n"
    "light : \"Light\" { $key light : \"Brightness\" = \"300\" : integer }\n"
    "func_door : \"Door\" { $att owner true $key speed : \"Speed\" = \"100\" : integer }\n";

// The game type as shipped, or a small one of the game's name when the
// shipped file cannot be read.
std::string GameTypeText(const std::string& name)
{
    std::string lower = name;
    for (char& c : lower)
        c = char(std::tolower((unsigned char)c));
    std::ifstream in(std::string(ORVEX_DATA_BASE) + "/" + lower + ".txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (in && !text.str().empty())
        return text.str();
    return name + " " + name + "\n" + kGameTypeText;
}

// The data version the games save with: 0 their own; the native path sets
// 2, the record before faces kept their face-line points, to measure
// today's file beside it in the same run.
int g_dataVersion = 0;

template <class G>
class VersionedGame : public G {
public:
    int GetDataVersion() override { return g_dataVersion ? g_dataVersion : G::GetDataVersion(); }
};

// A private start folder with the game types of each game's name, and the
// three games registered as the host would.
class Host {
public:
    Host()
    {
        char pattern[] = "/tmp/mapio_bench_XXXXXX";
        m_folder = mkdtemp(pattern) ? pattern : "";
        OS_SetPrefix(OS_PREFIX_START, OS_NativeToPathString(m_folder.c_str()).c_str());
        FS_SetBase("9:");
        std::string mkdir = m_folder + "/base";
        ::mkdir(mkdir.c_str(), 0700);
        const char* names[] = {"Quake", "Quake2", "Quake3"};
        m_games[0] = std::make_unique<VersionedGame<CQuakeGame>>();
        m_games[1] = std::make_unique<VersionedGame<CQuake2Game>>();
        m_games[2] = std::make_unique<VersionedGame<CQuake3Game>>();
        for (int i = 0; i < 3; ++i) {
            const std::string file = std::string("/base/") + names[i] + ".txt";
            std::ofstream(m_folder + file) << GameTypeText(names[i]);
            if (CGameDef* def = CGameDef::LoadFromFile(file.c_str()))
                sysGameDefList.AddItem(def);
            sysPluginGameList.AddItem(m_games[i].get());
        }
    }
    ~Host()
    {
        for (auto& game : m_games)
            sysPluginGameList.RemoveItem(game.get());
        std::string rm = m_folder;
        for (const char* name :
             {"/base/Quake.txt", "/base/Quake2.txt", "/base/Quake3.txt", "/in10000.map", "/in40000.map", "/out.map"})
            ::unlink((rm + name).c_str());
        ::rmdir((rm + "/base").c_str());
        ::rmdir(rm.c_str());
    }
    std::unique_ptr<COrvexDoc> NewDoc(const char* game)
    {
        auto doc = std::make_unique<COrvexDoc>();
        sysNewGameType = game;
        if (!doc->SetupGameDef(false))
            return nullptr;
        return doc;
    }
    const std::string& Folder() const { return m_folder; }

private:
    std::string m_folder;
    std::unique_ptr<CQuakeGame> m_games[3];
};

std::unique_ptr<CQuakeMap> FormatFor(const std::string& game)
{
    if (game == "Quake2")
        return std::make_unique<CQuake2Map>();
    if (game == "Quake3")
        return std::make_unique<CQuake3Map>();
    return std::make_unique<CQuakeMap>();
}

struct Counts {
    int entities = 0, brushes = 0, faces = 0, groups = 0;
};

Counts CountDoc(COrvexDoc* doc)
{
    Counts c;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next)) {
            if (CQBrush* b = dynamic_cast<CQBrush*>(o)) {
                ++c.brushes;
                c.faces += b->m_faceCount;
            } else if (o->GetClass() == CMapObject::kClassEntity) {
                ++c.entities;
            }
        }
    for (CObjectGroup* g = doc->GetObjectGroupList()->head; g; g = static_cast<CObjectGroup*>(g->next))
        ++c.groups;
    return c;
}

// The edits given on the command line, in their order: "--move X Y Z" (in
// doubles) and "--rotate DEG [--about X Y Z]", each any number of times.
struct Edit {
    bool turn = false;
    dvec3 move;
    double degrees = 0;
    bool about = false;
    dvec3 centre;
};
std::vector<Edit> g_edits;

// Reads count numbers from argv[at...]; false when one is no number.
bool ReadNumbers(int argc, char** argv, int at, int count, double* out)
{
    if (at + count > argc)
        return false;
    for (int j = 0; j < count; ++j) {
        char* end = nullptr;
        out[j] = std::strtod(argv[at + j], &end);
        if (end == argv[at + j] || *end || !std::isfinite(out[j]))
            return false;
    }
    return true;
}

// Takes the edit options out of the arguments, in order; false with a
// message when one lacks its numbers.
bool TakeEditOptions(int* argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < *argc;) {
        Edit edit;
        double v[3];
        if (std::strcmp(argv[i], "--move") == 0) {
            if (!ReadNumbers(*argc, argv, i + 1, 3, v)) {
                std::fprintf(stderr, "--move needs three numbers: the offset along x, y and z\n");
                return false;
            }
            edit.move = dvec3(v[0], v[1], v[2]);
            i += 4;
        } else if (std::strcmp(argv[i], "--rotate") == 0) {
            if (!ReadNumbers(*argc, argv, i + 1, 1, &edit.degrees)) {
                std::fprintf(stderr, "--rotate needs an angle in degrees\n");
                return false;
            }
            edit.turn = true;
            i += 2;
            if (i < *argc && std::strcmp(argv[i], "--about") == 0) {
                if (!ReadNumbers(*argc, argv, i + 1, 3, v)) {
                    std::fprintf(stderr, "--about needs three numbers: the centre's x, y and z\n");
                    return false;
                }
                edit.about = true;
                edit.centre = dvec3(v[0], v[1], v[2]);
                i += 4;
            }
        } else if (std::strcmp(argv[i], "--about") == 0) {
            std::fprintf(stderr, "--about follows a --rotate\n");
            return false;
        } else {
            argv[kept++] = argv[i++];
            continue;
        }
        g_edits.push_back(edit);
    }
    *argc = kept;
    return true;
}

std::string Shortest(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

std::string PointText(const dvec3& p) { return Shortest(p.x) + " " + Shortest(p.y) + " " + Shortest(p.z); }

// Every object of the map selected, as the editor's select-all does.
void SelectWholeMap(COrvexDoc* doc)
{
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        doc->AddObjectToSelection(o);
}

// The edits in their order on the whole map, through the services the
// editor's typed amounts and rotate commands use: the move of the exact
// amount, and one turn about +z in doubles about the exact centre of the
// selection (or the one given). Answers the CPU seconds of the moves and of
// the turns, and says what each did.
void EditWholeMap(COrvexDoc* doc, double* moveSeconds, double* turnSeconds, std::vector<std::string>* said)
{
    SelectWholeMap(doc);
    for (const Edit& edit : g_edits) {
        if (!edit.turn) {
            const auto t0 = Clock::now();
            dvec3 delta = edit.move;
            doc->GetSelectedObjectList()->WalkList(Sys_Move, &delta, doc);
            *moveSeconds += Seconds(t0, Clock::now());
            said->push_back("moved by (" + PointText(edit.move) + ")");
            continue;
        }
        const auto t0 = Clock::now();
        SysTurnRecord record{Sys_AxisTurn(2, 1, edit.degrees), edit.about ? edit.centre : doc->GetExactSelCenter(),
                             doc};
        doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
        *turnSeconds += Seconds(t0, Clock::now());
        // The next turn about the exact centre goes about this one, which
        // turned with the map.
        if (!edit.about)
            doc->KeepTurnCentre(record.centre);
        said->push_back("turned by " + Shortest(edit.degrees) + " degrees about +z around " +
                        PointText(record.centre));
    }
    doc->ClearSelection();
}

double TokenizeSeconds(const std::string& text)
{
    const auto t0 = Clock::now();
    C_Tokenizer tokens;
    tokens.InitParsing(text.data(), int(text.size()));
    CString token;
    long long count = 0;
    while (tokens.GetToken(token))
        ++count;
    const auto t1 = Clock::now();
    if (count < 0)
        std::puts("");
    return Seconds(t0, t1);
}

struct Run {
    double mb = 0, outMb = 0, tokenize = 0, import = 0, exportTime = 0, textTime = 0;
    Counts counts;
    int skipped = 0, rounded = 0, leftOut = 0;
    bool ok = false;
    // Through the native file: save into memory, load, export; the same
    // with the record of data version 2 (before faces kept their points).
    bool throughNative = false;
    double save = 0, load = 0, nativeExport = 0;
    int nativeRounded = 0, nativeLeftOut = 0;
    int faceLines = 0, movedLines = 0, brushesApart = 0;
    double oldSave = 0, oldLoad = 0;
    size_t fileBytes = 0, oldFileBytes = 0;
    int oldMovedLines = 0, oldBrushesApart = 0, oldRounded = 0;
    std::string directText;
    // --rotate: the turn's CPU time; --move: the move's.
    double rotate = 0;
    double move = 0;
    std::vector<std::string> edits;
};

// The data version of the record before faces kept their face-line points.
constexpr int kOldDataVersion = 2;
// Rounds of each native save and load, alternating between the two records
// so that a slow spell of the machine falls on both alike.
constexpr int kNativeRounds = 3;

// Face lines of the through-native export on other planes than the direct
// export's, brush by brush in file order; a brush whose face count differs
// counts apart. Whole-number lines are compared exactly, decimal ones by
// their planes within kOnePlaneDistance.
constexpr double kOnePlaneDistance = 1e-6;

void ComparePlanes(const std::string& direct, const std::string& through, Run* run)
{
    const auto a = facelines::DecimalLinesByBrush(direct), b = facelines::DecimalLinesByBrush(through);
    run->faceLines = run->movedLines = 0;
    run->brushesApart = int(a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        run->faceLines += int(a[i].size());
        if (a[i].size() != b[i].size()) {
            ++run->brushesApart;
            continue;
        }
        for (size_t f = 0; f < a[i].size(); ++f)
            run->movedLines += !facelines::OnePlaneWithin(a[i][f], b[i][f], kOnePlaneDistance);
    }
}

// The path beside out for its direct export: ".direct" before the extension.
std::string DirectPathBeside(const std::string& out)
{
    const size_t slash = out.find_last_of('/');
    const size_t dot = out.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return out + ".direct";
    return out.substr(0, dot) + ".direct" + out.substr(dot);
}

// The best of repeats runs of each step, so that other work on the machine
// disturbs the figures less; every run imports into a new document.
Run Measure(Host& host, const std::string& path, const std::string& game, const char* outPath, int repeats,
            bool throughNative = false)
{
    Run run;
    run.throughNative = throughNative && outPath;
    const std::string directPath = run.throughNative ? DirectPathBeside(outPath) : std::string(outPath ? outPath : "");
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    const std::string text = buffer.str();
    run.mb = double(text.size()) / (1024.0 * 1024.0);
    run.ok = true;
    for (int r = 0; r < repeats; ++r) {
        const double tokenize = TokenizeSeconds(text);
        auto doc = host.NewDoc(game.c_str());
        if (!doc) {
            std::fprintf(stderr, "no document for the game %s\n", game.c_str());
            run.ok = false;
            return run;
        }
        auto format = FormatFor(game);
        bench::StartRoundCold();
        const auto t0 = Clock::now();
        run.ok = format->Import(path.c_str(), doc.get()) && run.ok;
        const double import = Seconds(t0, Clock::now());
        run.counts = CountDoc(doc.get());
        run.skipped = format->GetSkippedBlockCount();
        run.rotate = run.move = 0;
        run.edits.clear();
        if (!g_edits.empty())
            EditWholeMap(doc.get(), &run.move, &run.rotate, &run.edits);
        double exportTime = 0, textTime = 0;
        if (outPath) {
            // The text alone, then the whole export with its safe write (the
            // file beside the map, flushed to the disk, renamed over it).
            // Each by an exporter of its own, which keeps its text buffer
            // from one export to the next: at both sizes, each builds its
            // text into fresh memory, as the first export of a map does.
            auto textOnly = FormatFor(game);
            bench::StartRoundCold();
            const auto t1 = Clock::now();
            textOnly->BuildExportText(directPath.c_str(), doc.get());
            textTime = Seconds(t1, Clock::now());
            textOnly.reset();
            bench::StartRoundCold();
            const auto t2 = Clock::now();
            run.ok = format->Export(directPath.c_str(), false, doc.get()) && run.ok;
            exportTime = Seconds(t2, Clock::now());
            run.outMb = double(format->GetOutputText().size()) / (1024.0 * 1024.0);
            run.rounded = format->GetRoundedFaceCount();
            run.leftOut = format->GetUnwritableBrushCount();
            if (run.throughNative)
                run.directText = format->GetOutputText();
        }
        if (run.throughNative) {
            // Save into memory, load into a new document, export from that:
            // with the games' own record and with today's, in turn, each
            // step the best of its rounds.
            std::vector<uint8_t> bytes[2];
            double save[2] = {0, 0}, load[2] = {0, 0};
            for (int round = 0; round < kNativeRounds; ++round)
                for (int k = 0; k < 2; ++k) {
                    g_dataVersion = k == 0 ? 0 : kOldDataVersion;
                    CMemFile file;
                    bench::StartRoundCold();
                    const auto t3 = Clock::now();
                    run.ok = WriteOrvexMap(&file, doc.get()) && run.ok;
                    const double seconds = Seconds(t3, Clock::now());
                    save[k] = round == 0 ? seconds : std::min(save[k], seconds);
                    bytes[k] = std::move(file.Data());
                }
            g_dataVersion = 0;
            doc.reset();
            std::unique_ptr<COrvexDoc> back[2];
            for (int round = 0; round < kNativeRounds; ++round)
                for (int k = 0; k < 2; ++k) {
                    back[k].reset();
                    back[k] = std::make_unique<COrvexDoc>();
                    CMemFile in(bytes[k]);
                    CString error;
                    bench::StartRoundCold();
                    const auto t4 = Clock::now();
                    const bool loaded = ReadOrvexMap(&in, back[k].get(), &error);
                    const double seconds = Seconds(t4, Clock::now());
                    load[k] = round == 0 ? seconds : std::min(load[k], seconds);
                    if (!loaded) {
                        std::fprintf(stderr, "the native file did not load: %s\n", error.c_str());
                        run.ok = false;
                        back[k].reset();
                    }
                }
            for (int k = 0; k < 2; ++k) {
                if (!back[k])
                    continue;
                auto through = FormatFor(game);
                double nativeExport = 0;
                if (k == 0) {
                    bench::StartRoundCold();
                    const auto t5 = Clock::now();
                    run.ok = through->Export(outPath, false, back[k].get()) && run.ok;
                    nativeExport = Seconds(t5, Clock::now());
                } else {
                    through->BuildExportText(outPath, back[k].get());
                }
                Run compared;
                ComparePlanes(run.directText, through->GetOutputText(), &compared);
                if (k == 0) {
                    run.nativeRounded = through->GetRoundedFaceCount();
                    run.nativeLeftOut = through->GetUnwritableBrushCount();
                    run.faceLines = compared.faceLines;
                    run.movedLines = compared.movedLines;
                    run.brushesApart = compared.brushesApart;
                    run.nativeExport = r == 0 ? nativeExport : std::min(run.nativeExport, nativeExport);
                } else {
                    run.oldRounded = through->GetRoundedFaceCount();
                    run.oldMovedLines = compared.movedLines;
                    run.oldBrushesApart = compared.brushesApart;
                }
            }
            const bool first = r == 0;
            run.save = first ? save[0] : std::min(run.save, save[0]);
            run.load = first ? load[0] : std::min(run.load, load[0]);
            run.oldSave = first ? save[1] : std::min(run.oldSave, save[1]);
            run.oldLoad = first ? load[1] : std::min(run.oldLoad, load[1]);
            run.fileBytes = bytes[0].size();
            run.oldFileBytes = bytes[1].size();
        }
        const bool first = r == 0;
        run.tokenize = first ? tokenize : std::min(run.tokenize, tokenize);
        run.import = first ? import : std::min(run.import, import);
        run.exportTime = first ? exportTime : std::min(run.exportTime, exportTime);
        run.textTime = first ? textTime : std::min(run.textTime, textTime);
    }
    return run;
}

void Print(const char* label, const Run& r)
{
    std::printf("%s: %d entities, %d brushes, %d faces, %d groups, %d skipped blocks\n", label, r.counts.entities,
                r.counts.brushes, r.counts.faces, r.counts.groups, r.skipped);
    std::printf("  %.1f MB; CPU time: tokenize only %.3f s (%.1f MB/s); import %.3f s (%.1f MB/s, %.0f brushes/s)\n", r.mb,
                r.tokenize, r.mb / r.tokenize, r.import, r.mb / r.import, r.counts.brushes / r.import);
    for (const std::string& edit : r.edits)
        std::printf("  %s\n", edit.c_str());
    if (!r.edits.empty())
        std::printf("  edits took %.3f s in moves and %.3f s in turns\n", r.move, r.rotate);
    if (r.exportTime > 0)
        std::printf("  export %.3f s (%.1f MB written, %.1f MB/s, %.0f brushes/s), of which the text %.3f s\n",
                    r.exportTime, r.outMb, r.outMb / r.exportTime, r.counts.brushes / r.exportTime, r.textTime);
    if (r.exportTime > 0)
        std::printf("  %d faces written on other planes than their own, %d brushes left out\n", r.rounded,
                    r.leftOut);
    if (r.throughNative) {
        const auto times = [](double a, double b) { return b > 0 ? a / b : 0.0; };
        std::printf("  through the native file: save %.3f s, load %.3f s, export %.3f s (%.2f times the direct "
                    "export)\n",
                    r.save, r.load, r.nativeExport, times(r.nativeExport, r.exportTime));
        std::printf("  %d faces written on other planes than their own, %d brushes left out\n",
                    r.nativeRounded, r.nativeLeftOut);
        std::printf("  %d of %d face lines on other planes than the direct export's, %d brushes apart\n",
                    r.movedLines, r.faceLines, r.brushesApart);
        // The record of today keeps more per face, so its file is larger
        // (half as large again for a map of decimal points): the targets
        // limit the time per megabyte, beside each time.
        const double sizeRatio = times(double(r.fileBytes), double(r.oldFileBytes));
        const double savePerMb = times(times(r.save, r.oldSave), sizeRatio);
        const double loadPerMb = times(times(r.load, r.oldLoad), sizeRatio);
        std::printf("  against data version %d, the record before faces kept their points: file %.2f MB against "
                    "%.2f MB (%.2f times); its save %.3f s, today's %.2f times that (%.2f times per megabyte; "
                    "target at most 1.5%s); its load %.3f s, today's %.2f times that (%.2f times per megabyte; "
                    "target at most 1.5%s)\n",
                    kOldDataVersion, double(r.fileBytes) / (1024.0 * 1024.0),
                    double(r.oldFileBytes) / (1024.0 * 1024.0), sizeRatio, r.oldSave, times(r.save, r.oldSave),
                    savePerMb, savePerMb <= 1.5 ? "" : ", MISSED", r.oldLoad, times(r.load, r.oldLoad), loadPerMb,
                    loadPerMb <= 1.5 ? "" : ", MISSED");
        std::printf("  through data version %d: %d of %d face lines on other planes than the direct export's, "
                    "%d brushes apart, %d faces named\n",
                    kOldDataVersion, r.oldMovedLines, r.faceLines, r.oldBrushesApart, r.oldRounded);
    }
}

// The rounds alternate between the two sizes, so that a slow spell of the
// machine falls on both alike; each size keeps the best of its rounds.
void MeasureAlternating(Host& host, const std::string paths[2], const std::string& game, const char* outPath,
                        int repeats, Run runs[2])
{
    for (int r = 0; r < repeats; ++r)
        for (int i = 0; i < 2; ++i) {
            const Run one = Measure(host, paths[i], game, outPath, 1);
            if (r == 0) {
                runs[i] = one;
                continue;
            }
            runs[i].ok = runs[i].ok && one.ok;
            runs[i].tokenize = std::min(runs[i].tokenize, one.tokenize);
            runs[i].import = std::min(runs[i].import, one.import);
            runs[i].exportTime = std::min(runs[i].exportTime, one.exportTime);
            runs[i].textTime = std::min(runs[i].textTime, one.textTime);
        }
}

int Generated(Host& host)
{
    // Five rounds: a cold export of the smaller map takes a few hundredths of
    // a second, which one stall of a shared machine can double.
    constexpr int kRepeats = 5;
    Run runs[2];
    const int sizes[2] = {10000, 40000};
    bool ok = true;
    const std::string paths[2] = {host.Folder() + "/in10000.map", host.Folder() + "/in40000.map"};
    for (int i = 0; i < 2; ++i)
        std::ofstream(paths[i], std::ios::binary) << GenerateMap(sizes[i]);
    const std::string out = host.Folder() + "/out.map";
    MeasureAlternating(host, paths, "Quake", out.c_str(), kRepeats, runs);
    for (int i = 0; i < 2; ++i) {
        char label[64];
        std::snprintf(label, sizeof label, "generated Quake map of %d brushes", sizes[i]);
        Print(label, runs[i]);
        if (!runs[i].ok || runs[i].counts.brushes != sizes[i]) {
            std::printf("  FAILED: the map did not import and export whole\n");
            ok = false;
        }
        const double ratio = runs[i].import / runs[i].tokenize;
        std::printf("  import takes %.2f times the tokenizing (target at most 4%s)\n", ratio,
                    ratio <= 4.0 ? "" : ", MISSED");
        ok = ok && ratio <= 4.0;
    }
    const double importGrowth = runs[1].import / runs[0].import;
    const double exportGrowth = runs[1].exportTime / runs[0].exportTime;
    std::printf("40,000 against 10,000: import %.2f times (target at most 5%s), export %.2f times (target at most "
                "5%s)\n",
                importGrowth, importGrowth <= 5.0 ? "" : ", MISSED", exportGrowth,
                exportGrowth <= 5.0 ? "" : ", MISSED");
    ok = ok && importGrowth <= 5.0 && exportGrowth <= 5.0;
    return ok ? 0 : 1;
}

// The shapes whose size gathers in one place (one owner list, one group, one
// world), at 10,000 and 40,000, each size imported and exported the same
// number of times into new documents.
int Shapes(Host& host)
{
    constexpr int kRepeats = 3;
    const int sizes[2] = {10000, 40000};
    bool ok = true;
    for (const bench::ShapeInfo& info : bench::kShapes) {
        Run runs[2];
        const std::string paths[2] = {host.Folder() + "/in10000.map", host.Folder() + "/in40000.map"};
        for (int i = 0; i < 2; ++i)
            std::ofstream(paths[i], std::ios::binary) << bench::ShapeMap(info.shape, sizes[i]);
        const std::string out = host.Folder() + "/out.map";
        MeasureAlternating(host, paths, info.game, out.c_str(), kRepeats, runs);
        for (int i = 0; i < 2; ++i) {
            std::printf("%d %s: import %.3f s, export %.3f s; %d entities, %d brushes, %d groups\n", sizes[i],
                        info.what, runs[i].import, runs[i].exportTime, runs[i].counts.entities,
                        runs[i].counts.brushes, runs[i].counts.groups);
            if (!runs[i].ok) {
                std::printf("  FAILED: the map did not import and export whole\n");
                ok = false;
            }
        }
        const double importGrowth = runs[1].import / runs[0].import;
        const double exportGrowth = runs[1].exportTime / runs[0].exportTime;
        const bool linear = importGrowth <= 5.0 && exportGrowth <= 5.0;
        std::printf("  40,000 against 10,000: import %.2f times (target at most 5%s), export %.2f times (target at "
                    "most 5%s)\n",
                    importGrowth, importGrowth <= 5.0 ? "" : ", MISSED", exportGrowth,
                    exportGrowth <= 5.0 ? "" : ", MISSED");
        ok = ok && linear;
    }
    return ok ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--write-map") == 0) {
        const std::string kind = argv[2];
        if (kind != "quake" && kind != "quake3-decimals") {
            std::fprintf(stderr, "unknown map '%s': use quake or quake3-decimals\n", argv[2]);
            return 2;
        }
        std::ofstream(argv[3], std::ios::binary) << (kind == "quake" ? GenerateMap(10000) : GenerateQuake3Decimals(40000));
        return 0;
    }
    Host host;
    if (!TakeEditOptions(&argc, argv))
        return 2;
    if (argc == 1 && g_edits.empty()) {
        const int generated = Generated(host);
        const int shapes = Shapes(host);
        return generated != 0 ? generated : shapes;
    }
    const bool throughNative = argc > 4 && std::strcmp(argv[4], "--through-native") == 0;
    if (argc < 3 || argc > 5 || (argc == 5 && !throughNative)) {
        std::fprintf(stderr,
                     "usage: %s [map-file game [output-map [--through-native]] [--rotate DEG [--about X Y Z]] [--move X Y Z]...]\n"
                     "       %s --write-map quake|quake3-decimals path\n"
                     "  game: Quake, Quake2 or Quake3\n",
                     argv[0], argv[0]);
        return 2;
    }
    const std::string game = argv[2];
    if (game != "Quake" && game != "Quake2" && game != "Quake3") {
        std::fprintf(stderr, "unknown game '%s': use Quake, Quake2 or Quake3\n", argv[2]);
        return 2;
    }
    const Run run = Measure(host, argv[1], game, argc > 3 ? argv[3] : nullptr, 1, throughNative);
    Print(argv[1], run);
    // For the start-up benchmark, which sets the first frame beside it.
    std::printf("import seconds: %.6f\n", run.import);
    return run.ok ? 0 : 1;
}
