// Planes through the native file: a map imported, saved natively, read back
// and exported writes every face line on exactly the plane its direct export
// writes, also for brushes the stored undo history brings back and for a map
// saved before the export recovered planes from the record.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <random>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/model/OrvexMap.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/quake/QuakeWholePlane.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
using facelines::IPoint;
using facelines::Line;
using facelines::NormalOf;
using facelines::OnePlane;

// A face given by a point on it and two whole-number directions in it.
struct Face {
    IPoint at, u, v;
};

struct Solid {
    const char* what;
    std::vector<Face> faces;
    std::array<double, 3> inside;
};

std::string PointText(const IPoint& p)
{
    return "( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " )";
}

std::string LineText(const Line& l) { return PointText(l[0]) + " " + PointText(l[1]) + " " + PointText(l[2]); }

// The face line of f, its first two points swapped when the plane would
// face the inside.
std::string FaceLine(const Face& f, const std::array<double, 3>& inside)
{
    Line l = {f.at, f.at, f.at};
    for (int j = 0; j < 3; ++j) {
        l[1][size_t(j)] += f.u[size_t(j)];
        l[2][size_t(j)] += f.v[size_t(j)];
    }
    const auto n = NormalOf(l);
    double along = 0;
    for (int j = 0; j < 3; ++j)
        along += double(n[size_t(j)]) * (inside[size_t(j)] - double(l[2][size_t(j)]));
    if (along > 0)
        std::swap(l[0], l[1]);
    return LineText(l) + " BASE 0 0 0 1 1\n";
}

Face AxisX(long long x) { return {{x, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
Face AxisY(long long y) { return {{0, y, 0}, {1, 0, 0}, {0, 0, 1}}; }
Face AxisZ(long long z) { return {{0, 0, z}, {1, 0, 0}, {0, 1, 0}}; }
Face Upright(long long x, long long y, long long dx, long long dy) { return {{x, y, 0}, {dx, dy, 0}, {0, 0, 1}}; }
// A face of the 128-unit box from the origin replaced by a cut.
Solid CutBox(const char* what, const Face& cut, std::array<double, 3> inside)
{
    return {what, {AxisX(0), AxisX(128), AxisY(0), AxisY(128), AxisZ(0), AxisZ(128), cut}, inside};
}

// Brushes whose faces lie off the grid, all from whole-number points as the
// map sources are.
std::vector<Solid> Solids()
{
    return {
        // A slab one unit high ending in the steep line of a released map:
        // its end face is about one unit wide, one corner on the grid and one
        // off it.
        {"steep one-unit face",
         {{{-1371, 96, 328}, {0, 64, 0}, {28, 64, -92}}, AxisX(-1400), AxisY(96), AxisY(160), AxisZ(327), AxisZ(328)},
         {-1390, 128, 327.5}},
        // The same line ending a thicker wedge cut by a slope of its own.
        {"steep face against a slope",
         {{{-1371, 96, 328}, {0, 64, 0}, {28, 64, -92}}, AxisX(-1400), AxisY(96), AxisY(160), AxisZ(300),
          {{-1400, 96, 330}, {0, 64, 0}, {29, 0, -3}}},
         {-1390, 128, 320}},
        CutBox("normal (37, -112, 5)", {{64, 40, 64}, {112, 37, 0}, {5, 0, -37}}, {64, 100, 64}),
        CutBox("normal (1, 1, 1000)", {{30, 41, 70}, {1, -1, 0}, {1000, 0, -1}}, {64, 64, 20}),
        CutBox("normal (-73, 19, 211)", {{50, 61, 77}, {19, 73, 0}, {211, 0, 73}}, {64, 64, 20}),
        // The slope through (0 640 z) and (32 480 z) cut at y = 576 has its
        // corner at x = 12.8, and so do its neighbour's.
        {"ramp with off-grid corners",
         {AxisX(0), AxisZ(0), AxisZ(64), AxisY(480), AxisY(576), Upright(0, 640, 32, -160)},
         {4, 500, 32}},
        {"its neighbour across the slope",
         {AxisX(48), AxisZ(0), AxisZ(64), AxisY(480), AxisY(576), Upright(0, 640, 32, -160)},
         {40, 500, 32}},
        // A block turned by the angle whose tangent is 3/4, far from the origin.
        {"turned block far out",
         {Upright(3025, -4000, 3, -4), Upright(3000, -4000, 3, -4), Upright(3001, -3980, 4, 3),
          Upright(3000, -4000, 4, 3), AxisZ(-4000), AxisZ(-3968)},
         {3003, -3988, -3984}},
    };
}

std::string MapText(const std::vector<Solid>& solids)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (const Solid& s : solids) {
        text += "{\n";
        for (const Face& f : s.faces)
            text += FaceLine(f, s.inside);
        text += "}\n";
    }
    return text + "}\n";
}

// Every face line of got lies on exactly the plane of the line in the same
// place of want.
void ExpectSamePlanes(const std::string& want, const std::string& got)
{
    const auto a = facelines::LinesByBrush(want), b = facelines::LinesByBrush(got);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "brush " << i << "\n" << got;
        for (size_t f = 0; f < a[i].size(); ++f)
            EXPECT_TRUE(OnePlane(a[i][f], b[i][f]))
                << "brush " << i << ", face " << f << ": " << LineText(b[i][f]) << " instead of "
                << LineText(a[i][f]);
    }
}

std::vector<uint8_t> Save(COrvexDoc* doc)
{
    CMemFile file;
    EXPECT_TRUE(WriteOrvexMap(&file, doc));
    return file.Data();
}

std::unique_ptr<COrvexDoc> Load(const std::vector<uint8_t>& bytes)
{
    auto doc = std::make_unique<COrvexDoc>();
    CMemFile file(bytes);
    CString error;
    EXPECT_TRUE(ReadOrvexMap(&file, doc.get(), &error)) << error.c_str();
    return doc;
}

struct NativeTest {
    NativeTest() : fixture(0) {}
    std::string Export(COrvexDoc* doc)
    {
        CQuakeMap format;
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format.Export(path.c_str(), false, doc));
        rounded = format.GetRoundedFaceCount();
        return QuakeDocFixture::ReadFile(path);
    }
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        CQuakeMap format;
        EXPECT_TRUE(format.Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        return doc;
    }
    QuakeDocFixture fixture;
    int rounded = 0;
};
}  // namespace

