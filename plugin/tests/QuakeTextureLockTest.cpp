// Lock Texture through every edit: what the export writes is the alignment
// the views show. After a turn (quarter and free), a mirror, a scale or a
// snap, with the lock on and off, in every game, each written face line's
// five numbers project, at the face's corners, the texture the brush draws
// there; with the lock on, a quarter turn or a mirror keeps the picture the
// face had; the same lines come through the native file and undo and redo.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "foundation/quat.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
using editgeometry::Line;
using editgeometry::Num;
using editgeometry::P;

struct Game {
    const char* what;
    int index;
    // Whole or decimal corners, and two faces' texture numbers as each game
    // writes them (Quake 3's as a float shortens them).
    double unit;
    std::string floor, wall;
};

const Game kGames[] = {
    {"Quake", 0, 0, "GROUND1_6 16 -8 30 0.5 0.25", "BRICKA2_1 -24 12 0 1 0.5"},
    {"Quake 2", 1, 0, "e1u1/floor1_1 16 -8 30 0.5 0.25 0 0 0", "e1u1/wall1_1 -24 12 0 1 0.5 0 0 0"},
    {"Quake 3", 2, 0.125, "base_floor/concrete 31.2984619141 4.0728759766 22.5 0.4999999702 0.25 134217728 0 0",
     "base_wall/metal -7.7500000001 16.5 0 0.5 0.5 0 0 0"},
};

// A box of walls and floor, and a brush whose top slopes on two axes and
// whose +x side leans on two axes; decimal corners in Quake 3.
std::string MapText(const Game& g)
{
    const double d = g.unit;
    std::string text = "{\n\"classname\" \"worldspawn\"\n{\n";
    {
        const double x0 = -64 + d, x1 = 192 + d, y0 = -32 - d, y1 = 96 + 2 * d, z0 = -16 + d, z1 = 0 + d;
        const P in{(x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2};
        text += Line({x0, y0, z1}, {x1, y0, z1}, {x0, y1, z1}, in, g.floor);
        text += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, in, g.floor);
        text += Line({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, in, g.wall);
        text += Line({x1, y0, z0}, {x1, y1, z0}, {x1, y0, z1}, in, g.wall);
        text += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, in, g.wall);
        text += Line({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, in, g.wall);
    }
    text += "}\n{\n";
    {
        const double x0 = 16 + d, x1 = 112 + 2 * d, y0 = 8 - d, y1 = 80 + d, z0 = 0 + d, z1 = 64 + 3 * d;
        const P in{(x0 + x1) / 2 - 8, (y0 + y1) / 2, (z0 + z1) / 2 - 8};
        text += Line({x0, y0, z1}, {x1 + 32, y0, z1 + 16}, {x0, y1 + 16, z1 + 12}, in, g.floor);
        text += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y1, z0}, in, g.floor);
        text += Line({x0, y0, z0}, {x0, y1, z0}, {x0, y0, z1}, in, g.wall);
        text += Line({x0, y0, z0}, {x1, y0, z0}, {x0, y0, z1}, in, g.wall);
        text += Line({x0, y1, z0}, {x1, y1, z0}, {x0, y1, z1}, in, g.wall);
        text += Line({x1, y0, z0}, {x1 - 12, y1, z0}, {x1 - 6, y0, z1 + 20}, in, g.wall);
    }
    return text + "}\n}\n";
}

std::unique_ptr<CQuakeMap> Format(int index)
{
    if (index == 2)
        return std::make_unique<CQuake3Map>();
    if (index == 1)
        return std::make_unique<CQuake2Map>();
    return std::make_unique<CQuakeMap>();
}

struct Edit {
    const char* what;
    std::function<void(COrvexDoc*)> apply;
    bool keepsThePicture;  // a signed permutation of the axes: the lock can say it exactly
};

void Turn(COrvexDoc* doc, const vec3& axis, double degrees, const vec3& centre)
{
    // As the rotate commands turn: a quaternion of single floats.
    const float half = float(degrees * 3.14159265358979323846 / 360);
    const float sine = std::sin(half);
    const quat q(axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half));
    SysRotateRecord record{mat3x3(q), centre, doc};
    doc->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
}

