// Brushes of real maps come back whole and their pieces keep their faces'
// lines: a face narrower than a unit (0.125-unit faces, the thin faces of a
// wedge) survives the import, the export and later moves and turns; a carve
// or hollow piece face lying on a face of the brush it was cut from writes
// that face's own line, points and alignment text as read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editor/model/COrientation.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "plugin/brush/BrushCSG.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
using editgeometry::Line;
using editgeometry::Num;
using editgeometry::P;

constexpr int kCoordinates[9] = {1, 2, 3, 6, 7, 8, 11, 12, 13};
constexpr size_t kTexture = 15;

struct PlaneD {
    double n[3];
    double d;
};

// The plane the tools read from a face line, in double precision.
PlaneD PlaneOfTokens(const std::vector<std::string>& t)
{
    double p[3][3];
    for (int i = 0; i < 9; ++i)
        p[i / 3][i % 3] = std::stod(t[size_t(kCoordinates[i])]);
    const double u[3] = {p[1][0] - p[2][0], p[1][1] - p[2][1], p[1][2] - p[2][2]};
    const double v[3] = {p[0][0] - p[2][0], p[0][1] - p[2][1], p[0][2] - p[2][2]};
    PlaneD out;
    out.n[0] = u[1] * v[2] - u[2] * v[1];
    out.n[1] = u[2] * v[0] - u[0] * v[2];
    out.n[2] = u[0] * v[1] - u[1] * v[0];
    const double length = std::sqrt(out.n[0] * out.n[0] + out.n[1] * out.n[1] + out.n[2] * out.n[2]);
    for (double& x : out.n)
        x /= length;
    out.d = out.n[0] * p[2][0] + out.n[1] * p[2][1] + out.n[2] * p[2][2];
    return out;
}

double Off(const PlaneD& p, const vec3& v) { return p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z - p.d; }

std::string Points(const std::vector<std::string>& t)
{
    std::string out;
    for (int i : kCoordinates)
        out += t[size_t(i)] + " ";
    return out;
}

// The tokens after the points, the texture name as the export writes it.
std::string Tail(std::vector<std::string> t)
{
    t.erase(t.begin(), t.begin() + kTexture);
    for (char& c : t[0])
        c = char(std::toupper((unsigned char)c));
    std::string out;
    for (const std::string& s : t)
        out += s + " ";
    return out;
}

struct Game {
    explicit Game(int index) : fixture(index, true), gameIndex(index) {}
    std::unique_ptr<CQuakeMap> Format() const
    {
        if (gameIndex == 2)
            return std::make_unique<CQuake3Map>();
        if (gameIndex == 1)
            return std::make_unique<CQuake2Map>();
        return std::make_unique<CQuakeMap>();
    }
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        auto format = Format();
        EXPECT_TRUE(format->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        dropped = format->GetDroppedBrushCount();
        merged = format->GetMergedFaceBrushCount();
        return doc;
    }
    std::string Export(COrvexDoc* doc)
    {
        auto format = Format();
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format->Export(path.c_str(), false, doc));
        leftOut = format->GetUnwritableBrushCount();
        rounded = format->GetRoundedFaceCount();
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    int gameIndex;
    int dropped = 0, merged = 0, leftOut = 0, rounded = 0;
};

std::string World(const std::string& brushes)
{
    return "{\n\"classname\" \"worldspawn\"\n" + brushes + "}\n";
}

// A Quake 3 brush of decimal points whose top slopes on two axes and whose
// +x side leans on two axes, with alignment numbers a float shortens.
const std::string kSlopedTail = "base_floor/concrete 31.2984619141 4.0728759766 22.5 0.4999999702 0.25 134217728 0 0";
const std::string kSideTail = "base_wall/metal -7.7500000001 16.5 0 0.5 0.5 0 0 0";

