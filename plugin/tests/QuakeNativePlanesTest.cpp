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
#include "plugin/tests/FaceLineChecks.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
using facelines::IPoint;
using facelines::Line;
using facelines::NormalOf;
using facelines::OnePlane;
using facelines::DLineText;
using facelines::ExpectOnItsOwnPlane;
using facelines::HasFraction;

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
        auto back = LoadNative(SaveNative(doc.get()));
        ASSERT_EQ(BrushesOf(back.get()).size(), 1u);
        ExpectSamePlanes(direct, t.Export(back.get()));
        EXPECT_EQ(t.rounded, 0) << console.Text();

        // Deleted, saved and read back, the brush returns from the stored
        // undo history with the same planes.
        doc->AddObjectToSelection(BrushesOf(doc.get())[0]);
        doc->OnEditDelete();
        ASSERT_TRUE(BrushesOf(doc.get()).empty());
        auto restored = LoadNative(SaveNative(doc.get()));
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

int Get32(const std::vector<uint8_t>& bytes, size_t at)
{
    return int(uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
               uint32_t(bytes[at + 3]) << 24);
}

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}
}  // namespace

// The file was written by the editor of data version 2, before the export
// recovered planes from the brush record and before faces kept their points:
// the table's brushes imported from map text, the first then deleted, so
// that it lives on only in the undo history. It loads as it did, its faces
// without points, exports on the planes the recovery proves, and saves as
// the current version, which loads and exports the same.
TEST(QuakeNativePlanes, AFileOfDataVersion2LoadsAndExportsAsBeforeAndSavesAsTheCurrentVersion)
{
    const std::vector<uint8_t> before = ReadBytes(std::string(ORVEX_PLUGIN_TEST_DATA) +
                                                  "/saved-before-plane-recovery.ovx");
    ASSERT_GE(before.size(), 12u);
    EXPECT_EQ(Get32(before, 8), 0x20001);
    NativeTest t;
    fixtures::ConsoleRecorder console;
    const std::vector<Solid> solids = Solids();
    auto fresh = t.Import(MapText(solids));
    const std::string direct = t.Export(fresh.get());
    auto doc = LoadNative(before);
    const std::vector<uint8_t> again = SaveNative(doc.get());
    EXPECT_EQ(Get32(again, 8), 0x50001);
    auto reopened = LoadNative(again);
    for (COrvexDoc* d : {doc.get(), reopened.get()}) {
        d->OnEditUndo();
        ASSERT_EQ(BrushesOf(d).size(), solids.size());
        for (CQBrush* b : BrushesOf(d))
            for (int f = 0; f < b->m_faceCount; ++f)
                EXPECT_FALSE(b->m_faces[size_t(f)].KeepsLinePoints());
        ExpectSameBrushes(direct, t.Export(d));
        EXPECT_EQ(t.rounded, 0) << console.Text();
    }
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

namespace {
// The face lines of faces that keep their points: the table above, steep
// and large normals, and a slope whose corners the merge moved.
std::vector<Solid> KeptSolids()
{
    std::vector<Solid> solids = Solids();
    solids.push_back(CutBox("normal (935, 119, -2310)", {{64, 64, 64}, {119, -935, 0}, {2310, 0, 935}}, {56, 63, 82}));
    // Leaning 1 in 763: came back flat from the recovery alone.
    solids.push_back(CutBox("normal (2, -763, -1)", {{64, 64, 64}, {763, 2, 0}, {1, 0, 2}}, {64, 84, 64}));
    solids.push_back(CutBox("normal (49, -1, 12)", {{64, 64, 64}, {1, 49, 0}, {12, 0, -49}}, {45, 64, 59}));
    // The slope meets the side x = 64 a 256th of a unit above the floor at
    // y = 0, where the merge takes the corner to the floor's; the face stays.
    solids.push_back(
        {"a slope whose corners the merge moved",
         {AxisX(0), AxisX(64), AxisY(0), AxisY(64), AxisZ(0), {{0, 0, 64}, {16384, 0, -16383}, {0, 128, 1}}},
         {32, 32, 16}});
    return solids;
}

bool SameLine(const Line& a, const Line& b) { return a == b; }

std::string Vec3Text(const vec3& v)
{
    char text[96];
    std::snprintf(text, sizeof text, "%g %g %g", double(v.x), double(v.y), double(v.z));
    return text;
}

// Every face line of got is the line in the same place of want, point for
// point.
void ExpectSameLines(const std::string& want, const std::string& got)
{
    const auto a = facelines::LinesByBrush(want), b = facelines::LinesByBrush(got);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(a[i].size(), b[i].size()) << "brush " << i << "\n" << got;
        for (size_t f = 0; f < a[i].size(); ++f)
            EXPECT_TRUE(SameLine(a[i][f], b[i][f]))
                << "brush " << i << ", face " << f << ": " << LineText(b[i][f]) << " instead of "
                << LineText(a[i][f]);
    }
}

// Every face line written is one of the map's own, point for point.
void ExpectLinesOfTheMap(const std::string& map, const std::string& got)
{
    const auto a = facelines::LinesByBrush(map), b = facelines::LinesByBrush(got);
    ASSERT_EQ(a.size(), b.size()) << got;
    for (size_t i = 0; i < a.size(); ++i)
        for (const Line& l : b[i])
            EXPECT_NE(std::find(a[i].begin(), a[i].end(), l), a[i].end())
                << "brush " << i << ": " << LineText(l) << " is no face line of the map";
}

void ExpectEveryFaceKeepsItsPoints(COrvexDoc* doc, bool keeps)
{
    for (CQBrush* b : BrushesOf(doc))
        for (int f = 0; f < b->m_faceCount; ++f)
            EXPECT_EQ(b->m_faces[size_t(f)].KeepsLinePoints(), keeps) << "face " << f;
}
}  // namespace

