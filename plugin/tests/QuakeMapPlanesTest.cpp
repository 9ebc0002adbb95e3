// Map text planes against the tools: face lines on off-grid corners keep
// their planes through export and import, thin and damaged brushes, and
// damaged or hostile text.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/sdk/SysServices.h"
#include "foundation/CPromptService.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FaceLineChecks.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
using facelines::DLineText;
using facelines::ExpectOnItsOwnPlane;
using facelines::HasFraction;
using IPoint = std::array<long long, 3>;
using DPoint = std::array<double, 3>;

// A face given by a point on it and two whole-number directions in it.
struct Face {
    IPoint at, u, v;
};

struct PlaneD {
    DPoint n;
    double d;
};

// The plane the tools read from three points: normal (p2 - p3) x (p1 - p3).
bool PlaneOf(const IPoint& p1, const IPoint& p2, const IPoint& p3, PlaneD* out)
{
    const double u[3] = {double(p2[0] - p3[0]), double(p2[1] - p3[1]), double(p2[2] - p3[2])};
    const double v[3] = {double(p1[0] - p3[0]), double(p1[1] - p3[1]), double(p1[2] - p3[2])};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double l = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (l == 0)
        return false;
    out->n = {n[0] / l, n[1] / l, n[2] / l};
    out->d = out->n[0] * double(p3[0]) + out->n[1] * double(p3[1]) + out->n[2] * double(p3[2]);
    return true;
}

std::string Point(const IPoint& p)
{
    return "( " + std::to_string(p[0]) + " " + std::to_string(p[1]) + " " + std::to_string(p[2]) + " )";
}

// The face line of f, its points ordered so the plane faces away from inside.
std::string FaceLine(const Face& f, const DPoint& inside, PlaneD* plane)
{
    IPoint p1 = f.at, p2, p3;
    for (int j = 0; j < 3; ++j) {
        p2[size_t(j)] = f.at[size_t(j)] + f.u[size_t(j)];
        p3[size_t(j)] = f.at[size_t(j)] + f.v[size_t(j)];
    }
    PlaneD p;
    EXPECT_TRUE(PlaneOf(p1, p2, p3, &p));
    if (p.n[0] * inside[0] + p.n[1] * inside[1] + p.n[2] * inside[2] > p.d) {
        std::swap(p1, p2);
        PlaneOf(p1, p2, p3, &p);
    }
    *plane = p;
    return Point(p1) + " " + Point(p2) + " " + Point(p3) + " BASE 0 0 0 1 1\n";
}

struct Solid {
    const char* what;
    std::vector<Face> faces;
    DPoint inside;
};

