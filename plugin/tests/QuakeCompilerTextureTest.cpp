// What the game shows on a face, judged by the compilers' own rule
// (plugin/tests/CompilerTexture.h) on the face lines the export writes:
// faces between two base planes (45-degree walls, a wall a hair off 45
// degrees that Quake 3's tolerance reads on the first plane), the views
// agree with the game at every corner before and after moves, turns and
// mirrors, locked or not; a locked edit keeps the picture the game showed.
// Then Lock Texture through the edits that move corners on their own: a
// scale whose snap takes a brush half a unit under the bound onto it, and
// Snap To Grid, which keeps the numbers of a face it does not move and
// gives the others the line nearest the picture over all their corners;
// and thin brushes under Snap To Grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "foundation/quat.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/CompilerTexture.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
using compilertexture::FaceLine;
using compilertexture::Point;
using compilertexture::ST;
using editgeometry::Line;
using editgeometry::P;

const char* const kGameNames[] = {"Quake", "Quake 2", "Quake 3"};

std::unique_ptr<CQuakeMap> Format(int game)
{
    if (game == 2)
        return std::make_unique<CQuake3Map>();
    if (game == 1)
        return std::make_unique<CQuake2Map>();
    return std::make_unique<CQuakeMap>();
}

// A face line's tail in the game: the name and the five numbers, and the
// Quake 2 and Quake 3 numbers after them.
std::string Tail(int game, const std::string& numbers)
{
    if (game == 0)
        return "WALL " + numbers;
    return std::string(game == 1 ? "e1u1/wall" : "base/wall") + " " + numbers + " 0 0 0";
}

// A prism between z0 and z1 over the convex polygon of corners (counter-
// clockwise seen from above), each face with its own numbers.
std::string Prism(int game, const std::vector<P>& corners, double z0, double z1, const std::string& top,
                  const std::string& bottom, const std::vector<std::string>& sides)
{
    P in{0, 0, (z0 + z1) / 2};
    for (const P& c : corners)
        in.x += c.x / double(corners.size()), in.y += c.y / double(corners.size());
    std::string text = "{\n";
    text += Line({0, 0, z1}, {64, 0, z1}, {0, 64, z1}, in, Tail(game, top));
    text += Line({0, 0, z0}, {64, 0, z0}, {0, 64, z0}, in, Tail(game, bottom));
    for (size_t i = 0; i < corners.size(); ++i) {
        const P& a = corners[i];
        const P& b = corners[(i + 1) % corners.size()];
        text += Line({a.x, a.y, z0}, {b.x, b.y, z0}, {a.x, a.y, z1}, in, Tail(game, sides[i % sides.size()]));
    }
    return text + "}\n";
}

std::string World(const std::string& brushes) { return "{\n\"classname\" \"worldspawn\"\n" + brushes + "}\n"; }