void Move(COrvexDoc* doc, vec3 amount)
{
    doc->GetSelectedObjectList()->WalkList(Sys_Translate, &amount, doc);
}

const Edit kEdits[] = {
    {"a move by a third, a half and a quarter",
     [](COrvexDoc* d) { Move(d, vec3(1.0f / 3, 0.5f, -0.25f)); }, true},
    {"a move there and back", [](COrvexDoc* d) {
         for (int i = 0; i < 3; ++i)
             Move(d, vec3(0.5f, 0.5f, 0.5f));
         Move(d, vec3(-1.5f, -1.5f, -1.5f));
     }, true},
    {"a quarter turn about Z on whole units", [](COrvexDoc* d) { Turn(d, sysAxisZ, 90, vec3(64, 32, 0)); }, true},
    {"a quarter turn about X on half units", [](COrvexDoc* d) { Turn(d, sysAxisX, -90, vec3(64.5, 32.5, 8.5)); },
     true},
    {"a free turn by 15 degrees about Z", [](COrvexDoc* d) { Turn(d, sysAxisZ, 15, vec3(64, 32, 0)); }, false},
    {"a free turn by 45 degrees about Y", [](COrvexDoc* d) { Turn(d, sysAxisY, 45, vec3(64, 32, 0)); }, false},
    {"a mirror across X", [](COrvexDoc* d) { d->FlipSelection(vec3(100, 0, 0), sysAxisX); }, true},
    {"a mirror across Z on half units", [](COrvexDoc* d) { d->FlipSelection(vec3(0, 0, 24.5), sysAxisZ); }, true},
    {"a scale",
     [](COrvexDoc* d) {
         d->BuildSelectionBounds();
         vec3 mins, maxs;
         mins = d->GetSelMins();
         maxs = d->GetSelMaxs();
         const vec3 scale(1.5f, 1.0f, 0.75f);
         SysScaleRecord record{{mins, scale, mins, maxs, mins, mins + (maxs - mins) * scale}, d};
         d->GetSelectedObjectList()->WalkList(Sys_Scale, &record, nullptr);
     },
     false},
    {"a snap to the grid of 8", [](COrvexDoc* d) { d->SnapSelectionToGrid(8, true, true, true); }, false},
};

std::string FaceLines(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("( ", 0) == 0)
            out += line + "\n";
    return out;
}

// The brushes as the export writes them: in the document's order.
std::vector<CQBrush*> InOrder(COrvexDoc* doc)
{
    std::vector<CQBrush*> out = BrushesOf(doc);
    std::stable_sort(out.begin(), out.end(), [](CQBrush* a, CQBrush* b) { return a->GetUID() < b->GetUID(); });
    return out;
}

// The texel each face shows at each of its vertices.
std::vector<std::map<int, vec2>> Texture(const CQBrush& b)
{
    std::vector<std::map<int, vec2>> out;
    for (int f = 0; f < b.m_faceCount; ++f) {
        out.emplace_back();
        for (int c = 0; c < b.m_faces[size_t(f)].m_pointCount; ++c)
            out.back()[b.m_faces[size_t(f)].m_points[size_t(c)].m_vertex] = b.m_faces[size_t(f)].m_points[size_t(c)].m_st;
    }
    return out;
}