Face AxisX(long long x) { return {{x, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
Face AxisY(long long y) { return {{0, y, 0}, {1, 0, 0}, {0, 0, 1}}; }
Face AxisZ(long long z) { return {{0, 0, z}, {1, 0, 0}, {0, 1, 0}}; }
// A vertical face through (x, y) along the whole-number direction (dx, dy).
Face Upright(long long x, long long y, long long dx, long long dy) { return {{x, y, 0}, {dx, dy, 0}, {0, 0, 1}}; }

// Brushes whose corners lie off the grid, so that rounding the corners
// would move their planes.
std::vector<Solid> OffGridSolids()
{
    return {
        // The slope through (0 640 z) and (32 480 z) cut at y = 576 has its
        // corner at x = 12.8; the neighbour shares the slope.
        {"ramp cut by an axial plane",
         {AxisX(0), AxisZ(0), AxisZ(64), AxisY(480), AxisY(576), Upright(0, 640, 32, -160)},
         {4, 500, 32}},
        {"its neighbour across the slope",
         {AxisX(48), AxisZ(0), AxisZ(64), AxisY(480), AxisY(576), Upright(0, 640, 32, -160)},
         {40, 500, 32}},
        // Two wedges on the slope z = 3x / 7, cut at x = 20.
        {"wedge under a slope",
         {AxisX(0), AxisX(20), AxisY(0), AxisY(32), AxisZ(-16), {{0, 0, 0}, {7, 0, 3}, {0, 1, 0}}},
         {10, 16, -4}},
        {"wedge over the same slope",
         {AxisX(0), AxisX(20), AxisY(0), AxisY(32), AxisZ(32), {{0, 0, 0}, {7, 0, 3}, {0, 1, 0}}},
         {10, 16, 20}},
        {"five-sided prism with a sloped top",
         {Upright(0, 0, 40, 0), Upright(40, 0, 12, 30), Upright(52, 30, -32, 20), Upright(20, 50, -32, -20),
          Upright(-12, 30, 12, -30), AxisZ(0), {{0, 0, 32}, {3, 0, 1}, {0, 1, 0}}},
         {20, 20, 10}},
        // A voussoir between two rays from the arch's centre and two chords.
        {"arch stone",
         {{{0, 0, 0}, {5, 0, 2}, {0, 1, 0}}, {{0, 0, 0}, {3, 0, 4}, {0, 1, 0}}, {{62, 0, 20}, {-32, 0, 32}, {0, 1, 0}},
          {{80, 0, 24}, {-40, 0, 42}, {0, 1, 0}}, AxisY(0), AxisY(16)},
         {56, 8, 42}},
        // A block turned by the angle whose tangent is 3/4.
        {"rotated block",
         {Upright(25, 0, 3, -4), Upright(0, 0, 3, -4), Upright(1, 20, 4, 3), Upright(0, 0, 4, 3), AxisZ(0), AxisZ(32)},
         {3, 12, 16}},
    };
}

std::string World(const std::string& body) { return "{\n\"classname\" \"worldspawn\"\n" + body + "}\n"; }

std::string BrushText(const Solid& s, std::vector<PlaneD>* planes)
{
    std::string text = "{\n";
    for (const Face& f : s.faces) {
        PlaneD p;
        text += FaceLine(f, s.inside, &p);
        planes->push_back(p);
    }
    return text + "}\n";
}

// The planes of every face line of a text; false when a line does not hold
// three whole-number points or its points lie on one line.
bool PlanesOfText(const std::string& text, std::vector<std::vector<PlaneD>>* brushes)
{
    bool ok = true;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line == "{") {
            brushes->emplace_back();
            continue;
        }
        if (line.empty() || line[0] != '(')
            continue;
        IPoint p[3];
        char tail[8] = {};
        const int got = std::sscanf(line.c_str(), "( %lld %lld %lld ) ( %lld %lld %lld ) ( %lld %lld %lld %7s",
                                    &p[0][0], &p[0][1], &p[0][2], &p[1][0], &p[1][1], &p[1][2], &p[2][0], &p[2][1],
                                    &p[2][2], tail);
        PlaneD plane;
        if (got != 10 || std::string(tail) != ")" || !PlaneOf(p[0], p[1], p[2], &plane)) {
            ADD_FAILURE() << "face line " << line;
            ok = false;
            continue;
        }
        brushes->back().push_back(plane);
    }
    // Entities open with "{" too.
    std::vector<std::vector<PlaneD>> kept;
    for (auto& b : *brushes)
        if (!b.empty())
            kept.push_back(std::move(b));
    brushes->swap(kept);
    return ok;
}

bool SamePlane(const PlaneD& a, const PlaneD& b)
{
    for (int j = 0; j < 3; ++j)
        if (std::fabs(a.n[size_t(j)] - b.n[size_t(j)]) > 1e-4)
            return false;
    return std::fabs(a.d - b.d) <= 1e-3;
}

// Every plane of want is among got, and they are as many.
void ExpectPlanes(const std::vector<PlaneD>& want, const std::vector<PlaneD>& got, const char* what)
{
    EXPECT_EQ(got.size(), want.size()) << what;
    for (size_t i = 0; i < want.size(); ++i) {
        bool found = false;
        for (const PlaneD& g : got)
            found = found || SamePlane(want[i], g);
        EXPECT_TRUE(found) << what << ": plane " << i << " (" << want[i].n[0] << " " << want[i].n[1] << " "
                           << want[i].n[2] << " " << want[i].d << ") moved";
    }
}

struct MapDoc {
    MapDoc() : fixture(0), doc(fixture.NewDoc()) {}
    bool Import(const std::string& text, COrvexDoc* into = nullptr)
    {
        const std::string path = fixture.WriteFile("in.map", text);
        return format.Import(path.c_str(), into ? into : doc.get());
    }
    std::string Export(COrvexDoc* from)
    {
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format.Export(path.c_str(), false, from));
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    CQuakeMap format;
    std::unique_ptr<COrvexDoc> doc;
};

double Volume(const CQBrush& b)
{
    double sum = 0;
    const vec3 o = b.m_vertices[0];
    for (int f = 0; f < b.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
        const vec3 a = b.m_vertices[size_t(face.m_points[0].m_vertex)] - o;
        for (int i = 1; i + 1 < face.m_pointCount; ++i) {
            const vec3 p = b.m_vertices[size_t(face.m_points[size_t(i)].m_vertex)] - o;
            const vec3 q = b.m_vertices[size_t(face.m_points[size_t(i + 1)].m_vertex)] - o;
            sum += a.x * (p.y * q.z - p.z * q.y) - a.y * (p.x * q.z - p.z * q.x) + a.z * (p.x * q.y - p.y * q.x);
        }
    }
    return std::fabs(sum) / 6.0;
}
}  // namespace

TEST(QuakeMapPlanes, OffGridCornersKeepTheirPlanesThroughExportAndImport)
{
    const std::vector<Solid> solids = OffGridSolids();
    std::vector<std::vector<PlaneD>> original;
    std::string body;
    for (const Solid& s : solids) {
        original.emplace_back();
        body += BrushText(s, &original.back());
    }
    MapDoc m;
    ASSERT_TRUE(m.Import(World(body)));
    ASSERT_EQ(m.format.GetDroppedBrushCount(), 0);
    ASSERT_EQ(BrushesOf(m.doc.get()).size(), solids.size());

    // Import, export, import again: every round keeps every plane.
    std::string text = m.Export(m.doc.get());
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::vector<PlaneD>> written;
        ASSERT_TRUE(PlanesOfText(text, &written));
        ASSERT_EQ(written.size(), solids.size());
        for (size_t i = 0; i < solids.size(); ++i)
            ExpectPlanes(original[i], written[i], solids[i].what);
        auto again = m.fixture.NewDoc();
        ASSERT_TRUE(m.Import(text, again.get()));
        ASSERT_EQ(BrushesOf(again.get()).size(), solids.size());
        text = m.Export(again.get());
    }
}