// Brushes with walls at 45 degrees, as real maps have them, and a plain box
// that a 45-degree turn stands at 45 degrees.
std::string FortyFiveMap(int game)
{
    const std::string floor = "16 -8 30 0.5 0.25", wall = "-24 12 0 1 0.5", diagonal = "1 0 270 1 0.7071080208";
    std::string text;
    // A wedge whose long side faces (1, 1).
    text += Prism(game, {{0, 0, 0}, {128, 0, 0}, {0, 128, 0}}, 0, 64, floor, floor, {wall, diagonal, wall});
    // A square turned by 45 degrees: four walls between two base planes.
    text += Prism(game, {{256, 0, 0}, {320, 64, 0}, {256, 128, 0}, {192, 64, 0}}, 0, 64, floor, floor,
                  {diagonal, "8 4 0 0.5 0.5", "-3 7 90 0.25 1", wall});
    // A box with walls on the base planes.
    text += Prism(game, {{-96, -32, 0}, {-16, -32, 0}, {-16, 96, 0}, {-96, 96, 0}}, 8, 48, floor, floor,
                  {wall, "8 4 0 0.5 0.5", "-3 7 90 0.25 1", diagonal});
    // A wall a hair off 45 degrees towards y, by less than Quake 3's
    // tolerance: 10000 x + 10001 y = 100010000.
    {
        const P in{4950, 4950, 32};
        text += "{\n";
        text += Line({0, 0, 64}, {64, 0, 64}, {0, 64, 64}, in, Tail(game, floor));
        text += Line({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, in, Tail(game, floor));
        text += Line({4900, 0, 0}, {4900, 64, 0}, {4900, 0, 64}, in, Tail(game, wall));
        text += Line({0, 4900, 0}, {64, 4900, 0}, {0, 4900, 64}, in, Tail(game, wall));
        text += Line({0, 10000, 0}, {10001, 0, 0}, {0, 10000, 64}, in, Tail(game, diagonal));
        text += "}\n";
    }
    return World(text);
}

// The brushes as the export writes them: in the document's order.
std::vector<CQBrush*> InOrder(COrvexDoc* doc)
{
    std::vector<CQBrush*> out = BrushesOf(doc);
    std::stable_sort(out.begin(), out.end(), [](CQBrush* a, CQBrush* b) { return a->GetUID() < b->GetUID(); });
    return out;
}

Point At(const CQBrush& b, int vertex)
{
    const vec3& v = b.m_vertices[size_t(vertex)];
    return {v.x, v.y, v.z};
}

// Per brush and face: the face line written for it.
std::vector<std::vector<FaceLine>> Written(const std::string& text)
{
    std::vector<std::vector<FaceLine>> out;
    for (const auto& brush : facelines::TokensByBrush(text)) {
        out.emplace_back();
        for (const auto& tokens : brush) {
            FaceLine l;
            EXPECT_TRUE(compilertexture::FromTokens(tokens, &l));
            out.back().push_back(l);
        }
    }
    return out;
}

// What the game shows: per brush, face and vertex, the texture the
// compiler gives the written line at the vertex.
using Picture = std::vector<std::vector<std::map<int, ST>>>;
Picture GameTexture(COrvexDoc* doc, const std::string& text, int game)
{
    const auto lines = Written(text);
    const std::vector<CQBrush*> brushes = InOrder(doc);
    EXPECT_EQ(lines.size(), brushes.size());
    Picture out;
    for (size_t i = 0; i < brushes.size() && i < lines.size(); ++i) {
        const CQBrush& b = *brushes[i];
        EXPECT_EQ(int(lines[i].size()), b.m_faceCount) << "brush " << i;
        out.emplace_back();
        for (int f = 0; f < b.m_faceCount && size_t(f) < lines[i].size(); ++f) {
            out.back().emplace_back();
            const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
            for (int c = 0; c < face.m_pointCount; ++c) {
                const int v = face.m_points[size_t(c)].m_vertex;
                out.back().back()[v] = compilertexture::TextureAt(lines[i][size_t(f)], game, At(b, v));
            }
        }
    }
    return out;
}

// The views draw at every corner what the game shows there.
void ExpectTheViewsShowTheGame(COrvexDoc* doc, const std::string& text, int game, double tolerance)
{
    const Picture shown = GameTexture(doc, text, game);
    const std::vector<CQBrush*> brushes = InOrder(doc);
    for (size_t i = 0; i < shown.size(); ++i)
        for (size_t f = 0; f < shown[i].size(); ++f) {
            const CQBrush::BrushFace_t& face = brushes[i]->m_faces[f];
            for (int c = 0; c < face.m_pointCount; ++c) {
                const vec2 view = face.m_points[size_t(c)].m_st;
                const ST game = shown[i][f].at(face.m_points[size_t(c)].m_vertex);
                EXPECT_NEAR(view.x, game[0], tolerance) << "brush " << i << " face " << f << " corner " << c;
                EXPECT_NEAR(view.y, game[1], tolerance) << "brush " << i << " face " << f << " corner " << c;
            }
        }
}

// The game shows at each vertex after the edit what it showed there before.
void ExpectTheSamePicture(const Picture& before, const Picture& after, double tolerance)
{
    ASSERT_EQ(before.size(), after.size());
    for (size_t i = 0; i < before.size(); ++i) {
        ASSERT_EQ(before[i].size(), after[i].size());
        for (size_t f = 0; f < before[i].size(); ++f)
            for (const auto& [vertex, st] : after[i][f]) {
                ASSERT_EQ(before[i][f].count(vertex), 1u);
                const ST was = before[i][f].at(vertex);
                EXPECT_NEAR(st[0], was[0], tolerance) << "brush " << i << " face " << f << " vertex " << vertex;
                EXPECT_NEAR(st[1], was[1], tolerance) << "brush " << i << " face " << f << " vertex " << vertex;
            }
    }
}

void Turn(COrvexDoc* doc, const vec3& axis, double degrees, const vec3& centre)
{
    // As the rotate commands turn: a quaternion of single floats.
    const float half = float(degrees * 3.14159265358979323846 / 360);
    const float sine = std::sin(half);
    const quat q(axis.x * sine, axis.y * sine, axis.z * sine, std::cos(half));
    SysRotateRecord record{mat3x3(q), centre, doc};
    doc->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
}

void Move(COrvexDoc* doc, vec3 amount) { doc->GetSelectedObjectList()->WalkList(Sys_Translate, &amount, doc); }

struct Edit {
    const char* what;
    std::function<void(COrvexDoc*)> apply;
};

const Edit kEdits[] = {
    {"nothing", [](COrvexDoc*) {}},
    {"a move by a third", [](COrvexDoc* d) { Move(d, vec3(1.0f / 3, 1.0f / 3, 0)); }},
    {"a nudge by a half", [](COrvexDoc* d) { Move(d, vec3(0.5f, 0, 0)); }},
    {"a turn by 45 degrees", [](COrvexDoc* d) { Turn(d, sysAxisZ, 45, vec3(64, 32, 0)); }},
    {"a turn by -45 degrees off the grid", [](COrvexDoc* d) { Turn(d, sysAxisZ, -45, vec3(64.5f, 31.25f, 0)); }},
    {"a quarter turn", [](COrvexDoc* d) { Turn(d, sysAxisZ, 90, vec3(64.5f, 32, 0)); }},
    {"a mirror", [](COrvexDoc* d) { d->FlipSelection(vec3(100.5f, 0, 0), sysAxisX); }},
};

struct Loaded {
    explicit Loaded(int game, const std::string& text) : fixture(game, true), game(game)
    {
        doc = fixture.NewDoc();
        EXPECT_TRUE(Format(game)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
    }
    std::string Exported()
    {
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(Format(game)->Export(path.c_str(), false, doc.get()));
        return QuakeDocFixture::ReadFile(path);
    }
    void SelectAll(bool locked)
    {
        for (CQBrush* b : InOrder(doc.get())) {
            b->m_lockTexture = locked;
            doc->AddObjectToSelection(b);
        }
    }
    QuakeDocFixture fixture;
    fixtures::ConsoleRecorder console;
    int game;
    std::unique_ptr<COrvexDoc> doc;
};
}  // namespace

TEST(CompilerTexture, FacesBetweenTwoBasePlanesShowWhatTheGameShowsThroughEveryEdit)
{
    for (int game = 0; game < 3; ++game)
        for (const Edit& edit : kEdits)
            for (bool locked : {true, false}) {
                SCOPED_TRACE(std::string(kGameNames[game]) + ", " + edit.what + (locked ? ", locked" : ", unlocked"));
                Loaded map(game, FortyFiveMap(game));
                map.SelectAll(locked);
                const Picture before = GameTexture(map.doc.get(), map.Exported(), game);
                edit.apply(map.doc.get());
                map.doc->UpdateSelectionInterface();
                const std::string text = map.Exported();
                ExpectTheViewsShowTheGame(map.doc.get(), text, game, 0.02);
                // Quake and Quake 2 write whole shifts: half a texel.
                if (locked)
                    ExpectTheSamePicture(before, GameTexture(map.doc.get(), text, game), game == 2 ? 0.01 : 0.51);
            }
}

namespace {
// Each face's written line leaves, over the face's corners, no more of the
// wanted picture (what the game showed at each vertex before the edit)
// than the best line on the face's base plane could.
void ExpectTheNearestLines(COrvexDoc* doc, const Picture& before, const std::string& text, int game)
{
    const auto lines = Written(text);
    const std::vector<CQBrush*> brushes = InOrder(doc);
    ASSERT_EQ(lines.size(), brushes.size());
    ASSERT_EQ(before.size(), brushes.size());
    for (size_t i = 0; i < brushes.size(); ++i) {
        const CQBrush& b = *brushes[i];
        ASSERT_EQ(int(lines[i].size()), b.m_faceCount);
        for (int f = 0; f < b.m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = b.m_faces[size_t(f)];
            std::vector<Point> corners;
            std::vector<ST> wanted;
            for (int c = 0; c < face.m_pointCount; ++c) {
                const int v = face.m_points[size_t(c)].m_vertex;
                corners.push_back(At(b, v));
                ASSERT_EQ(before[i][size_t(f)].count(v), 1u);
                wanted.push_back(before[i][size_t(f)].at(v));
            }
            const FaceLine& line = lines[i][size_t(f)];
            const double error = compilertexture::Error(line, game, corners, wanted);
            const double best =
                compilertexture::BestError(compilertexture::BaseRow(line, game), corners, wanted, game != 2);
            EXPECT_LE(error, best * 1.02 + 0.01 * double(corners.size()))
                << "brush " << i << " face " << f << ": " << std::sqrt(error / double(corners.size()))
                << " texels off on average where " << std::sqrt(best / double(corners.size())) << " is reachable";
        }
    }
}
}  // namespace

// A scale whose snap takes a brush whose top is half a unit under the bound
// onto the bound: its walls' texture stretches with the corners the snap
// made, as the brush it lay beside does.
TEST(CompilerTexture, ALockedScaleMovesTheTextureWithTheCornersItsBoundSnapMade)
{
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(kGameNames[game]);
        const std::string walls = "5 -3 0 1 0.25";
        Loaded map(game, World(Prism(game, {{0, 0, 0}, {64, 0, 0}, {64, 64, 0}, {0, 64, 0}}, 0, 64, "0 0 0 1 1",
                                     "0 0 0 1 1", {walls}) +
                               Prism(game, {{96, 0, 0}, {160, 0, 0}, {160, 64, 0}, {96, 64, 0}}, 0, 63.5,
                                     "0 0 0 1 1", "0 0 0 1 1", {walls, "-7 2 0 0.5 0.25"})));
        map.SelectAll(true);
        const Picture before = GameTexture(map.doc.get(), map.Exported(), game);
        map.doc->BuildSelectionBounds();
        const vec3 mins = map.doc->GetSelMins(), maxs = map.doc->GetSelMaxs();
        ASSERT_FLOAT_EQ(maxs.z, 64.0f);
        const vec3 scale(1, 1, 1.5f);
        SysScaleRecord record{{mins, scale, mins, maxs, mins, mins + (maxs - mins) * scale}, map.doc.get()};
        map.doc->GetSelectedObjectList()->WalkList(Sys_Scale, &record, nullptr);
        map.doc->UpdateSelectionInterface();
        const std::vector<CQBrush*> brushes = InOrder(map.doc.get());
        ASSERT_EQ(brushes.size(), 2u);
        ASSERT_FLOAT_EQ(brushes[1]->m_maxs.z, 96.0f);  // snapped onto the bound
        const std::string text = map.Exported();
        ExpectTheViewsShowTheGame(map.doc.get(), text, game, 0.02);
        ExpectTheSamePicture(before, GameTexture(map.doc.get(), text, game), game == 2 ? 0.01 : 0.51);
    }
}