std::string SlopedBrush()
{
    const P in{64, 56, 40};
    const double x0 = 0.25, x1 = 128.75, y0 = -8.5, y1 = 120.125, z0 = 0.125, z1 = 80.375;
    std::string b = "{\n";
    // The top: rises 16.5 along x and 9.75 along y.
    b += Line({x0, y0, z1}, {x1 + 40, y0, z1 + 16.5 * (x1 + 40 - x0) / (x1 - x0)},
              {x0, y1 + 40, z1 + 9.75 * (y1 + 40 - y0) / (y1 - y0)}, in, kSlopedTail);
    b += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, in, kSideTail);
    b += Line({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, in, kSideTail);
    b += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, in, kSideTail);
    b += Line({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, in, kSideTail);
    // The +x side leans in by 12.375 towards +y's end and 6.0625 at the top.
    b += Line({x1, y0, z0}, {x1 - 12.375, y1, z0}, {x1 - 6.0625, y0, z1 + 20}, in, kSlopedTail);
    return b + "}\n";
}

std::string DecimalBox(P lo, P hi, const std::string& tail)
{
    const P in{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    std::string b = "{\n";
    b += Line({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, lo.y, hi.z}, in, tail);
    b += Line({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, lo.y, hi.z}, in, tail);
    b += Line({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, in, tail);
    b += Line({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, lo.y, hi.z}, in, tail);
    b += Line({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, in, tail);
    b += Line({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, in, tail);
    return b + "}\n";
}

struct Lined {
    std::vector<std::string> tokens;
    PlaneD plane;
};

std::vector<Lined> LinesOf(const std::string& brushText)
{
    std::vector<Lined> out;
    for (const auto& brush : facelines::TokensByBrush(brushText))
        for (const auto& t : brush)
            out.push_back({t, PlaneOfTokens(t)});
    return out;
}

// The source line a face lies on: every corner on its plane, facing its
// way (reversed: facing the other way); null when none.
const Lined* LineUnder(const CQBrush& b, const CQBrush::BrushFace_t& face, const std::vector<Lined>& lines,
                       bool reversed)
{
    for (const Lined& l : lines) {
        const double facing = l.plane.n[0] * face.m_plane.a + l.plane.n[1] * face.m_plane.b +
                              l.plane.n[2] * face.m_plane.c;
        if (reversed ? facing > -0.9999 : facing < 0.9999)
            continue;
        bool on = face.m_pointCount >= 3;
        for (int c = 0; c < face.m_pointCount && on; ++c)
            on = std::fabs(Off(l.plane, b.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)])) < 0.01;
        if (on)
            return &l;
    }
    return nullptr;
}

// Every piece face on a face of the brush it was cut from writes that
// face's line as read; every piece face on a cutter's face writes the
// cutter's points, two changing places. The count of faces checked.
int ExpectPiecesWriteTheirFacesLines(COrvexDoc* doc, const std::string& text, const std::vector<Lined>& victim,
                                     const std::vector<Lined>& cutter)
{
    const auto written = facelines::TokensByBrush(text);
    // In the order the export writes them: the document's.
    std::vector<CQBrush*> brushes = BrushesOf(doc);
    std::stable_sort(brushes.begin(), brushes.end(), [](CQBrush* a, CQBrush* b) { return a->GetUID() < b->GetUID(); });
    EXPECT_EQ(written.size(), brushes.size());
    int checked = 0;
    for (size_t i = 0; i < brushes.size() && i < written.size(); ++i) {
        const CQBrush& b = *brushes[i];
        EXPECT_EQ(int(written[i].size()), b.m_faceCount);
        for (int f = 0; f < b.m_faceCount && f < int(written[i].size()); ++f) {
            const auto& line = written[i][size_t(f)];
            const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
            if (const Lined* l = LineUnder(b, face, victim, false)) {
                ++checked;
                EXPECT_EQ(Points(line), Points(l->tokens)) << "brush " << i << " face " << f;
                EXPECT_EQ(Tail(line), Tail(l->tokens)) << "brush " << i << " face " << f;
            } else if (const Lined* c = LineUnder(b, face, cutter, true)) {
                ++checked;
                std::vector<std::string> swapped = c->tokens;
                for (int j = 0; j < 3; ++j)
                    std::swap(swapped[size_t(kCoordinates[j])], swapped[size_t(kCoordinates[3 + j])]);
                EXPECT_EQ(Points(line), Points(swapped)) << "brush " << i << " face " << f;
            }
        }
    }
    return checked;
}

void SelectOnly(COrvexDoc* doc, CQBrush* brush)
{
    doc->ClearSelection();
    doc->AddObjectToSelection(brush);
}
}  // namespace

// Carve and hollow of a decimal brush sloped on two axes: each piece face
// lying on a face of the brush it came from keeps that face's points and
// alignment text, directly, through the native file and through undo and
// redo; a carve piece's face on the cutter's face is the cutter's plane
// turned round, exactly.
TEST(QuakeMapPieces, CarveAndHollowPiecesWriteTheFaceLinesTheyLieOn)
{
    const std::string sloped = SlopedBrush();
    const std::string cutterText = DecimalBox({64.5, 32.25, -16}, {200.125, 80.75, 200}, kSideTail);
    const auto victimLines = LinesOf(sloped);
    const auto cutterLines = LinesOf(cutterText);
    struct Case {
        const char* what;
        bool carve;
        int checked;  // piece faces on the brush's or the cutter's faces
    } cases[] = {{"carve", true, 16}, {"hollow", false, 18}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game game(2);
        fixtures::ConsoleRecorder console;
        ScriptedPrompts prompts;
        auto doc = game.Import(World(sloped + (c.carve ? cutterText : "")));
        FakeBrushViews views(doc.get());
        const auto brushes = BrushesOf(doc.get());
        ASSERT_EQ(brushes.size(), c.carve ? 2u : 1u);
        if (c.carve) {
            SelectOnly(doc.get(), brushes[1]);
            CSG_Carve(doc.get());
            doc->ClearSelection();
        } else {
            CSG_SetHollowDepth(8);
            SelectOnly(doc.get(), brushes[0]);
            CSG_Hollow(doc.get());
            CSG_SetHollowDepth(16);
            doc->ClearSelection();
        }
        ASSERT_GT(BrushesOf(doc.get()).size(), c.carve ? 2u : 4u);
        const auto check = [&](COrvexDoc* d, const char* when) {
            SCOPED_TRACE(when);
            const std::string text = game.Export(d);
            EXPECT_EQ(game.leftOut, 0) << console.Text();
            EXPECT_EQ(game.rounded, 0) << console.Text();
            EXPECT_EQ(ExpectPiecesWriteTheirFacesLines(d, text, victimLines, cutterLines), c.checked) << text;
        };
        check(doc.get(), "made");
        check(LoadNative(SaveNative(doc.get())).get(), "saved and read back");
        doc->OnEditUndo();
        doc->OnEditRedo();
        check(doc.get(), "undone and done again");
    }
}

namespace {
// Whole-number brushes shaped as real maps' thin faces, moved by offset.
// "lip": a block whose slope comes down to 0.125 above the floor at its +x
// side, which is a face 0.125 unit tall. "bevel": a block whose top edge a
// plane cuts off in a triangle half a unit wide at its widest.
std::string ThinFaceBrush(const std::string& shape, const P& offset, const std::string& tail, int* faces)
{
    const auto at = [&](double x, double y, double z) { return P{x + offset.x, y + offset.y, z + offset.z}; };
    std::string b = "{\n";
    if (shape == "lip") {
        const P in = at(16, 32, 4);
        b += Line(at(0, 0, 0), at(64, 0, 0), at(0, 64, 0), in, tail);
        b += Line(at(0, 0, 0), at(0, 64, 0), at(0, 0, 16), in, tail);
        b += Line(at(0, 0, 0), at(64, 0, 0), at(0, 0, 16), in, tail);
        b += Line(at(0, 64, 0), at(64, 64, 0), at(0, 64, 16), in, tail);
        b += Line(at(0, 0, 16), at(64, 0, 16), at(0, 64, 16), in, tail);
        b += Line(at(32, 0, 16), at(288, 0, -111), at(32, 64, 16), in, tail);
        b += Line(at(64, 0, 0), at(64, 64, 0), at(64, 0, 16), in, tail);
        *faces = 7;
    } else {
        const P in = at(256, 32, 32);
        b += Line(at(0, 0, 0), at(512, 0, 0), at(0, 64, 0), in, tail);
        b += Line(at(0, 0, 64), at(512, 0, 64), at(0, 64, 64), in, tail);
        b += Line(at(0, 0, 0), at(0, 64, 0), at(0, 0, 64), in, tail);
        b += Line(at(512, 0, 0), at(512, 64, 0), at(512, 0, 64), in, tail);
        b += Line(at(0, 0, 0), at(512, 0, 0), at(0, 0, 64), in, tail);
        b += Line(at(0, 64, 0), at(512, 64, 0), at(0, 64, 64), in, tail);
        b += Line(at(0, 0, 64), at(1024, 0, 63), at(1024, 1, 64), in, tail);
        *faces = 7;
    }
    return b + "}\n";
}

// The three points of a face line, edited.
using Edit = std::function<P(const P&)>;

PlaneD EditedPlane(const std::vector<std::string>& t, const Edit& edit)
{
    std::vector<std::string> moved = t;
    for (int i = 0; i < 3; ++i) {
        P p{std::stod(t[size_t(kCoordinates[3 * i])]), std::stod(t[size_t(kCoordinates[3 * i + 1])]),
            std::stod(t[size_t(kCoordinates[3 * i + 2])])};
        p = edit(p);
        char text[3][64];
        std::snprintf(text[0], sizeof text[0], "%.17g", p.x);
        std::snprintf(text[1], sizeof text[1], "%.17g", p.y);
        std::snprintf(text[2], sizeof text[2], "%.17g", p.z);
        for (int j = 0; j < 3; ++j)
            moved[size_t(kCoordinates[3 * i + j])] = text[j];
    }
    return PlaneOfTokens(moved);
}

// Every face line of the source has one face of the brush on its edited
// plane: every corner on it and the face's own plane it, within tolerance.
void ExpectEveryFaceOnItsEditedPlane(const CQBrush& b, const std::vector<Lined>& source, const Edit& edit,
                                     double tolerance)
{
    EXPECT_EQ(b.m_faceCount, int(source.size()));
    for (size_t s = 0; s < source.size(); ++s) {
        const PlaneD plane = EditedPlane(source[s].tokens, edit);
        double best = 1e30;
        for (int f = 0; f < b.m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
            const double facing =
                plane.n[0] * face.m_plane.a + plane.n[1] * face.m_plane.b + plane.n[2] * face.m_plane.c;
            if (facing < 0.99 || face.m_pointCount < 3)
                continue;
            // The face's plane and its corners, each as far as it is off.
            double worst = std::fabs(double(face.m_plane.d) - plane.d) + (1 - facing) * 1000;
            for (int c = 0; c < face.m_pointCount; ++c)
                worst = std::max(worst,
                                 std::fabs(Off(plane, b.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)])));
            best = std::min(best, worst);
        }
        EXPECT_LT(best, tolerance) << "face line " << s + 1;
    }
}
}  // namespace