namespace {
// The three points of every face line of a text, brush by brush.
std::vector<std::vector<std::array<IPoint, 3>>> PointsOfText(const std::string& text)
{
    std::vector<std::vector<std::array<IPoint, 3>>> brushes;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = text.substr(start, end - start);
        if (line == "{")
            brushes.emplace_back();
        if (line.empty() || line[0] != '(')
            continue;
        facelines::Line p;
        if (facelines::ReadLine(line.c_str(), &p))
            brushes.back().push_back(p);
    }
    std::vector<std::vector<std::array<IPoint, 3>>> kept;
    for (auto& b : brushes)
        if (!b.empty())
            kept.push_back(std::move(b));
    return kept;
}

}  // namespace

TEST(QuakeMapPlanes, SparseLatticePlanesAreWrittenOnExactlyTheirPlanes)
{
    // A box cut by a plane whose whole-number points lie far apart: the cut
    // leaves its corners off the grid, with no point of the plane's lattice
    // near them. Every face line read is written back on exactly its plane.
    struct Case {
        const char* what;
        Face cut;  // a point on the plane and two directions in it
        DPoint inside;
    } cases[] = {
        {"normal (37, -112, 5)", {{64, 40, 64}, {112, 37, 0}, {5, 0, -37}}, {64, 100, 64}},
        {"normal (1, 1, 1000)", {{30, 41, 70}, {1, -1, 0}, {1000, 0, -1}}, {64, 64, 20}},
        {"normal (0, 311, 1000)", {{17, 50, 60}, {1, 0, 0}, {0, 1000, -311}}, {64, 10, 10}},
        {"normal (999, 1000, 1)", {{60, 67, 5}, {1000, -999, 0}, {0, 1, -1000}}, {10, 10, 64}},
        {"normal (-73, 19, 211)", {{50, 61, 77}, {19, 73, 0}, {211, 0, 73}}, {64, 64, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Solid solid = {c.what, {AxisX(0), AxisX(128), AxisY(0), AxisY(128), AxisZ(0), AxisZ(128), c.cut},
                             c.inside};
        std::vector<PlaneD> planes;
        const std::string source = World(BrushText(solid, &planes));
        const auto read = PointsOfText(source);
        ASSERT_EQ(read.size(), 1u);
        ASSERT_EQ(read[0].size(), 7u);
        MapDoc m;
        ASSERT_TRUE(m.Import(source));
        const auto brushes = BrushesOf(m.doc.get());
        ASSERT_EQ(brushes.size(), 1u);
        const int faces = brushes[0]->m_faceCount;
        // The cut leaves corners off the grid.
        bool offGrid = false;
        for (int i = 0; i < brushes[0]->m_vertexCount; ++i)
            for (int j = 0; j < 3; ++j)
                offGrid = offGrid || std::fabs(brushes[0]->m_vertices[size_t(i)][j] -
                                               std::round(brushes[0]->m_vertices[size_t(i)][j])) > 0.01f;
        EXPECT_TRUE(offGrid);

        // Export, import and export again: each written face line lies on
        // exactly the plane of a face line read, the cut's among them.
        std::string text = m.Export(m.doc.get());
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            EXPECT_EQ(m.format.GetRoundedFaceCount(), 0);
            const auto written = PointsOfText(text);
            ASSERT_EQ(written.size(), 1u);
            ASSERT_EQ(int(written[0].size()), faces) << text;
            bool cut = false;
            for (const auto& got : written[0]) {
                bool found = false;
                for (const auto& want : read[0])
                    found = found || facelines::OnePlane(want, got);
                EXPECT_TRUE(found) << "the face line " << Point(got[0]) << " " << Point(got[1]) << " "
                                   << Point(got[2]) << " lies on no plane read:\n"
                                   << text;
                cut = cut || facelines::OnePlane(read[0].back(), got);
            }
            EXPECT_TRUE(cut) << "the cut moved:\n" << text;
            auto again = m.fixture.NewDoc();
            ASSERT_TRUE(m.Import(text, again.get()));
            text = m.Export(again.get());
        }

        // Moved by whole units since the read, the brush no longer lies on
        // the face lines' planes: each face is written exactly where it is
        // now, on the moved plane, which has whole-number points too.
        CQBrush* moved = brushes[0];
        moved->SetObjectWorldPos(moved->GetObjectWorldPos() + vec3(16, 8, 0), m.doc.get());
        const std::string after = m.Export(m.doc.get());
        EXPECT_EQ(m.format.GetRoundedFaceCount(), 0);
        const auto written = PointsOfText(after);
        ASSERT_EQ(written.size(), 1u);
        ASSERT_EQ(int(written[0].size()), faces);
        std::array<IPoint, 3> shifted = read[0].back(), old = read[0].back();
        for (IPoint& p : shifted) {
            p[0] += 16;
            p[1] += 8;
        }
        bool atNewPlace = false, atOldPlace = false;
        for (const auto& got : written[0]) {
            atNewPlace = atNewPlace || facelines::OnePlane(shifted, got);
            atOldPlace = atOldPlace || facelines::OnePlane(old, got);
        }
        EXPECT_FALSE(atOldPlace) << after;
        EXPECT_TRUE(atNewPlace) << after;
    }
}

TEST(QuakeMapPlanes, RandomBrushesOfWholeNumberPlanesComeBackWithTheSameFacesFacingOut)
{
    // Random convex brushes cut from a box by planes through whole-number
    // points: the face planes computed after the import weld face out, and
    // the export writes each of them, none turned over.
    std::mt19937 rng(20261215);
    std::uniform_int_distribution<int> small(-6, 6), count(1, 8), far(40, 90);
    for (int trial = 0; trial < 60; ++trial) {
        SCOPED_TRACE(trial);
        const IPoint centre = {small(rng) * 64, small(rng) * 64, small(rng) * 64};
        const DPoint inside = {double(centre[0]), double(centre[1]), double(centre[2])};
        Solid solid{"random", {}, inside};
        const long long r = 96;
        for (int axis = 0; axis < 3; ++axis)
            for (long long side : {-r, r}) {
                IPoint at = centre;
                at[size_t(axis)] += side;
                IPoint u = {0, 0, 0}, v = {0, 0, 0};
                u[size_t((axis + 1) % 3)] = 1;
                v[size_t((axis + 2) % 3)] = 1;
                solid.faces.push_back({at, u, v});
            }
        const int cuts = count(rng);
        for (int k = 0; k < cuts; ++k) {
            IPoint u = {small(rng), small(rng), small(rng)}, v = {small(rng), small(rng), small(rng)};
            const long long n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
            const double length = std::sqrt(double(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]));
            if (length < 1)
                continue;
            const double d = double(far(rng));
            const IPoint at = {centre[0] + std::llround(n[0] / length * d), centre[1] + std::llround(n[1] / length * d),
                               centre[2] + std::llround(n[2] / length * d)};
            solid.faces.push_back({at, u, v});
        }
        std::vector<PlaneD> planes;
        const std::string text = World(BrushText(solid, &planes));
        MapDoc m;
        ASSERT_TRUE(m.Import(text));
        const auto brushes = BrushesOf(m.doc.get());
        ASSERT_EQ(brushes.size(), 1u);
        const CQBrush& b = *brushes[0];
        for (int f = 0; f < b.m_faceCount; ++f) {
            const plane3& p = b.m_faces[size_t(f)].m_plane;
            EXPECT_LT(p.a * inside[0] + p.b * inside[1] + p.c * inside[2], p.d) << "face " << f << " faces in";
        }
        std::vector<std::vector<PlaneD>> written;
        ASSERT_TRUE(PlanesOfText(m.Export(m.doc.get()), &written));
        ASSERT_EQ(written.size(), 1u);
        EXPECT_EQ(int(written[0].size()), b.m_faceCount);
        for (const PlaneD& w : written[0]) {
            bool original = false;
            for (const PlaneD& p : planes)
                original = original || SamePlane(p, w);
            EXPECT_TRUE(original) << "a written plane moved: " << w.n[0] << " " << w.n[1] << " " << w.n[2] << " "
                                  << w.d;
        }
    }
}