TEST(QuakeNativePlanes, AFaceKeepsItsFaceLineThroughTheNativeFileAndItsUndoHistory)
{
    for (const Solid& s : KeptSolids()) {
        SCOPED_TRACE(s.what);
        NativeTest t;
        fixtures::ConsoleRecorder console;
        const std::string map = MapText({s});
        auto doc = t.Import(map);
        ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
        const std::string direct = t.Export(doc.get());
        ExpectLinesOfTheMap(map, direct);
        auto back = LoadNative(SaveNative(doc.get()));
        ExpectEveryFaceKeepsItsPoints(back.get(), true);
        ExpectSameLines(direct, t.Export(back.get()));
        EXPECT_EQ(t.rounded, 0) << console.Text();

        doc->AddObjectToSelection(BrushesOf(doc.get())[0]);
        doc->OnEditDelete();
        auto restored = LoadNative(SaveNative(doc.get()));
        restored->OnEditUndo();
        ASSERT_EQ(BrushesOf(restored.get()).size(), 1u);
        ExpectSameLines(direct, t.Export(restored.get()));
    }
}

namespace {
Line Moved(const Line& l, const IPoint& by)
{
    Line m = l;
    for (IPoint& p : m)
        for (int j = 0; j < 3; ++j)
            p[size_t(j)] += by[size_t(j)];
    return m;
}

// Mirrored in the plane x = k: two points change places, so that the
// line's plane faces out of the mirrored brush.
Line MirroredInX(const Line& l, long long k)
{
    Line m = l;
    for (IPoint& p : m)
        p[0] = 2 * k - p[0];
    std::swap(m[0], m[1]);
    return m;
}

std::array<long long, 3> SortedSizes(const Line& l)
{
    const auto n = NormalOf(l);
    std::array<long long, 3> sizes;
    for (int j = 0; j < 3; ++j)
        sizes[size_t(j)] = (long long)(n[size_t(j)] < 0 ? -n[size_t(j)] : n[size_t(j)]);
    std::sort(sizes.begin(), sizes.end());
    return sizes;
}

// Whether the line's plane holds every corner of the face.
bool HoldsCorners(const Line& l, const CQBrush& brush, const CQBrush::BrushFace_t& face)
{
    const auto n = NormalOf(l);
    const double nd[3] = {double(n[0]), double(n[1]), double(n[2])};
    const double length = std::sqrt(nd[0] * nd[0] + nd[1] * nd[1] + nd[2] * nd[2]);
    for (int c = 0; c < face.m_pointCount; ++c) {
        const vec3& v = brush.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
        const double off =
            (nd[0] * (v.x - double(l[2][0])) + nd[1] * (v.y - double(l[2][1])) + nd[2] * (v.z - double(l[2][2]))) /
            length;
        if (std::fabs(off) > 0.01)
            return false;
    }
    return true;
}
}  // namespace

