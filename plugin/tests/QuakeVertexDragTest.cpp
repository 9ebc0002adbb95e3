// A vertex drag writes what the views show: a face the drag would bend is
// written as the flat faces the views then show, each face line's plane
// holding exactly the corners of its face and no corner outside any plane,
// in whole numbers where the drag left whole corners, through the native
// file and undo and redo; a drag no flat faces can follow is not taken; and the written texture numbers, projected as
// the game projects them, give the texture the views show, with Lock
// Texture on or off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CVertDrag3D_Manipulator.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
CMapView* const kView = reinterpret_cast<CMapView*>(0x1);

// A wall and the floor it stands on, and a column beside them, with
// texture numbers a map has, as the game's map text (0 Quake, 1 Quake 2, 2 Quake 3).
std::string MapText(int game)
{
    auto brush = [game](const int lo[3], const int hi[3]) {
        std::istringstream in(BoxBrushText(game, lo, hi));
        std::string text;
        for (std::string line; std::getline(in, line);) {
            if (line.rfind("( ", 0) == 0) {
                // The five alignment numbers follow the texture name.
                std::istringstream words(line);
                std::vector<std::string> w;
                for (std::string word; words >> word;)
                    w.push_back(word);
                const char* numbers[5] = {"16", "-8", "30", "0.5", "0.25"};
                for (int i = 0; i < 5 && size_t(16 + i) < w.size(); ++i)
                    w[size_t(16 + i)] = numbers[i];
                line.clear();
                for (const std::string& word : w)
                    line += (line.empty() ? "" : " ") + word;
            }
            text += line + "\n";
        }
        return text;
    };
    const int wallLo[3] = {64, -64, 0}, wallHi[3] = {192, 64, 128};
    const int floorLo[3] = {-128, -128, -16}, floorHi[3] = {256, 128, 0};
    // An eight-sided column round (-400, 0) from 0 to 128.
    const char* tails[3] = {"metal1_1 16 -8 30 0.5 0.25", "e1u1/metal1_1 16 -8 30 0.5 0.25 0 0 0",
                            "base_wall/metal 16 -8 30 0.5 0.25 0 0 0"};
    const double at[8][2] = {{-32, -80}, {32, -80}, {80, -32}, {80, 32}, {32, 80}, {-32, 80}, {-80, 32}, {-80, -32}};
    using editgeometry::P;
    const P inside{-400, 0, 64};
    std::string column = "{\n";
    for (int i = 0; i < 8; ++i) {
        const P a{-400 + at[i][0], at[i][1], 0}, b{-400 + at[(i + 1) % 8][0], at[(i + 1) % 8][1], 0};
        column += editgeometry::Line(a, b, {a.x, a.y, 128}, inside, tails[game]);
    }
    for (double z : {0.0, 128.0})
        column += editgeometry::Line({-400 + at[0][0], at[0][1], z}, {-400 + at[1][0], at[1][1], z},
                                     {-400 + at[2][0], at[2][1], z}, inside, tails[game]);
    column += "}\n";
    return "{\n\"classname\" \"worldspawn\"\n" + brush(wallLo, wallHi) + brush(floorLo, floorHi) + column + "}\n";
}

std::unique_ptr<CQuakeMap> Format(int game)
{
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    return std::make_unique<CQuakeMap>();
}

struct Plane {
    long double n[3], d;
};