TEST(QuakeMapPlanes, PlanesNoWholeNumberPointsDefineAreWrittenOnDecimalPointsOfThemselves)
{
    // Planes that no whole-number points define (a free rotation) are
    // written on decimal points of themselves, three that are not on one
    // line and face the face's way, with nothing said.
    MapDoc m;
    ASSERT_TRUE(m.Import(World("")));
    const float c = std::cos(0.3f), s = std::sin(0.3f);
    CQBrush::BrushPlane_t planes[6];
    const vec3 normals[6] = {vec3(c, s, 0), vec3(-c, -s, 0), vec3(-s, c, 0), vec3(s, -c, 0), vec3(0, 0, 1),
                             vec3(0, 0, -1)};
    for (int i = 0; i < 6; ++i)
        planes[i].m_plane = plane3(normals[i], 32.3f);
    CQBrush* brush = CQBrush::BrushFromPlanes(planes, 0, 6);
    ASSERT_NE(brush, nullptr);
    brush->ComputeFacePlanes();
    m.doc->AssignUID(brush);
    m.doc->AddObjectToMap(brush);
    fixtures::ConsoleRecorder console;
    const auto written = facelines::DecimalLinesByBrush(m.Export(m.doc.get()));
    ASSERT_EQ(written.size(), 1u);
    ASSERT_EQ(written[0].size(), 6u);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectOnItsOwnPlane(written[0][i], brush->m_faces[i].m_plane);
    }
    EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
}