// A move by whole units, a quarter turn and a flip keep every point whole:
// the faces carry their points through them, in memory and through the
// native file. A turn by 45 degrees turns them, off the whole numbers, and
// the native file keeps them as turned.
TEST(QuakeNativePlanes, EditsThatKeepThePointsWholeCarryThemAndAFreeTurnTurnsThem)
{
    // Corners of the 128-unit box cut off, so that the box keeps its
    // bounds and turns about their centre (64 64 64), and the steep face.
    const Solid solids[] = {
        CutBox("corner cut, normal (49, -1, 12)", {{120, 120, 120}, {1, 49, 0}, {12, 0, -49}}, {64, 64, 64}),
        CutBox("corner cut, normal (935, 119, -2310)", {{120, 120, 8}, {119, -935, 0}, {2310, 0, 935}},
               {64, 64, 64}),
        Solids()[0],
    };
    enum Edit { kMove, kQuarterTurn, kFlip, kEighthTurn };
    for (const Solid& s : solids) {
        const bool turns = &s != &solids[2];
        for (Edit edit : {kMove, kQuarterTurn, kFlip, kEighthTurn}) {
            if (!turns && (edit == kQuarterTurn || edit == kEighthTurn))
                continue;
            SCOPED_TRACE(std::string(s.what) + ", edit " + std::to_string(int(edit)));
            NativeTest t;
            auto doc = t.Import(MapText({s}));
            ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
            CQBrush* brush = BrushesOf(doc.get())[0];
            const auto before = facelines::LinesByBrush(t.Export(doc.get()));
            ASSERT_EQ(before.size(), 1u);
            const IPoint by = {16, -8, 3};
            if (edit == kMove) {
                brush->SetObjectWorldPos(brush->GetObjectWorldPos() + vec3(16, -8, 3), doc.get());
            } else if (edit == kFlip) {
                brush->FlipObject(vec3(5, 0, 0), vec3(1, 0, 0));
            } else {
                // As the editor turns: about +Z, through a quaternion of
                // single floats.
                const float half = edit == kQuarterTurn ? 0.78539816f : 0.39269908f;
                const quat q(0, 0, std::sin(half), std::cos(half));
                ASSERT_EQ(Vec3Text(brush->GetObjectWorldPos()), "64 64 64");
                SysRotateRecord record{mat3x3(q), vec3(64, 64, 64), doc.get()};
                Sys_Rotate(brush, &record, nullptr);
            }
            const std::string direct = t.Export(doc.get());
            auto back = LoadNative(SaveNative(doc.get()));
            if (edit == kEighthTurn) {
                ExpectEveryFaceKeepsItsPoints(doc.get(), true);
                ExpectEveryFaceKeepsItsPoints(back.get(), true);
                EXPECT_EQ(t.Export(back.get()), direct);
                continue;
            }
            ExpectEveryFaceKeepsItsPoints(doc.get(), true);
            ExpectEveryFaceKeepsItsPoints(back.get(), true);
            ExpectSameLines(direct, t.Export(back.get()));
            const auto after = facelines::LinesByBrush(direct);
            ASSERT_EQ(after.size(), 1u);
            ASSERT_EQ(after[0].size(), before[0].size());
            for (size_t f = 0; f < after[0].size(); ++f) {
                const Line& was = before[0][f];
                const Line& now = after[0][f];
                if (edit == kMove)
                    EXPECT_TRUE(SameLine(now, Moved(was, by))) << LineText(now) << " from " << LineText(was);
                else if (edit == kFlip)
                    EXPECT_TRUE(SameLine(now, MirroredInX(was, 5))) << LineText(now) << " from " << LineText(was);
                else
                    EXPECT_EQ(SortedSizes(now), SortedSizes(was)) << LineText(now) << " from " << LineText(was);
                EXPECT_TRUE(HoldsCorners(now, *brush, brush->m_faces[f])) << LineText(now);
            }
        }
    }
}