// The games' texture projection of a point (Quake's, which the Quake 2 and
// Quake 3 tools keep for these face lines): the base axes of the plane's
// nearest axis, turned by the rotation, divided by the scales, plus the
// shifts.
vec2 QuakeTexel(const Plane& plane, const double numbers[5], const double p[3])
{
    static const double kAxes[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, -1, 0}},  {{0, 0, -1}, {1, 0, 0}, {0, -1, 0}},
        {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}},  {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}},
    };
    int best = 0;
    long double bestDot = 0;
    for (int i = 0; i < 6; ++i) {
        const long double dot =
            plane.n[0] * kAxes[i][0][0] + plane.n[1] * kAxes[i][0][1] + plane.n[2] * kAxes[i][0][2];
        if (dot > bestDot) {
            bestDot = dot;
            best = i;
        }
    }
    double vecs[2][3];
    for (int k = 0; k < 2; ++k)
        for (int j = 0; j < 3; ++j)
            vecs[k][j] = kAxes[best][k + 1][j];
    const double rotation = numbers[2];
    double sinv, cosv;
    if (rotation == 0)
        sinv = 0, cosv = 1;
    else if (rotation == 90)
        sinv = 1, cosv = 0;
    else if (rotation == 180)
        sinv = 0, cosv = -1;
    else if (rotation == 270)
        sinv = -1, cosv = 0;
    else
        sinv = std::sin(rotation * M_PI / 180), cosv = std::cos(rotation * M_PI / 180);
    const int sv = vecs[0][0] != 0 ? 0 : vecs[0][1] != 0 ? 1 : 2;
    const int tv = vecs[1][0] != 0 ? 0 : vecs[1][1] != 0 ? 1 : 2;
    for (auto& v : vecs) {
        const double ns = cosv * v[sv] - sinv * v[tv];
        const double nt = sinv * v[sv] + cosv * v[tv];
        v[sv] = ns;
        v[tv] = nt;
    }
    double st[2];
    for (int k = 0; k < 2; ++k) {
        const double scale = numbers[3 + k] != 0 ? numbers[3 + k] : 1;
        st[k] = (vecs[k][0] * p[0] + vecs[k][1] * p[1] + vecs[k][2] * p[2]) / scale + numbers[k];
    }
    return vec2(float(st[0]), float(st[1]));
}

// The brush as the export wrote it, judged from the text: as many lines as
// the views show faces; every corner the views show inside or on every
// written plane and on at least three of them; no two written planes one
// plane; every written plane through the corners of its face; whole numbers where whole
// corners give them; and each line's numbers giving the texture the views
// show at its face's corners.
void ExpectWrittenAsShown(const CQBrush& b, const std::vector<facelines::DLine>& lines,
                          const std::vector<std::vector<std::string>>& tokens)
{
    ASSERT_EQ(int(lines.size()), b.m_faceCount);
    std::vector<Plane> planes;
    for (const auto& l : lines) {
        Plane p;
        ASSERT_TRUE(facelines::PlaneOf(l, p.n, &p.d)) << facelines::DLineText(l);
        planes.push_back(p);
        EXPECT_FALSE(facelines::HasFraction(l)) << facelines::DLineText(l);
    }
    // The tools take no two faces of a brush on one plane.
    for (size_t i = 0; i < planes.size(); ++i)
        for (size_t j = i + 1; j < planes.size(); ++j) {
            const Plane &a = planes[i], &b = planes[j];
            EXPECT_FALSE(a.n[0] * b.n[0] + a.n[1] * b.n[1] + a.n[2] * b.n[2] > 1 - 1e-12 &&
                         std::fabs(double(a.d - b.d)) <= 1e-9)
                << facelines::DLineText(lines[i]) << "and " << facelines::DLineText(lines[j]);
        }
    auto distance = [](const Plane& p, const vec3& v) {
        return double(p.n[0] * v.x + p.n[1] * v.y + p.n[2] * v.z - p.d);
    };
    // The views show single-float corners, which round where the planes
    // meet by a few steps of a float.
    constexpr double kOn = 1e-3;
    for (int v = 0; v < b.m_vertexCount; ++v) {
        const vec3& at = b.m_vertices[size_t(v)];
        int on = 0;
        for (const Plane& p : planes) {
            EXPECT_LE(distance(p, at), kOn) << "corner " << at.x << " " << at.y << " " << at.z;
            on += std::fabs(distance(p, at)) <= kOn;
        }
        EXPECT_GE(on, 3) << "corner " << at.x << " " << at.y << " " << at.z;
    }
    for (int f = 0; f < b.m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
        const auto& t = tokens[size_t(f)];
        ASSERT_GE(t.size(), 21u);
        const double numbers[5] = {std::stod(t[16]), std::stod(t[17]), std::stod(t[18]), std::stod(t[19]),
                                   std::stod(t[20])};
        for (int c = 0; c < face.m_pointCount; ++c) {
            const vec3& at = b.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
            EXPECT_NEAR(distance(planes[size_t(f)], at), 0.0, kOn) << "face " << f << " corner " << c;
            const double p[3] = {at.x, at.y, at.z};
            const vec2 said = QuakeTexel(planes[size_t(f)], numbers, p);
            const vec2 shown = face.m_points[size_t(c)].m_st;
            EXPECT_NEAR(shown.x, said.x, 0.01) << "face " << f << " corner " << c;
            EXPECT_NEAR(shown.y, said.y, 0.01) << "face " << f << " corner " << c;
        }
    }
}
}  // namespace