TEST(QuakeMapPlanes, BrushesOffTheGridKeepTheirPlanesAndAThinOneIsNotFoldedFlat)
{
    // Off the grid and on no plane of whole-number points: each face on
    // decimal points of its own plane, so that a slab whole numbers would
    // fold onto one plane is written with its thickness.
    struct Case {
        const char* what;
        vec3 lo, hi;
    } cases[] = {
        {"a box off the grid", vec3(-2.5f, 2.5f, -2.6f), vec3(61.5f, 66.5f, 61.4f)},
        {"a slab between 10.1 and 10.4", vec3(10.1f, 0, 0), vec3(10.4f, 64, 64)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDoc m;
        ASSERT_TRUE(m.Import(World("")));
        // Turned a little about x, so that no face is axial.
        const float a = 0.01f, ca = std::cos(a), sa = std::sin(a);
        const vec3 centre = (c.lo + c.hi) * 0.5f;
        const vec3 half = (c.hi - c.lo) * 0.5f;
        const vec3 axes[3] = {vec3(1, 0, 0), vec3(0, ca, sa), vec3(0, -sa, ca)};
        CQBrush::BrushPlane_t planes[6];
        for (int i = 0; i < 3; ++i) {
            const float extent = i == 0 ? half.x : i == 1 ? half.y : half.z;
            const float along = axes[i].x * centre.x + axes[i].y * centre.y + axes[i].z * centre.z;
            planes[2 * i].m_plane = plane3(axes[i], along + extent);
            planes[2 * i + 1].m_plane = plane3(axes[i] * -1.0f, -along + extent);
        }
        CQBrush* brush = CQBrush::BrushFromPlanes(planes, 0, 6);
        ASSERT_NE(brush, nullptr);
        brush->ComputeFacePlanes();
        m.doc->AssignUID(brush);
        m.doc->AddObjectToMap(brush);
        const std::string text = m.Export(m.doc.get());
        const auto written = facelines::DecimalLinesByBrush(text);
        ASSERT_EQ(written.size(), 1u) << text;
        EXPECT_EQ(m.format.GetUnwritableBrushCount(), 0);
        ASSERT_EQ(written[0].size(), size_t(brush->m_faceCount)) << text;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            SCOPED_TRACE(f);
            ExpectOnItsOwnPlane(written[0][size_t(f)], brush->m_faces[size_t(f)].m_plane);
        }
    }
}

TEST(QuakeMapPlanes, ThinCollinearAndNearDuplicateBrushes)
{
    // A slab 0.8 units thick between the planes 3x + 4y = 0 and 3x + 4y = 4.
    const Solid slab = {"thin slab",
                        {Upright(0, 0, 4, -3), Upright(0, 1, 4, -3), Upright(0, 0, 3, 4), Upright(-25, 50, 3, 4),
                         AxisZ(0), AxisZ(64)},
                        {-19.76, 15.32, 32}};
    std::vector<PlaneD> ignored;
    std::string slabText = BrushText(slab, &ignored);
    slabText = slabText.substr(2, slabText.size() - 4);  // the face lines only
    const std::string sides = "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 0 0 0 1 1\n"
                              "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n"
                              "( 0 64 64 ) ( 0 64 0 ) ( 64 64 0 ) BASE 0 0 0 1 1\n";
    const std::string front = "( 64 0 0 ) ( 0 0 0 ) ( 0 0 64 ) BASE 0 0 0 1 1\n";
    const std::string top = "( 64 0 64 ) ( 0 0 64 ) ( 0 64 64 ) TOP 0 0 0 1 1\n";
    const std::string bottom = "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) BASE 0 0 0 1 1\n";
    const std::string cube = sides + front + top + bottom;
    const std::string collinear = "( 32 32 32 ) ( 0 0 0 ) ( 64 64 64 ) BASE 0 0 0 1 1\n";
    const std::string nearTop = "( 64 0 64.005 ) ( 0 0 64.005 ) ( 0 64 64.005 ) SECOND 0 0 0 1 1\n";
    struct Case {
        const char* what;
        std::string brush;
        int faces;        // 0: dropped
        double volume;
        int leftOut;
        int seconds = 0;  // faces with the near top's texture
    } cases[] = {
        {"a slab thinner than the weld distance", slabText, 6, 0.8 * 50 * 64, 0},
        {"a cube with a collinear face line", cube + collinear, 6, 64.0 * 64 * 64, 1},
        {"a collinear face line first", collinear + cube, 6, 64.0 * 64 * 64, 1},
        // One top, the later face line's, as of equal planes.
        {"a second top 0.005 above the first", cube + nearTop, 6, 64.0 * 64 * 64, 0, 1},
        {"a cube missing its top", sides + front + bottom, 0, 0, 0},
        {"three planes and two collinear lines", sides + collinear + collinear, 0, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDoc m;
        ASSERT_TRUE(m.Import(World("{\n" + c.brush + "}\n")));
        const auto brushes = BrushesOf(m.doc.get());
        EXPECT_EQ(m.format.GetLeftOutFaceCount(), c.leftOut);
        // The import's box counts what was left out.
        const std::string notice = m.format.GetImportNotice().str();
        if (c.leftOut > 0) {
            const std::string said = c.leftOut == 1 ? "1 face line was" : std::to_string(c.leftOut) + " face lines were";
            EXPECT_NE(notice.find(said + " left out whose three points lie on one line"), std::string::npos) << notice;
        }
        if (c.faces == 0) {
            EXPECT_TRUE(brushes.empty());
            EXPECT_EQ(m.format.GetDroppedBrushCount(), 1);
            EXPECT_NE(notice.find("1 brush was left out for making no closed solid"), std::string::npos) << notice;
            continue;
        }
        if (c.leftOut == 0) {
            EXPECT_TRUE(notice.empty()) << notice;
        }
        ASSERT_EQ(brushes.size(), 1u);
        EXPECT_EQ(m.format.GetDroppedBrushCount(), 0);
        EXPECT_EQ(brushes[0]->m_faceCount, c.faces);
        EXPECT_NEAR(Volume(*brushes[0]), c.volume, c.volume * 1e-3);
        int seconds = 0;
        for (int f = 0; f < brushes[0]->m_faceCount; ++f)
            seconds += brushes[0]->m_faces[size_t(f)].m_textureName == "second";
        EXPECT_EQ(seconds, c.seconds);
    }
}

TEST(QuakeMapPlanes, DamagedTextIsReportedAndKeepsWhatCameBefore)
{
    const std::string box = "{\n( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 0 0 0 1 1\n"
                            "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n"
                            "( 0 64 64 ) ( 0 64 0 ) ( 64 64 0 ) BASE 0 0 0 1 1\n"
                            "( 64 0 0 ) ( 0 0 0 ) ( 0 0 64 ) BASE 0 0 0 1 1\n"
                            "( 64 0 64 ) ( 0 0 64 ) ( 0 64 64 ) BASE 0 0 0 1 1\n"
                            "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) BASE 0 0 0 1 1\n}\n";
    const std::string first = World(box);  // lines 1-10
    const std::string light = "{\n\"classname\" \"light\"\n\"origin\" \"0 0 0\"\n}\n";
    struct Case {
        const char* what;
        std::string text;
        std::string message;
    } cases[] = {
        {"a NUL byte between entities", first + std::string(1, '\0') + light + light,
         "The map text is damaged at line 12: it holds a NUL byte. The 1 entities before it were read; what was "
         "read is open."},
        {"a comment that never closes", first + "/* unfinished\n" + light + light,
         "The map text is damaged at line 12: a \"/*\" comment is never closed. The 1 entities before it were "
         "read; what was read is open."},
    };
    // What was read opens; the import's notice (the box the editor shows)
    // says where and why the text ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedPrompts prompts;
        MapDoc m;
        EXPECT_TRUE(m.Import(c.text));
        EXPECT_TRUE(prompts.Shown().empty());
        const std::string notice = m.format.GetImportNotice().str();
        EXPECT_NE(notice.find(c.message), std::string::npos) << notice;
        EXPECT_EQ(BrushesOf(m.doc.get()).size(), 1u);
        EXPECT_EQ(CountClass(m.doc.get(), CMapObject::kClassEntity), 0);
    }
}