TEST(QuakeNativePlanes, ImportSaveLoadAndExportWritesTheDirectExportsPlanes)
{
    for (const Solid& s : Solids()) {
        SCOPED_TRACE(s.what);
        NativeTest t;
        fixtures::ConsoleRecorder console;
        auto doc = t.Import(MapText({s}));
        ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
        const std::string direct = t.Export(doc.get());
        auto back = Load(Save(doc.get()));
        ASSERT_EQ(BrushesOf(back.get()).size(), 1u);
        ExpectSamePlanes(direct, t.Export(back.get()));
        EXPECT_EQ(t.rounded, 0) << console.Text();

        // Deleted, saved and read back, the brush returns from the stored
        // undo history with the same planes.
        doc->AddObjectToSelection(BrushesOf(doc.get())[0]);
        doc->OnEditDelete();
        ASSERT_TRUE(BrushesOf(doc.get()).empty());
        auto restored = Load(Save(doc.get()));
        restored->OnEditUndo();
        ASSERT_EQ(BrushesOf(restored.get()).size(), 1u);
        ExpectSamePlanes(direct, t.Export(restored.get()));
        EXPECT_EQ(t.rounded, 0) << console.Text();
    }
}

namespace {
// Brush by brush, in whatever order: every brush of got has a brush of want
// with its face lines on the same planes in the same order.
void ExpectSameBrushes(const std::string& want, const std::string& got)
{
    auto a = facelines::LinesByBrush(want);
    const auto b = facelines::LinesByBrush(got);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (const auto& brush : b) {
        auto match = a.end();
        for (auto it = a.begin(); it != a.end() && match == a.end(); ++it) {
            bool same = it->size() == brush.size();
            for (size_t f = 0; same && f < brush.size(); ++f)
                same = OnePlane((*it)[f], brush[f]);
            if (same)
                match = it;
        }
        EXPECT_NE(match, a.end()) << "a brush moved: " << LineText(brush[0]) << " ...\n" << got;
        if (match != a.end())
            a.erase(match);
    }
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// The file was written by the editor before the export recovered planes
// from the brush record: the table's brushes imported from map text, the
// first then deleted, so that it lives on only in the undo history.
TEST(QuakeNativePlanes, AFileSavedBeforeLoadsSavesTheSameBytesAndExportsExactPlanes)
{
    const std::vector<uint8_t> before = ReadBytes(std::string(ORVEX_PLUGIN_TEST_DATA) +
                                                  "/saved-before-plane-recovery.ovx");
    ASSERT_FALSE(before.empty());
    NativeTest t;
    fixtures::ConsoleRecorder console;
    auto doc = Load(before);
    EXPECT_EQ(Save(doc.get()), before);
    const std::vector<Solid> solids = Solids();
    auto fresh = t.Import(MapText(solids));
    const std::string direct = t.Export(fresh.get());
    doc->OnEditUndo();
    ASSERT_EQ(BrushesOf(doc.get()).size(), solids.size());
    ExpectSameBrushes(direct, t.Export(doc.get()));
    EXPECT_EQ(t.rounded, 0) << console.Text();
}

namespace {
// The plane the import stores for a face line: the reader's normal in
// doubles, then single floats.
plane3 StoredPlane(const Line& l)
{
    const double u[3] = {double(l[1][0] - l[2][0]), double(l[1][1] - l[2][1]), double(l[1][2] - l[2][2])};
    const double v[3] = {double(l[0][0] - l[2][0]), double(l[0][1] - l[2][1]), double(l[0][2] - l[2][2])};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    const double nx = n[0] / length, ny = n[1] / length, nz = n[2] / length;
    return plane3(float(nx), float(ny), float(nz), float(nx * l[2][0] + ny * l[2][1] + nz * l[2][2]));
}

long long Gcd(long long a, long long b) { return b == 0 ? (a < 0 ? -a : a) : Gcd(b, a % b); }
}  // namespace


TEST(QuakeWholePlane, RecoversWhatTheStoredFloatsProveAndNothingElse)
{
    // Face lines of whole-number points within the map's bounds, stored as
    // the import stores them: every plane of small reduced normal comes
    // back, and no plane ever comes back other than its own.
    constexpr int kTrials = 40000;
    std::mt19937_64 rng(20261216);
    std::uniform_int_distribution<long long> coord(-4096, 4096), longEdge(-256, 256), shortEdge(-32, 32),
        axial(1, 256);
    struct Kind {
        const char* what;
        int edges;  // 0 any three points; 1 one edge along y; 2 long edges; 3 short edges
    } kinds[] = {{"any three points", 0}, {"an edge along an axis", 1}, {"edges up to 256", 2},
                 {"edges up to 32", 3}};
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.what);
        int small = 0, recovered = 0;
        for (int trial = 0; trial < kTrials; ++trial) {
            Line l;
            for (IPoint& p : l)
                for (long long& x : p)
                    x = coord(rng);
            if (kind.edges == 1) {
                l[1] = l[0];
                l[1][1] += axial(rng);
            } else if (kind.edges >= 2) {
                for (int i = 1; i < 3; ++i)
                    for (int j = 0; j < 3; ++j)
                        l[size_t(i)][size_t(j)] = l[0][size_t(j)] + (kind.edges == 2 ? longEdge(rng) : shortEdge(rng));
            }
            const auto n = NormalOf(l);
            long long reduced[3] = {(long long)n[0], (long long)n[1], (long long)n[2]};
            const long long g = Gcd(Gcd(reduced[0], reduced[1]), reduced[2]);
            if (g == 0)
                continue;
            long long largest = 0;
            for (long long& x : reduced) {
                x /= g;
                largest = std::max(largest, x < 0 ? -x : x);
            }
            const long long distance = reduced[0] * l[2][0] + reduced[1] * l[2][1] + reduced[2] * l[2][2];
            double c[3][3];
            std::vector<const double*> corners;
            for (int i = 0; i < 3; ++i) {
                for (int j = 0; j < 3; ++j)
                    c[i][j] = double(float(l[size_t(i)][size_t(j)]));
                corners.push_back(c[i]);
            }
            QuakeWholePlane whole;
            const bool found = whole.Recover(StoredPlane(l), corners);
            recovered += found;
            if (largest <= 100) {
                ++small;
                EXPECT_TRUE(found) << LineText(l);
            }
            if (found) {
                EXPECT_TRUE(whole.normal[0] == reduced[0] && whole.normal[1] == reduced[1] &&
                            whole.normal[2] == reduced[2] && whole.distance == distance)
                    << LineText(l) << " gave " << whole.normal[0] << " " << whole.normal[1] << " "
                    << whole.normal[2] << " " << whole.distance;
            }
        }
        std::printf("%s: %d of %d recovered, %d of them of small normal\n", kind.what, recovered, kTrials, small);
    }
}