// Each written face line's numbers, projected by the brush's own
// projection on the face's corners, give the texture the brush draws there.
void ExpectTheLinesSayWhatTheViewsShow(COrvexDoc* doc, const std::string& text, double tolerance)
{
    const auto written = facelines::TokensByBrush(text);
    const std::vector<CQBrush*> brushes = InOrder(doc);
    ASSERT_EQ(written.size(), brushes.size()) << text;
    for (size_t i = 0; i < brushes.size(); ++i) {
        const CQBrush& b = *brushes[i];
        ASSERT_EQ(int(written[i].size()), b.m_faceCount) << "brush " << i;
        for (int f = 0; f < b.m_faceCount; ++f) {
            const auto& t = written[i][size_t(f)];
            ASSERT_GE(t.size(), 21u);
            const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
            CQBrush::BrushFace_t said(face);
            said.SetAlignment(std::stof(t[16]), std::stof(t[17]), std::stof(t[19]), std::stof(t[20]),
                              std::stof(t[18]));
            said.UpdateTexCoords(b);
            for (int c = 0; c < face.m_pointCount; ++c) {
                const vec2 shown = face.m_points[size_t(c)].m_st;
                const vec2 line = said.m_points[size_t(c)].m_st;
                EXPECT_NEAR(line.x, shown.x, tolerance) << "brush " << i << " face " << f << " corner " << c;
                EXPECT_NEAR(line.y, shown.y, tolerance) << "brush " << i << " face " << f << " corner " << c;
            }
        }
    }
}
}  // namespace

TEST(QuakeTextureLock, TheExportWritesTheAlignmentTheViewsShowAfterEveryEdit)
{
    for (const Game& game : kGames)
        for (const Edit& edit : kEdits)
            for (bool locked : {true, false}) {
                SCOPED_TRACE(std::string(game.what) + ", " + edit.what + (locked ? ", locked" : ", unlocked"));
                QuakeDocFixture fixture(game.index, true);
                fixtures::ConsoleRecorder console;
                auto doc = fixture.NewDoc();
                ASSERT_TRUE(Format(game.index)->Import(fixture.WriteFile("in.map", MapText(game)).c_str(),
                                                       doc.get()));
                const std::string path = fixture.folder.Native("out.map");
                const auto exported = [&](COrvexDoc* d) {
                    EXPECT_TRUE(Format(game.index)->Export(path.c_str(), false, d));
                    return QuakeDocFixture::ReadFile(path);
                };
                const std::vector<CQBrush*> brushes = InOrder(doc.get());
                ASSERT_EQ(brushes.size(), 2u);
                std::vector<std::vector<std::map<int, vec2>>> before;
                for (CQBrush* b : brushes) {
                    b->m_lockTexture = locked;
                    doc->AddObjectToSelection(b);
                    before.push_back(Texture(*b));
                }
                const std::string unedited = exported(doc.get());
                if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
                    action->SetTitle(edit.what);
                edit.apply(doc.get());
                doc->UpdateSelectionInterface();
                const std::string edited = exported(doc.get());
                ExpectTheLinesSayWhatTheViewsShow(doc.get(), edited, 0.01);
                if (locked && edit.keepsThePicture) {
                    // The lock held: each vertex shows the texel it showed,
                    // the picture mirrored with the brush by a mirror.
                    // Quake and Quake 2 write whole shifts: half a texel.
                    const double near = game.index == 2 ? 0.01 : 0.5;
                    const std::vector<CQBrush*> now = InOrder(doc.get());
                    for (size_t i = 0; i < now.size(); ++i) {
                        const auto after = Texture(*now[i]);
                        ASSERT_EQ(after.size(), before[i].size());
                        for (size_t f = 0; f < after.size(); ++f)
                            for (const auto& [vertex, st] : after[f]) {
                                ASSERT_EQ(before[i][f].count(vertex), 1u);
                                const vec2 was = before[i][f].at(vertex);
                                EXPECT_NEAR(st.x, was.x, near) << "brush " << i << " face " << f << " vertex " << vertex;
                                EXPECT_NEAR(st.y, was.y, near) << "brush " << i << " face " << f << " vertex " << vertex;
                            }
                    }
                }

                auto back = LoadNative(SaveNative(doc.get()));
                EXPECT_EQ(FaceLines(exported(back.get())), FaceLines(edited));
                ExpectTheLinesSayWhatTheViewsShow(back.get(), edited, 0.01);
                doc->OnEditUndo();
                EXPECT_EQ(FaceLines(exported(doc.get())), FaceLines(unedited));
                doc->OnEditRedo();
                EXPECT_EQ(FaceLines(exported(doc.get())), FaceLines(edited));
                ExpectTheLinesSayWhatTheViewsShow(doc.get(), edited, 0.01);
            }
}