TEST(QuakeMapPlanes, NumbersTheToolsCannotReadAreRefusedOrClampedAndNeverWritten)
{
    // Numbers beyond what the face holds are changed and counted; numbers
    // that are not finite refuse their brush, in a point or not.
    const std::string faces[] = {
        "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 2e6 -1e39 1e39 -3e6 1e39\n",
        "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 1e39 -1e39 0 1e39 1\n",
        "( 0 64 64 ) ( 0 64 0 ) ( 64 64 0 ) BASE 0 0 0 1 1\n",
        "( 64 0 0 ) ( 0 0 0 ) ( 0 0 64 ) BASE 0 0 0 1 1\n",
        "( 64 0 64 ) ( 0 0 64 ) ( 0 64 64 ) BASE 0 0 0 1 1\n",
        "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) BASE 0 0 0 1 1\n",
    };
    std::string brush = "{\n";
    for (const std::string& f : faces)
        brush += f;
    brush += "}\n";
    std::string badPoint = "{\n";
    for (size_t i = 2; i < 6; ++i)
        badPoint += faces[i];
    badPoint += "( 64 64 0 ) ( 64 0 0 ) ( 64 0 inf ) BASE 0 0 0 1 1\n"
                "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n}\n";
    std::string badNumbers = "{\n";
    for (size_t i = 2; i < 6; ++i)
        badNumbers += faces[i];
    badNumbers += "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE nan inf 0 -inf nan\n"
                  "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n}\n";
    MapDoc m;
    ASSERT_TRUE(m.Import(World(brush + badPoint + badNumbers)));
    EXPECT_EQ(m.format.GetDroppedBrushCount(), 0);
    EXPECT_EQ(m.format.GetDamagedBrushCount(), 2);   // the point at infinity, the texture numbers not finite
    EXPECT_EQ(m.format.GetClampedNumberCount(), 8);  // every number of the first two lines but 0 and 1
    const auto brushes = BrushesOf(m.doc.get());
    ASSERT_EQ(brushes.size(), 1u);
    // Nothing read is left out of range, and nothing written is not a number.
    brushes[0]->m_faces[2].m_xShift = NAN;
    brushes[0]->m_faces[2].m_yScale = INFINITY;
    const std::string text = m.Export(m.doc.get());
    for (const char* word : {"nan", "inf", "e+39"})
        EXPECT_EQ(text.find(word), std::string::npos) << word << "\n" << text;
    std::vector<std::vector<PlaneD>> written;
    EXPECT_TRUE(PlanesOfText(text, &written));
}

namespace {
// The 64-unit box from the origin as plane records, with more planes after.
std::vector<CQBrush::BrushPlane_t> BoxPlanes(std::initializer_list<plane3> more)
{
    std::vector<CQBrush::BrushPlane_t> planes;
    for (int axis = 0; axis < 3; ++axis)
        for (float side : {1.0f, -1.0f}) {
            vec3 n(0, 0, 0);
            n[axis] = side;
            CQBrush::BrushPlane_t p;
            p.m_plane = plane3(n, side > 0 ? 64.0f : 0.0f);
            planes.push_back(p);
        }
    for (const plane3& m : more) {
        CQBrush::BrushPlane_t p;
        p.m_plane = m;
        planes.push_back(p);
    }
    return planes;
}
}  // namespace