// Snap To Grid moves each corner on its own, so the picture on a face need
// not be one a face line can say: each face gets the line nearest it over
// all its corners. A face whose corners the snap leaves keeps its numbers.
TEST(CompilerTexture, ALockedSnapToGridGivesEachFaceTheNearestLineAndKeepsTheNumbersOfFacesItLeaves)
{
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(kGameNames[game]);
        const std::string kept = game == 2 ? "3.25 5 12.5 0.37 0.7071080208" : "3 5 0 1 0.7071080208";
        Loaded map(game, World(Prism(game, {{1, 2, 0}, {61, 3, 0}, {45, 58, 0}, {5, 50, 0}}, 3, 45,
                                     "16 -8 30 0.5 0.25", "-5 9 0 0.5 0.5",
                                     {"-24 12 0 1 0.5", "8 4 0 0.5 0.5", "-3 7 90 0.25 1"}) +
                               Prism(game, {{64, 0, 0}, {128, 0, 0}, {128, 64, 0}, {64, 64, 0}}, 0, 60.5,
                                     "16 -8 30 0.5 0.25", kept, {"-24 12 0 1 0.5"})));
        map.SelectAll(true);
        const std::string unedited = map.Exported();
        const Picture before = GameTexture(map.doc.get(), unedited, game);
        map.doc->SnapSelectionToGrid(8, true, true, true);
        map.doc->UpdateSelectionInterface();
        const std::string text = map.Exported();
        ExpectTheViewsShowTheGame(map.doc.get(), text, game, 0.02);
        ExpectTheNearestLines(map.doc.get(), before, text, game);
        // The second brush's floor is on the grid: its line is as it was.
        std::string floorLine;
        for (const auto& brush : facelines::TokensByBrush(unedited))
            for (const auto& tokens : brush)
                if (tokens[3] == "0" && tokens[8] == "0" && tokens[13] == "0")
                    for (const std::string& t : tokens)
                        floorLine += t + " ";
        ASSERT_FALSE(floorLine.empty());
        std::string found;
        for (const auto& brush : facelines::TokensByBrush(text))
            for (const auto& tokens : brush) {
                std::string line;
                for (const std::string& t : tokens)
                    line += t + " ";
                if (line == floorLine)
                    found = line;
            }
        EXPECT_EQ(found, floorLine) << text;
    }
}