TEST(QuakeVertexDrag, AFaceTheDragWouldBendIsWrittenAsTheFlatFacesTheViewsShow)
{
    // A top corner of the wall or of the column, dragged in the top view to
    // a point or up or down its z arrow, snapped to the grid of 8.
    const vec3 wallCorner(192, 64, 128), columnCorner(-368, 80, 128);
    struct Case {
        const char* what;
        bool column;
        bool arrow;
        vec3 to;  // top view: the map point; arrow: the step
        bool taken;
        bool via = false;  // by way of: top view, a map point; arrow, a step
        vec3 first = vec3::zero;
    } cases[] = {
        {"out past both sides", false, false, {208, 72, 0}, true},
        {"in from both sides", false, false, {176, 48, 0}, true},
        {"along one side, out", false, false, {216, 64, 0}, true},
        {"up its arrow", false, true, {0, 0, 16}, true},
        {"down its arrow", false, true, {0, 0, -24}, true},
        {"across the top's far diagonal", false, false, {80, -48, 0}, false},
        {"down through the bottom", false, true, {0, 0, -160}, false},
        {"out past both sides and back", false, false, {192, 64, 0}, true, true, {208, 72, 0}},
        {"up its arrow and down again", false, true, {0, 0, -16}, true, true, {0, 0, 16}},
        {"a column's cap corner up its arrow", true, true, {0, 0, 16}, true},
        {"a column's cap corner down its arrow", true, true, {0, 0, -16}, true},
        {"a column's cap corner in", true, false, {-376, 64, 0}, true},
        {"a column's cap corner out", true, false, {-360, 88, 0}, true},
    };
    for (int game = 0; game < 3; ++game)
    for (const Case& c : cases)
        for (bool locked : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (locked ? ", locked" : "") + ", game " + std::to_string(game));
            QuakeDocFixture fixture(game);
            fixtures::ConsoleRecorder console;
            ScriptedPrompts prompts;
            auto doc = fixture.NewDoc();
            ASSERT_TRUE(Format(game)->Import(fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
            FakeBrushViews views(doc.get());
            views.snap = true;
            views.grid = 8;
            const vec3 corner = c.column ? columnCorner : wallCorner;
            const auto dragged = [&] {
                for (CQBrush* b : BrushesOf(doc.get()))
                    if (b->m_maxs.z > 64 && (b->m_mins.x < -200) == c.column)
                        return b;
                return static_cast<CQBrush*>(nullptr);
            };
            CQBrush* wall = dragged();
            ASSERT_NE(wall, nullptr);
            wall->m_lockTexture = locked;
            doc->AddObjectToSelection(wall);
            doc->SetEditingVerts(true);
            wall->CreateVertexManipulators(doc.get());
            doc->UpdateSelectionInterface();
            const std::string path = fixture.folder.Native("out.map");
            ASSERT_TRUE(Format(game)->Export(path.c_str(), false, doc.get()));
            const std::string before = QuakeDocFixture::ReadFile(path);
            const int undo = doc->GetUndoRedoManager()->GetUndoHistoryCount();

            CQBrushVertex_Manipulator* handle = nullptr;
            for (int i = 0; i < wall->m_vertexHandleCount; ++i) {
                const vec3& v = *wall->m_vertexHandles[size_t(i)]->m_position;
                if (v.x == corner.x && v.y == corner.y && v.z == corner.z)
                    handle = wall->m_vertexHandles[size_t(i)];
            }
            ASSERT_NE(handle, nullptr);
            if (c.arrow) {
                doc->AddManipulatorToSelection(handle);
                doc->UpdateSelectionInterface();
                CVertDrag3D_Manipulator* z = nullptr;
                for (CManipulator* h : doc->GetSelectionHandles())
                    if (auto* arrow = dynamic_cast<CVertDrag3D_Manipulator*>(h); arrow && arrow->m_vAxis.z == 1)
                        z = arrow;
                ASSERT_NE(z, nullptr);
                if (c.via) {
                    vec3 first = c.first;
                    EXPECT_TRUE(z->OnDrag(kView, 0, &first));
                }
                vec3 step = c.to;
                EXPECT_EQ(z->OnDrag(kView, 0, &step), c.taken);
                CQBrushVertex_Manipulator::WeldSelectedBrushes(doc.get());
            } else {
                views.picks = {handle};
                handle->OnMouseDown(kView, int(corner.x), int(corner.y), 0, handle);
                if (c.via)
                    handle->OnMouseMove(kView, int(c.first.x), int(c.first.y), 0, nullptr);
                handle->OnMouseMove(kView, int(c.to.x), int(c.to.y), 0, nullptr);
                handle->OnMouseUp(kView, int(c.to.x), int(c.to.y), 0, nullptr);
            }
            EXPECT_TRUE(prompts.Shown().empty());

            ASSERT_TRUE(Format(game)->Export(path.c_str(), false, doc.get()));
            const std::string after = QuakeDocFixture::ReadFile(path);
            const auto lines = facelines::DecimalLinesByBrush(after);
            const auto tokens = facelines::TokensByBrush(after);
            ASSERT_EQ(lines.size(), 3u);
            if (!c.taken) {
                EXPECT_EQ(after, before);
                EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo);
                continue;
            }
            EXPECT_EQ(doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo + 1);
            wall = dragged();
            ASSERT_NE(wall, nullptr);
            // The other brushes are written as they were; the dragged one as
            // the views show it.
            const auto was = facelines::DecimalLinesByBrush(before);
            size_t w = lines.size(), kept = 0;
            for (size_t i = 0; i < lines.size(); ++i) {
                if (std::find(was.begin(), was.end(), lines[i]) != was.end())
                    ++kept;
                else
                    w = i;
            }
            EXPECT_EQ(kept, 2u);
            ASSERT_LT(w, lines.size());
            ExpectWrittenAsShown(*wall, lines[w], tokens[w]);
            bool moved = false;
            const vec3 want = c.arrow ? corner + c.to + (c.via ? c.first : vec3::zero) : vec3(c.to.x, c.to.y, corner.z);
            for (int v = 0; v < wall->m_vertexCount; ++v) {
                const vec3& at = wall->m_vertices[size_t(v)];
                moved = moved || (at.x == want.x && at.y == want.y && at.z == want.z);
            }
            EXPECT_TRUE(moved);
            // The split faces come through the native file, and the drag is
            // one undo step.
            {
                auto back = LoadNative(SaveNative(doc.get()));
                ASSERT_TRUE(back);
                ASSERT_TRUE(Format(game)->Export(path.c_str(), false, back.get()));
                EXPECT_EQ(QuakeDocFixture::ReadFile(path), after);
            }
            doc->OnEditUndo();
            ASSERT_TRUE(Format(game)->Export(path.c_str(), false, doc.get()));
            EXPECT_EQ(QuakeDocFixture::ReadFile(path), before);
            doc->OnEditRedo();
            ASSERT_TRUE(Format(game)->Export(path.c_str(), false, doc.get()));
            EXPECT_EQ(QuakeDocFixture::ReadFile(path), after);
        }
}