// A face narrower than a unit, 0.125 tall under a slope or a thin triangle
// of a bevel, whole numbers in Quake and decimals in Quake 3: the import
// keeps every face and names no brush, the export writes every face line as
// read, and after moves by half and a third of a unit and a turn by 15
// degrees every face still lies on its own exactly edited plane; Quake 3,
// which writes decimals, writes each on that plane.
TEST(QuakeMapPieces, FacesNarrowerThanAUnitComeThroughImportExportAndLaterEdits)
{
    struct GameCase {
        const char* what;
        int game;
        P offset;
        std::string tail;
    } games[] = {
        {"Quake, whole numbers", 0, {0, 0, 0}, "BASE 0 0 0 1 1"},
        {"Quake 3, decimals", 2, {0.25, -8.5, 0.125}, "base_wall/metal 0 16.5 0 0.5 0.5 0 0 0"},
    };
    const vec3 half(0.5f, 0.5f, 0.5f), third(1.0f / 3, 1.0f / 3, 1.0f / 3);
    for (const GameCase& g : games)
        for (const std::string shape : {"lip", "bevel"}) {
            SCOPED_TRACE(std::string(g.what) + ", " + shape);
            int faces = 0;
            const std::string brush = ThinFaceBrush(shape, g.offset, g.tail, &faces);
            const std::string map = World(brush);
            const std::vector<Lined> source = LinesOf(brush);
            ASSERT_EQ(int(source.size()), faces);

            Game game(g.game);
            fixtures::ConsoleRecorder console;
            auto doc = game.Import(map);
            ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
            EXPECT_EQ(game.merged, 0);
            EXPECT_EQ(console.Text().find("vertex merge"), std::string::npos) << console.Text();
            const Edit none = [](const P& p) { return p; };
            ExpectEveryFaceOnItsEditedPlane(*BrushesOf(doc.get())[0], source, none, 1e-3);
            const auto written = facelines::TokensByBrush(game.Export(doc.get()));
            ASSERT_EQ(written.size(), 1u);
            ASSERT_EQ(written[0].size(), source.size());
            for (size_t f = 0; f < source.size(); ++f)
                EXPECT_EQ(Points(written[0][f]), Points(source[f].tokens)) << "face line " << f + 1;

            struct EditCase {
                const char* what;
                std::function<Edit(COrvexDoc*)> apply;
            } edits[] = {
                {"moved by half a unit",
                 [&](COrvexDoc* d) {
                     vec3 by = half;
                     d->GetSelectedObjectList()->WalkList(Sys_Translate, &by, d);
                     return Edit([](const P& p) { return P{p.x + 0.5, p.y + 0.5, p.z + 0.5}; });
                 }},
                {"moved by a third of a unit",
                 [&](COrvexDoc* d) {
                     vec3 by = third;
                     d->GetSelectedObjectList()->WalkList(Sys_Translate, &by, d);
                     const double t = double(third.x);
                     return Edit([t](const P& p) { return P{p.x + t, p.y + t, p.z + t}; });
                 }},
                {"turned by 15 degrees",
                 [&](COrvexDoc* d) {
                     d->BuildSelectionBounds();
                     SysRotateRecord record{AxisRotation(sysAxisZ, 15.0f), d->GetSelCenter(), d};
                     d->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
                     const mat3x3 m = record.rotation;
                     const vec3 c = record.centre;
                     return Edit([m, c](const P& p) {
                         const double q[3] = {p.x - c.x, p.y - c.y, p.z - c.z};
                         double r[3];
                         for (int i = 0; i < 3; ++i)
                             r[i] = double(m.m[i][0]) * q[0] + double(m.m[i][1]) * q[1] + double(m.m[i][2]) * q[2];
                         return P{r[0] + c.x, r[1] + c.y, r[2] + c.z};
                     });
                 }},
            };
            for (const EditCase& e : edits) {
                SCOPED_TRACE(e.what);
                auto edited = game.Import(map);
                CQBrush* b = BrushesOf(edited.get())[0];
                edited->AddObjectToSelection(b);
                const Edit edit = e.apply(edited.get());
                edited->ClearSelection();
                ExpectEveryFaceOnItsEditedPlane(*b, source, edit, 2e-3);
                const std::string text = game.Export(edited.get());
                EXPECT_EQ(game.leftOut, 0) << console.Text();
                if (g.game != 2)
                    continue;
                const auto lines = facelines::TokensByBrush(text);
                ASSERT_EQ(lines.size(), 1u);
                ASSERT_EQ(lines[0].size(), source.size());
                for (size_t f = 0; f < source.size(); ++f) {
                    // Written on a face's plane: the corners of the face the
                    // line was written from lie on it.
                    const PlaneD w = PlaneOfTokens(lines[0][f]);
                    const CQBrush::BrushFace_t& face = b->m_faces[f];
                    for (int c = 0; c < face.m_pointCount; ++c)
                        EXPECT_LT(std::fabs(Off(w, b->m_vertices[size_t(face.m_points[size_t(c)].m_vertex)])), 2e-3)
                            << "face line " << f + 1;
                }
            }
        }
}