// Where no face line holds the locked picture (a turn about a level axis
// tilts the faces against their base planes; a scale that is not the same
// on every axis shears a turned texture), each face gets the line nearest
// the picture over its corners.
TEST(CompilerTexture, WhereNoLineHoldsTheLockedPictureEachFaceGetsTheNearest)
{
    const Edit edits[] = {
        {"a locked turn by 15 degrees about Y", [](COrvexDoc* d) { Turn(d, sysAxisY, 15, vec3(64, 32, 0)); }},
        {"a locked scale of (1.5, 1, 0.75)",
         [](COrvexDoc* d) {
             d->BuildSelectionBounds();
             const vec3 mins = d->GetSelMins(), maxs = d->GetSelMaxs();
             const vec3 scale(1.5f, 1.0f, 0.75f);
             SysScaleRecord record{{mins, scale, mins, maxs, mins, mins + (maxs - mins) * scale}, d};
             d->GetSelectedObjectList()->WalkList(Sys_Scale, &record, nullptr);
         }},
    };
    for (int game = 0; game < 3; ++game)
        for (const Edit& edit : edits) {
            SCOPED_TRACE(std::string(kGameNames[game]) + ", " + edit.what);
            const std::string floor = "16 -8 30 0.5 0.25", wall = "-24 12 0 1 0.5";
            std::string text = Prism(game, {{-64, -32, 0}, {192, -32, 0}, {192, 96, 0}, {-64, 96, 0}}, -16, 0,
                                     floor, floor, {wall, "8 4 15 0.5 0.5"});
            // A brush whose top slopes on two axes and whose +x side leans
            // on two axes.
            const P in{56, 44, 24};
            text += "{\n";
            text += Line({16, 8, 64}, {144, 8, 80}, {16, 96, 76}, in, Tail(game, floor));
            text += Line({16, 8, 0}, {112, 8, 0}, {16, 80, 0}, in, Tail(game, floor));
            text += Line({16, 8, 0}, {16, 80, 0}, {16, 8, 64}, in, Tail(game, wall));
            text += Line({16, 8, 0}, {112, 8, 0}, {16, 8, 64}, in, Tail(game, "-5 3 20 0.75 0.5"));
            text += Line({16, 80, 0}, {112, 80, 0}, {16, 80, 64}, in, Tail(game, wall));
            text += Line({112, 8, 0}, {100, 80, 0}, {106, 8, 84}, in, Tail(game, wall));
            text += "}\n";
            Loaded map(game, World(text));
            map.SelectAll(true);
            const Picture before = GameTexture(map.doc.get(), map.Exported(), game);
            edit.apply(map.doc.get());
            map.doc->UpdateSelectionInterface();
            const std::string edited = map.Exported();
            ExpectTheViewsShowTheGame(map.doc.get(), edited, game, 0.02);
            ExpectTheNearestLines(map.doc.get(), before, edited, game);
        }
}