TEST(QuakeNativePlanes, AFileOfAnUnknownDataVersionIsRefusedWithAMessage)
{
    NativeTest t;
    auto doc = t.Import(MapText({KeptSolids()[0]}));
    const std::vector<uint8_t> saved = SaveNative(doc.get());
    struct Case {
        int word;
        bool loads;
    } cases[] = {{0x50001, true}, {0x60001, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::vector<uint8_t> bytes = saved;
        for (int i = 0; i < 4; ++i)
            bytes[size_t(8 + i)] = uint8_t(uint32_t(c.word) >> (8 * i));
        auto back = std::make_unique<COrvexDoc>();
        CMemFile file(bytes);
        CString error;
        EXPECT_EQ(ReadOrvexMap(&file, back.get(), &error), c.loads);
        if (!c.loads) {
            EXPECT_STREQ(error.c_str(), "This map file was written by a newer version of its game's plug-in.");
        }
    }
}

namespace {
// A stored value moved by whole steps of single floats.
float Ulps(float v, int steps)
{
    for (int i = 0; i < steps; ++i)
        v = std::nextafter(v, 2.0f);
    for (int i = 0; i > steps; --i)
        v = std::nextafter(v, -2.0f);
    return v;
}

Line Shifted(Line l, const IPoint& by) { return Moved(l, by); }
}  // namespace

// Each bound of the recovery on both sides: the largest component it
// builds, the single whole-number distance and the proof that no other
// normal of components up to 8192 rounds to the stored floats. Its check of
// the corners compares the plane found with the stored one where the
// corners lie, which planes that pass the other bounds always pass.
TEST(QuakeWholePlane, EachBoundRecoversOnOneSideAndRefusesOnTheOther)
{
    // The normal (1024, 1, 0) through (0 5000 0) and 1025 instead.
    const Line largest = {IPoint{0, 5000, 0}, IPoint{1, 3976, 0}, IPoint{0, 5000, 1}};
    const Line tooLarge = {IPoint{0, 5000, 0}, IPoint{1, 3975, 0}, IPoint{0, 5000, 1}};
    // (1024, 1, 0) about 4000 units out: the distance times the normal's
    // length is 4.1 million, where a rounding of the stored distance spans
    // just under a quarter; at 4100 it spans more.
    const Line near = {IPoint{3999, 1024, 0}, IPoint{4000, 0, 0}, IPoint{4000, 0, 1}};
    const Line far = {IPoint{4099, 1024, 0}, IPoint{4100, 0, 0}, IPoint{4100, 0, 1}};
    // Ratios 499/500 and 999/1000 of two components: the interval the
    // floats leave admits no other fraction of denominator up to 8192 for
    // the first (the proof passes by 1.6%), and does for the second.
    const Line proven = Shifted({IPoint{0, 0, 1}, IPoint{499, -500, 0}, IPoint{0, 0, 0}}, {7, 3, 0});
    const Line unproven = Shifted({IPoint{0, 0, 1}, IPoint{999, -1000, 0}, IPoint{0, 0, 0}}, {7, 3, 0});
    // (49, -1, 12) about 100 units out, for the distance.
    const Line small = {IPoint{100, 0, 0}, IPoint{101, 49, 0}, IPoint{100, 12, 1}};
    struct Case {
        const char* what;
        Line line;
        int distanceUlps;  // the stored distance moved by this many steps
        bool recovered;
    } cases[] = {
        {"largest component 1024", largest, 0, true},
        {"largest component 1025", tooLarge, 0, false},
        {"a rounding of the distance spans under a quarter", near, 0, true},
        {"a rounding of the distance spans over a quarter", far, 0, false},
        {"the proof passes", proven, 0, true},
        {"the proof fails", unproven, 0, false},
        {"the stored distance", small, 0, true},
        {"the distance two steps off", small, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto n = NormalOf(c.line);
        plane3 stored = StoredPlane(c.line);
        stored.d = Ulps(stored.d, c.distanceUlps);
        double points[3][3];
        std::vector<const double*> corners;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                points[i][j] = double(c.line[size_t(i)][size_t(j)]);
            corners.push_back(points[i]);
        }
        QuakeWholePlane whole;
        EXPECT_EQ(whole.Recover(stored, corners), c.recovered);
        if (c.recovered) {
            long long g = Gcd(Gcd((long long)n[0], (long long)n[1]), (long long)n[2]);
            for (int j = 0; j < 3; ++j)
                EXPECT_EQ(whole.normal[j] * g, (long long)n[j]);
        }
    }
}

namespace {
// A tetrahedron of whole-number corners, one face of normal
// (935, 119, -2310): the recovery builds no component so large.
Solid WholeTetrahedron()
{
    const IPoint p0 = {0, 0, 0}, p1 = {119, -935, 0}, p2 = {2310, 0, 935}, q = {735, -321, 497};
    auto minus = [](const IPoint& a, const IPoint& b) { return IPoint{a[0] - b[0], a[1] - b[1], a[2] - b[2]}; };
    return {"whole corners, normal (935, 119, -2310)",
            {{p0, minus(p1, p0), minus(p2, p0)}, {p0, minus(p1, p0), minus(q, p0)},
             {p1, minus(p2, p1), minus(q, p1)}, {p0, minus(p2, p0), minus(q, p0)}},
            {791, -314, 358}};
}

// The face of the brush facing most nearly along the direction.
int FaceAlong(const CQBrush& brush, double x, double y, double z)
{
    const double l = std::sqrt(x * x + y * y + z * z);
    int best = -1;
    double bestDot = -2;
    for (int f = 0; f < brush.m_faceCount; ++f) {
        const plane3& p = brush.m_faces[size_t(f)].m_plane;
        const double dot = (p.a * x + p.b * y + p.c * z) / l;
        if (dot > bestDot) {
            bestDot = dot;
            best = f;
        }
    }
    return best;
}

// The brush as a file of data version 2 holds it: its faces without points.
void DropPoints(CQBrush* brush)
{
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].m_linePoints.m_valid = false;
}

// The largest component of the face's stored normal moved by steps.
void Tilt(CQBrush::BrushFace_t& face, int steps)
{
    float* c[3] = {&face.m_plane.a, &face.m_plane.b, &face.m_plane.c};
    int k = 0;
    for (int j = 1; j < 3; ++j)
        if (std::fabs(*c[j]) > std::fabs(*c[k]))
            k = j;
    *c[k] = Ulps(*c[k], steps);
}

}  // namespace