// A free drag turns a locked brush in many small steps. Quake and Quake 2
// write whole rotations and shifts, but each step carries the exact numbers
// the last one worked out, so 75 steps of 0.4 degrees turn the texture as
// one turn by 30 degrees does, to within the rounding those lines make.
TEST(QuakeTextureLock, ManySmallLockedTurnsTurnTheTextureAsOneTurnDoes)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        QuakeDocFixture fixture(game.index, true);
        fixtures::ConsoleRecorder console;
        const auto turned = [&](int steps, double degrees) {
            auto doc = fixture.NewDoc();
            EXPECT_TRUE(Format(game.index)->Import(fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
            for (CQBrush* b : InOrder(doc.get())) {
                b->m_lockTexture = true;
                doc->AddObjectToSelection(b);
            }
            for (int i = 0; i < steps; ++i)
                Turn(doc.get(), sysAxisZ, degrees, vec3(64, 32, 0));
            return doc;
        };
        auto stepped = turned(75, 0.4);
        auto once = turned(1, 30);
        const std::vector<CQBrush*> a = InOrder(stepped.get()), b = InOrder(once.get());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i) {
            const auto ta = Texture(*a[i]), tb = Texture(*b[i]);
            ASSERT_EQ(ta.size(), tb.size());
            for (size_t f = 0; f < ta.size(); ++f)
                for (const auto& [vertex, st] : ta[f]) {
                    const vec2 one = tb[f].at(vertex);
                    // Half a texel of each number's rounding, and the
                    // corners' own rounding through 75 turns of floats.
                    EXPECT_NEAR(st.x, one.x, 1.0) << "brush " << i << " face " << f << " vertex " << vertex;
                    EXPECT_NEAR(st.y, one.y, 1.0) << "brush " << i << " face " << f << " vertex " << vertex;
                }
        }
        const std::string path = fixture.folder.Native("out.map");
        ASSERT_TRUE(Format(game.index)->Export(path.c_str(), false, stepped.get()));
        ExpectTheLinesSayWhatTheViewsShow(stepped.get(), QuakeDocFixture::ReadFile(path), 0.01);
    }
}

// The exact numbers beside the whole ones are the lock's alone: a face an
// unlocked edit turns holds none, a locked turn in Quake or Quake 2 (whose
// lines hold whole numbers; Quake 3's hold the exact ones) gives each face
// its own, and a copy of the face (as undo keeps) holds a copy of them.
TEST(QuakeTextureLock, OnlyALockedEditGivesAFaceItsExactNumbers)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        QuakeDocFixture fixture(game.index, true);
        fixtures::ConsoleRecorder console;
        for (bool locked : {false, true}) {
            auto doc = fixture.NewDoc();
            ASSERT_TRUE(Format(game.index)->Import(fixture.WriteFile("in.map", MapText(game)).c_str(), doc.get()));
            for (CQBrush* b : InOrder(doc.get())) {
                for (int f = 0; f < b->m_faceCount; ++f)
                    EXPECT_FALSE(b->m_faces[size_t(f)].m_lockedAlignment) << "imported, face " << f;
                b->m_lockTexture = locked;
                doc->AddObjectToSelection(b);
            }
            Turn(doc.get(), sysAxisZ, 15, vec3(64, 32, 0));
            for (CQBrush* b : InOrder(doc.get()))
                for (int f = 0; f < b->m_faceCount; ++f) {
                    const CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
                    EXPECT_EQ(bool(face.m_lockedAlignment), locked && game.index != 2) << "face " << f;
                    if (!face.m_lockedAlignment)
                        continue;
                    const CQBrush::BrushFace_t copy(face);
                    ASSERT_TRUE(copy.m_lockedAlignment);
                    EXPECT_NE(copy.m_lockedAlignment.get(), face.m_lockedAlignment.get());
                    EXPECT_TRUE(std::equal(std::begin(copy.m_lockedAlignment->m_exact),
                                           std::end(copy.m_lockedAlignment->m_exact),
                                           std::begin(face.m_lockedAlignment->m_exact)));
                }
        }
    }
}