namespace {
// A Quake 3 brush of decimal points at an offset: its top rises along x
// and y, its +x side leans on two axes, every corner off the grid.
std::string SlopedBrushAt(const P& o, double riseX, double riseY, double lean, const std::string& tail)
{
    const double x0 = o.x + 0.3, x1 = o.x + 96.7, y0 = o.y - 8.45, y1 = o.y + 88.1, z0 = o.z + 0.15,
                 z1 = o.z + 64.35;
    const P in{(x0 + x1) / 2 - 8, (y0 + y1) / 2, (z0 + z1) / 2 - 8};
    std::string b = "{\n";
    b += Line({x0, y0, z1}, {x1 + 24.5, y0, z1 + riseX * (x1 + 24.5 - x0) / (x1 - x0)},
              {x0, y1 + 16.25, z1 + riseY * (y1 + 16.25 - y0) / (y1 - y0)}, in, tail);
    b += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, in, tail);
    b += Line({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, in, tail);
    b += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, in, tail);
    b += Line({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, in, tail);
    b += Line({x1, y0, z0}, {x1 - lean, y1, z0}, {x1 - lean / 2, y0, z1 + 20.625}, in, tail);
    return b + "}\n";
}

// How far the written face line lies from the nearest of the planes
// parallel to it, either way round: the farthest of its three points.
double Nearest(const std::vector<std::string>& line, const std::vector<Lined>& planes)
{
    const PlaneD w = PlaneOfTokens(line);
    double p[3][3];
    for (int i = 0; i < 9; ++i)
        p[i / 3][i % 3] = std::stod(line[size_t(kCoordinates[i])]);
    double best = 1e30;
    for (const Lined& l : planes) {
        const double cosine = w.n[0] * l.plane.n[0] + w.n[1] * l.plane.n[1] + w.n[2] * l.plane.n[2];
        if (std::fabs(cosine) < 0.99)
            continue;
        double worst = 0;
        for (int i = 0; i < 3; ++i)
            worst = std::max(worst, std::fabs(l.plane.n[0] * p[i][0] + l.plane.n[1] * p[i][1] +
                                              l.plane.n[2] * p[i][2] - l.plane.d));
        best = std::min(best, worst);
    }
    return best;
}

// Whether a written face line lies on one of the planes, either way round:
// all three points within 1e-6 of it.
bool OnOneOf(const std::vector<std::string>& line, const std::vector<Lined>& planes)
{
    const PlaneD w = PlaneOfTokens(line);
    double p[3][3];
    for (int i = 0; i < 9; ++i)
        p[i / 3][i % 3] = std::stod(line[size_t(kCoordinates[i])]);
    for (const Lined& l : planes) {
        const double cosine = w.n[0] * l.plane.n[0] + w.n[1] * l.plane.n[1] + w.n[2] * l.plane.n[2];
        if (std::fabs(cosine) < 1 - 1e-9)
            continue;
        bool on = true;
        for (int i = 0; i < 3 && on; ++i)
            on = std::fabs(l.plane.n[0] * p[i][0] + l.plane.n[1] * p[i][1] + l.plane.n[2] * p[i][2] - l.plane.d) <=
                 1e-6;
        if (on)
            return true;
    }
    return false;
}
}  // namespace