// A locked nudge along x leaves the picture of every face projected on a
// plane facing x where it was, 45-degree walls included: their face lines
// keep their numbers as written, as the unlocked nudge does.
TEST(CompilerTexture, ALockedNudgeKeepsTheNumbersOfFacesItDoesNotMoveOnTheirBasePlane)
{
    for (int game = 0; game < 3; ++game)
        for (bool locked : {true, false}) {
            SCOPED_TRACE(std::string(kGameNames[game]) + (locked ? ", locked" : ", unlocked"));
            Loaded map(game, FortyFiveMap(game));
            map.SelectAll(locked);
            const auto numbers = [&](const std::string& text) {
                std::vector<std::string> out;
                for (const auto& brush : facelines::TokensByBrush(text))
                    for (const auto& tokens : brush) {
                        FaceLine l;
                        EXPECT_TRUE(compilertexture::FromTokens(tokens, &l));
                        const int row = compilertexture::BaseRow(l, game);
                        std::string line = std::to_string(row) + ":";
                        for (size_t i = 15; i < tokens.size(); ++i)
                            line += " " + tokens[i];
                        out.push_back(row == 2 || row == 3 ? line : "");
                    }
                return out;
            };
            const std::vector<std::string> before = numbers(map.Exported());
            Move(map.doc.get(), vec3(0.5f, 0, 0));
            EXPECT_EQ(numbers(map.Exported()), before);
        }
}