TEST(QuakeMapPlanes, AFaceNoWholeNumberPointsDefineIsWrittenOnItsOwnPlaneWithNothingSaid)
{
    // A chamfer about one unit wide along an edge of a box, turned by an
    // angle whose tangent is no ratio of whole numbers: its rounded corners
    // would tilt its plane by as much as the face is wide, and whole-number
    // points across the brush would still leave it off its plane.
    struct Case {
        const char* what;
        float angle, cut;
    } cases[] = {{"a chamfer 0.8 units in", 0.7f, 0.8f}, {"a chamfer 0.6 units in, steeper", 1.1f, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MapDoc m;
        ASSERT_TRUE(m.Import(World("")));
        // A plain box first, so the chamfered brush is the world's second.
        CQBrush* plain = CQBrush::BrushFromPlanes(BoxPlanes({}).data(), 0, 6);
        ASSERT_NE(plain, nullptr);
        plain->ComputeFacePlanes();
        m.doc->AssignUID(plain);
        m.doc->AddObjectToMap(plain);
        const vec3 n(std::cos(c.angle), 0, std::sin(c.angle));
        const std::vector<CQBrush::BrushPlane_t> planes =
            BoxPlanes({plane3(n, n.x * 64 + n.z * 64 - c.cut)});
        CQBrush* brush = CQBrush::BrushFromPlanes(planes.data(), 0, int(planes.size()));
        ASSERT_NE(brush, nullptr);
        ASSERT_EQ(brush->m_faceCount, 7);
        brush->ComputeFacePlanes();
        m.doc->AssignUID(brush);
        m.doc->AddObjectToMap(brush);

        fixtures::ConsoleRecorder console;
        const std::string text = m.Export(m.doc.get());
        EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
        const auto written = facelines::DecimalLinesByBrush(text);
        ASSERT_EQ(written.size(), 2u);
        ASSERT_EQ(written[1].size(), 7u);
        // The chamfer on decimal points of its own plane, the box's faces on
        // their whole numbers.
        for (int f = 0; f < 7; ++f) {
            SCOPED_TRACE(f);
            ExpectOnItsOwnPlane(written[1][size_t(f)], brush->m_faces[size_t(f)].m_plane);
            EXPECT_EQ(HasFraction(written[1][size_t(f)]), f == 6) << text;
        }
    }
}

// A face half a unit wide is a face of the brush; a bevel a 200th of a unit
// wide is, at the builder's precision, the edge it bevels: the brush is the
// box, and no merge took a face.
TEST(QuakeMapPlanes, OnlyAFaceNarrowerThanTheReadPrecisionGoes)
{
    const std::string box = "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 0 0 0 1 1\n"
                            "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n"
                            "( 0 64 64 ) ( 0 64 0 ) ( 64 64 0 ) BASE 0 0 0 1 1\n"
                            "( 64 0 0 ) ( 0 0 0 ) ( 0 0 64 ) BASE 0 0 0 1 1\n"
                            "( 64 0 64 ) ( 0 0 64 ) ( 0 64 64 ) BASE 0 0 0 1 1\n"
                            "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) BASE 0 0 0 1 1\n";
    // The corner (64 64 64) of the box cut off by 3x + 2y + 2z = 447: the
    // cut's corners lie half a unit apart, distinct points of its plane.
    PlaneD ignored;
    const std::string halfUnit = FaceLine({{149, 0, 0}, {-148, 222, 0}, {-148, 0, 222}}, {32, 32, 32}, &ignored);
    // The edge y = 0, z = 64 bevelled by -200y + 201z = 12863, a strip a
    // 200th of a unit wide: its corners are one point with the box's.
    const std::string underAHundredth = FaceLine({{0, -1, 63}, {1, 0, 0}, {0, 201, 200}}, {32, 32, 32}, &ignored);
    struct Case {
        const char* what;
        std::string text;
        int faces;  // of the last brush
    } cases[] = {
        {"a whole box", World("{\n" + box + "}\n"), 6},
        {"a box with its corner cut off half a unit wide", World("{\n" + box + halfUnit + "}\n"), 7},
        {"a box with an edge bevelled under a hundredth wide, second in the file",
         World("{\n" + box + "}\n{\n" + box + underAHundredth + "}\n"), 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fixtures::ConsoleRecorder console;
        MapDoc m;
        ASSERT_TRUE(m.Import(c.text));
        EXPECT_EQ(m.format.GetMergedFaceBrushCount(), 0);
        EXPECT_EQ(m.format.GetDroppedBrushCount(), 0);
        const auto brushes = BrushesOf(m.doc.get());
        ASSERT_FALSE(brushes.empty());
        EXPECT_EQ(brushes.back()->m_faceCount, c.faces);
        EXPECT_EQ(console.Text().find("vertex merge"), std::string::npos) << console.Text();
    }
}

// Faces that keep no points and whose planes no whole-number points give:
// the sides of a cylinder made in the editor, and a face kept without its
// face line's points (as files of data version 2 kept faces) whose corners
// lie off the grid. Quake and Quake 2 write each on decimal points of its
// own plane, as Quake 3 does, with nothing said and no brush left out, and
// the written map reads back on the same planes.
TEST(QuakeMapPlanes, AFaceNoWholeNumberPointsGiveIsWrittenOnDecimalPointsOfItsOwnPlaneInEveryGame)
{
    const struct {
        const char* what;
        int game;
    } games[] = {{"Quake", 0}, {"Quake 2", 1}, {"Quake 3", 2}};
    const auto formatOf = [](int game) -> std::unique_ptr<CQuakeMap> {
        if (game == 1)
            return std::make_unique<CQuake2Map>();
        if (game == 2)
            return std::make_unique<CQuake3Map>();
        return std::make_unique<CQuakeMap>();
    };
    // A wedge whose slope runs from z = 64 down to z = 40.123456 and whose
    // slope plane has no whole-number normal small enough to hold a lattice.
    const std::string wedge = "{\n"
                              "( 64 64 0 ) ( 64 0 0 ) ( 64 0 64 ) BASE 0 0 0 1 1\n"
                              "( 0 0 64 ) ( 0 0 0 ) ( 0 64 0 ) BASE 0 0 0 1 1\n"
                              "( 0 64 64 ) ( 0 64 0 ) ( 64 64 0 ) BASE 0 0 0 1 1\n"
                              "( 64 0 0 ) ( 0 0 0 ) ( 0 0 64 ) BASE 0 0 0 1 1\n"
                              "( 64 0 40.123456 ) ( 0 0 64 ) ( 0 64 64 ) BASE 0 0 0 1 1\n"
                              "( 0 64 0 ) ( 0 0 0 ) ( 64 0 0 ) BASE 0 0 0 1 1\n"
                              "}\n";
    const struct {
        const char* what;
        int sides;  // of a cylinder made in the editor; 0 for the wedge
    } shapes[] = {{"a 12-sided cylinder made in the editor", 12},
                  {"a 7-sided cylinder made in the editor", 7},
                  {"a wedge kept without its points, its slope's corners off the grid", 0}};
    for (const auto& game : games)
        for (const auto& shape : shapes) {
            SCOPED_TRACE(std::string(game.what) + ", " + shape.what);
            QuakeDocFixture fixture(game.game);
            auto doc = fixture.NewDoc();
            CQBrush* brush = nullptr;
            if (shape.sides > 0) {
                brush = CQBrush::MakeCylinderOfSides(doc.get(), shape.sides);
                ASSERT_NE(brush, nullptr);
                doc->AssignUID(brush);
                doc->AddObjectToMap(brush);
            } else {
                ASSERT_TRUE(formatOf(game.game)->Import(
                    fixture.WriteFile("in.map", World(wedge)).c_str(), doc.get()));
                ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
                brush = BrushesOf(doc.get())[0];
                for (int f = 0; f < brush->m_faceCount; ++f)
                    brush->m_faces[size_t(f)].m_linePoints.m_valid = false;
            }
            ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);

            fixtures::ConsoleRecorder console;
            auto format = formatOf(game.game);
            const std::string path = fixture.folder.Native("out.map");
            ASSERT_TRUE(format->Export(path.c_str(), false, doc.get()));
            const std::string text = QuakeDocFixture::ReadFile(path);
            EXPECT_EQ(format->GetUnwritableBrushCount(), 0) << console.Text();
            EXPECT_EQ(console.Text().find("other planes"), std::string::npos) << console.Text();
            const auto written = facelines::DecimalLinesByBrush(text);
            ASSERT_EQ(written.size(), 1u) << text;
            ASSERT_EQ(written[0].size(), size_t(brush->m_faceCount)) << text;
            int decimals = 0;
            for (int f = 0; f < brush->m_faceCount; ++f) {
                const plane3& own = brush->m_faces[size_t(f)].m_plane;
                ExpectOnItsOwnPlane(written[0][size_t(f)], own);
                decimals += HasFraction(written[0][size_t(f)]) ? 1 : 0;
                // A face on a whole-number plane stays on whole numbers.
                if (std::fabs(own.a) == 1 || std::fabs(own.b) == 1 || std::fabs(own.c) == 1) {
                    EXPECT_FALSE(HasFraction(written[0][size_t(f)])) << DLineText(written[0][size_t(f)]);
                }
            }
            EXPECT_GT(decimals, 0) << text;

            auto back = fixture.NewDoc();
            ASSERT_TRUE(formatOf(game.game)->Import(path.c_str(), back.get()));
            ASSERT_EQ(BrushesOf(back.get()).size(), 1u);
            const CQBrush* read = BrushesOf(back.get())[0];
            ASSERT_EQ(read->m_faceCount, brush->m_faceCount);
            for (int f = 0; f < brush->m_faceCount; ++f) {
                const plane3& a = brush->m_faces[size_t(f)].m_plane;
                const plane3& b = read->m_faces[size_t(f)].m_plane;
                EXPECT_NEAR(a.a, b.a, 1e-6) << f;
                EXPECT_NEAR(a.b, b.b, 1e-6) << f;
                EXPECT_NEAR(a.c, b.c, 1e-6) << f;
                EXPECT_NEAR(a.d, b.d, 1e-4) << f;
            }
        }
}