// Where a face keeps no points, corners on the grid and lattice points near
// its corners are written only when they give the stored plane back within
// one rounding; otherwise the face is written on decimal points of its
// stored plane, with nothing said.
TEST(QuakeNativePlanes, CornersAndLatticePointsAreWrittenOnlyWhenTheyGiveTheStoredPlane)
{
    const Solid lattice =
        CutBox("lattice points near the corners, normal (49, -1, 12)", {{64, 64, 64}, {1, 49, 0}, {12, 0, -49}},
               {45, 64, 59});
    struct Case {
        const char* what;
        Solid solid;
        std::array<double, 3> along;  // the face changed
        int tilt;                     // its stored normal moved by this many steps
        bool moveCorner;              // its corner (2310 0 935) moved down a unit, off its plane
        bool decimals;
    } cases[] = {
        {"whole corners that give the stored plane", WholeTetrahedron(), {935, 119, -2310}, 0, false, false},
        {"whole corners three steps off it", WholeTetrahedron(), {935, 119, -2310}, 3, false, true},
        {"lattice points that give the stored plane", lattice, {49, -1, 12}, 0, false, false},
        {"lattice points three steps off it", lattice, {49, -1, 12}, 3, false, true},
        // The lattice point it moved from is written instead.
        {"whole corners the merge moved off the stored plane", WholeTetrahedron(), {935, 119, -2310}, 0, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NativeTest t;
        fixtures::ConsoleRecorder console;
        const std::string map = MapText({c.solid});
        auto doc = t.Import(map);
        ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
        CQBrush* brush = BrushesOf(doc.get())[0];
        DropPoints(brush);
        const int f = FaceAlong(*brush, c.along[0], c.along[1], c.along[2]);
        CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        Tilt(face, c.tilt);
        if (c.tilt != 0) {
            // Neither is it a plane the recovery proves.
            std::vector<double> storage(size_t(face.m_pointCount) * 3);
            std::vector<const double*> corners;
            for (int i = 0; i < face.m_pointCount; ++i) {
                const vec3& v = brush->m_vertices[size_t(face.m_points[size_t(i)].m_vertex)];
                storage[size_t(i) * 3] = v.x;
                storage[size_t(i) * 3 + 1] = v.y;
                storage[size_t(i) * 3 + 2] = v.z;
                corners.push_back(&storage[size_t(i) * 3]);
            }
            QuakeWholePlane whole;
            ASSERT_FALSE(whole.Recover(face.m_plane, corners));
        }
        if (c.moveCorner) {
            int moved = 0;
            for (int i = 0; i < brush->m_vertexCount; ++i) {
                vec3& v = brush->m_vertices[size_t(i)];
                if (std::fabs(v.x - 2310) < 0.01f && std::fabs(v.y) < 0.01f && std::fabs(v.z - 935) < 0.01f) {
                    v = vec3(2310, 0, 934);
                    ++moved;
                }
            }
            ASSERT_EQ(moved, 1);
        }
        const std::string text = t.Export(doc.get());
        EXPECT_EQ(t.rounded, 0) << console.Text();
        EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
        const auto written = facelines::DecimalLinesByBrush(text);
        ASSERT_EQ(written.size(), 1u) << text;
        ASSERT_EQ(written[0].size(), size_t(brush->m_faceCount)) << text;
        EXPECT_EQ(HasFraction(written[0][size_t(f)]), c.decimals) << text;
        if (c.decimals)
            ExpectOnItsOwnPlane(written[0][size_t(f)], face.m_plane);
        else
            ExpectSameBrushes(t.Export(t.Import(map).get()), text);
    }
}

// The console names the map line of each brush whose corners the import's
// merge moved; a face written later on no plane whole-number points give
// takes decimal points of its own, with nothing said.
TEST(QuakeNativePlanes, TheConsoleNamesTheLineOfABrushTheMergeMovedAndNoFaceWrittenOffItsPlane)
{
    auto brushText = [](const Solid& s) {
        std::string text = "{\n";
        for (const Face& f : s.faces)
            text += FaceLine(f, s.inside);
        return text + "}\n";
    };
    const Solid box = {"box", {AxisX(0), AxisX(64), AxisY(0), AxisY(64), AxisZ(0), AxisZ(64)}, {32, 32, 32}};
    const Solid merged = KeptSolids().back();
    // Lines 1-11 the world with its box; the door from line 12, its slope
    // brush from line 22 and the tetrahedron from line 30.
    const std::string map = "{\n\"classname\" \"worldspawn\"\n" + brushText(box) + "}\n{\n\"classname\" \"func_door\"\n" +
                            brushText(box) + brushText(merged) + brushText(WholeTetrahedron()) + "}\n";
    NativeTest t;
    fixtures::ConsoleRecorder console;
    auto doc = t.Import(map);
    EXPECT_NE(console.Text().find("There was 1 brush(es) whose corners the 0.01-unit vertex merge moved off their "
                                  "face lines' planes, at line 22.\n"),
              std::string::npos)
        << console.Text();
    const auto brushes = BrushesOf(doc.get());
    ASSERT_EQ(brushes.size(), 4u);
    CQBrush* tetrahedron = nullptr;
    for (CQBrush* b : brushes)
        if (b->m_faceCount == 4)
            tetrahedron = b;
    ASSERT_NE(tetrahedron, nullptr);
    DropPoints(tetrahedron);
    const int f = FaceAlong(*tetrahedron, 935, 119, -2310);
    Tilt(tetrahedron->m_faces[size_t(f)], 3);
    const std::string text = t.Export(doc.get());
    EXPECT_EQ(t.rounded, 0);
    EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
    // The world's box, the door's box, its slope brush and the tetrahedron.
    const auto written = facelines::DecimalLinesByBrush(text);
    ASSERT_EQ(written.size(), 4u) << text;
    ASSERT_EQ(written[3].size(), 4u) << text;
    EXPECT_TRUE(HasFraction(written[3][size_t(f)])) << text;
    ExpectOnItsOwnPlane(written[3][size_t(f)], tetrahedron->m_faces[size_t(f)].m_plane);
}

// A face of no area is left out of the written brush; a face after it that
// no whole-number points give is written in its place in the brush as
// written, on decimal points of its own plane.
TEST(QuakeNativePlanes, AFaceOfNoAreaIsLeftOutAndALaterFaceOffTheWholeNumbersKeepsItsOwnPlane)
{
    const Solid lattice =
        CutBox("lattice points near the corners, normal (49, -1, 12)", {{64, 64, 64}, {1, 49, 0}, {12, 0, -49}},
               {45, 64, 59});
    NativeTest t;
    fixtures::ConsoleRecorder console;
    auto doc = t.Import(MapText({lattice}));
    ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
    CQBrush* brush = BrushesOf(doc.get())[0];
    ASSERT_GE(brush->m_faceCount, 5);
    DropPoints(brush);
    const int f = FaceAlong(*brush, 49, -1, 12);
    ASSERT_GT(f, 0);
    Tilt(brush->m_faces[size_t(f)], 3);
    // The first face's corners all one point: it encloses nothing.
    CQBrush::BrushFace_t& flat = brush->m_faces[0];
    for (int i = 1; i < flat.m_pointCount; ++i)
        flat.m_points[size_t(i)].m_vertex = flat.m_points[0].m_vertex;

    const std::string text = t.Export(doc.get());
    EXPECT_EQ(t.rounded, 0) << console.Text();
    EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
    const auto written = facelines::DecimalLinesByBrush(text);
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), size_t(brush->m_faceCount - 1)) << text;
    // Its line in the written brush: one place earlier than its face.
    const facelines::DLine& line = written[0][size_t(f - 1)];
    EXPECT_TRUE(HasFraction(line)) << text;
    ExpectOnItsOwnPlane(line, brush->m_faces[size_t(f)].m_plane);
    for (int i = 1; i < brush->m_faceCount; ++i)
        if (i != f) {
            EXPECT_FALSE(HasFraction(written[0][size_t(i - 1)])) << text;
        }
}