// Fifty carves of decimal Quake 3 brushes sloping on two axes, by cutters
// of the same kind set at decimal offsets across them and by cylinders made
// in the editor (whose sides keep no face-line points) moved across them:
// every face line of every piece lies on a plane of the brush cut or of the
// cutter as the export writes them, within 1e-6, made and through the
// native file. The split merges only corners that the import would merge,
// and a piece face keeps the plane it was cut on.
TEST(QuakeMapPieces, EveryCarvePieceFaceLiesOnAPlaneOfTheBrushOrTheCutter)
{
    const std::string tail = "base_wall/metal 7.25 -3.5 22.5 0.5 0.25 0 0 0";
    int carves = 0, lines = 0;
    for (int i = 0; i < 50; ++i) {
        SCOPED_TRACE("carve " + std::to_string(i));
        const double k = double(i);
        const bool cylinder = i % 2 == 1;
        const std::string victim = SlopedBrushAt({0, 0, 0}, 9.75 + 0.375 * k, 16.5 - 0.25 * k, 12.375 + k / 8,
                                                 tail);
        // Cutters across an edge, a corner or a slope of the victim.
        const P at{std::fmod(13.1 * k, 80) - 40.3, std::fmod(7.35 * k, 70) - 30.2, std::fmod(5.45 * k, 48) - 8.1};
        const std::string cutter = SlopedBrushAt(at, -6.25 - k / 4, 4.125 + k / 16, -8.5 + k / 4, tail);

        Game game(2);
        fixtures::ConsoleRecorder console;
        ScriptedPrompts prompts;
        auto doc = game.Import(World(victim + (cylinder ? "" : cutter)));
        FakeBrushViews views(doc.get());
        if (cylinder) {
            // Seven sides 128 from its axis: one side or edge runs through
            // the victim, a little further in each time.
            CQBrush* c = CQBrush::MakeCylinderOfSides(doc.get(), 7);
            ASSERT_NE(c, nullptr);
            doc->AssignUID(c);
            doc->AddObjectToMap(c);
            SelectOnly(doc.get(), c);
            vec3 by(float(150.3 + std::fmod(11.7 * k, 60)), float(std::fmod(23.45 * k, 90) - 20.15), 40.35f);
            doc->GetSelectedObjectList()->WalkList(Sys_Translate, &by, doc.get());
        }
        // The planes of the brush and the cutter as the export writes them.
        const std::vector<Lined> planes = LinesOf(game.Export(doc.get()));
        const auto brushes = BrushesOf(doc.get());
        ASSERT_EQ(brushes.size(), 2u);
        CQBrush* cutterBrush = brushes[0]->GetUID() > brushes[1]->GetUID() ? brushes[0] : brushes[1];
        const int victimUID = (brushes[0] == cutterBrush ? brushes[1] : brushes[0])->GetUID();
        SelectOnly(doc.get(), cutterBrush);
        CSG_Carve(doc.get());
        ASSERT_TRUE(prompts.Shown().empty()) << prompts.Shown()[0];
        // The victim gave way to its pieces.
        ASSERT_EQ(doc->ObjectForUID(victimUID), nullptr);
        ASSERT_GE(BrushesOf(doc.get()).size(), 2u);
        ++carves;
        doc->ClearSelection();
        const auto check = [&](COrvexDoc* d, const char* when) {
            SCOPED_TRACE(when);
            const std::string text = game.Export(d);
            EXPECT_EQ(game.leftOut, 0) << console.Text();
            for (const auto& brush : facelines::TokensByBrush(text))
                for (const auto& line : brush) {
                    ++lines;
                    EXPECT_TRUE(OnOneOf(line, planes)) << Points(line) << "off by " << Nearest(line, planes);
                }
        };
        check(doc.get(), "made");
        check(LoadNative(SaveNative(doc.get())).get(), "saved and read back");
    }
    EXPECT_EQ(carves, 50);
    EXPECT_GT(lines, 1000);
}