// A quarter turn about a centre on half units takes whole-number points to
// half units: the faces keep them there, in the native file too, and the
// reopened map exports line for line what the turned map exports.
TEST(QuakeNativePlanes, AQuarterTurnAboutACentreOnHalfUnitsKeepsThePointsAndTheReopenedMapExportsTheSame)
{
    const Solid solids[] = {
        CutBox("corner cut, normal (49, -1, 12)", {{120, 120, 120}, {1, 49, 0}, {12, 0, -49}}, {64, 64, 64}),
        CutBox("corner cut, normal (935, 119, -2310)", {{120, 120, 8}, {119, -935, 0}, {2310, 0, 935}},
               {64, 64, 64}),
        Solids()[0],
    };
    const struct {
        const char* what;
        vec3 axis;
        vec3 centre;  // from the whole-number point nearest the brush's centre
    } turns[] = {
        {"about Z, half a unit along X", vec3(0, 0, 1), vec3(0.5f, 0, 0)},
        {"about Z, half a unit along Y", vec3(0, 0, 1), vec3(0, 0.5f, 0)},
        {"about X, half a unit along Z", vec3(1, 0, 0), vec3(0, 0, 0.5f)},
    };
    for (const Solid& s : solids)
        for (const auto& turn : turns) {
            SCOPED_TRACE(std::string(s.what) + ", " + turn.what);
            NativeTest t;
            fixtures::ConsoleRecorder console;
            auto doc = t.Import(MapText({s}));
            ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
            CQBrush* brush = BrushesOf(doc.get())[0];
            ExpectEveryFaceKeepsItsPoints(doc.get(), true);
            // As the editor turns: through a quaternion of single floats.
            const float half = 0.78539816f, sine = std::sin(half);
            const quat q(turn.axis.x * sine, turn.axis.y * sine, turn.axis.z * sine, std::cos(half));
            const vec3 at = brush->GetObjectWorldPos();
            const vec3 centre = vec3(std::round(at.x), std::round(at.y), std::round(at.z)) + turn.centre;
            SysRotateRecord record{mat3x3(q), centre, doc.get()};
            Sys_Rotate(brush, &record, nullptr);
            ExpectEveryFaceKeepsItsPoints(doc.get(), true);
            const std::string direct = t.Export(doc.get());
            EXPECT_NE(direct.find(".5 "), std::string::npos) << direct;
            EXPECT_EQ(t.rounded, 0) << console.Text();
            auto back = LoadNative(SaveNative(doc.get()));
            ASSERT_EQ(BrushesOf(back.get()).size(), 1u);
            ExpectEveryFaceKeepsItsPoints(back.get(), true);
            EXPECT_EQ(t.Export(back.get()), direct);
        }
}
