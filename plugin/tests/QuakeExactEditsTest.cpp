// Every object an edit changes is carried by the edit's one exact value:
// a map shaped as real ones are (point entities off the grid, a brush
// entity with an "origin", two brushes sharing a sloped face, an 8-unit
// wall, decimal brushes) moved, nudged by a typed amount, turned by
// quarter and free turns and mirrored, through the services and menu
// commands the user's edits go through, is written with every face line and
// every origin where the exact edit in doubles puts it, whole numbers whole,
// and the same after the native file and after undo and redo.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/IDocViews.h"
#include "editor/sdk/SysServices.h"
#include "foundation/EditMap.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/QuakeMapFormats.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
using Point = std::array<double, 3>;
using Line = std::array<Point, 3>;

std::string Number(double v)
{
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

Point Minus(const Point& a, const Point& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
Point Cross(const Point& a, const Point& b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Dot(const Point& a, const Point& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Point NormalOf(const Line& l) { return Cross(Minus(l[1], l[2]), Minus(l[0], l[2])); }

struct Brush {
    std::vector<Line> faces;
    Point inside;
};

Brush Box(const Point& lo, const Point& hi)
{
    Brush b;
    for (int axis = 0; axis < 3; ++axis)
        for (const Point* at : {&lo, &hi}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Point p = *at, q = *at, r = *at;
            q[size_t(u)] += 64;
            r[size_t(v)] += 64;
            b.faces.push_back({p, q, r});
        }
    b.inside = {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2};
    return b;
}

// The slope both wedges share: it leans on x and y, its corners off the grid.
const Line kSlope = {Point{16, 16, 40}, Point{16, 93, 24}, Point{107, 16, 30}};

struct Game {
    const char* what;
    int index;
    const char* faceTail;
};

const Game kGames[] = {
    {"Quake", 0, " GROUND1_6 0 0 0 1 1"},
    {"Quake 2", 1, " e1u1/floor1_1 0 0 0 1 1 0 0 0"},
    {"Quake 3", 2, " base_floor/concrete 0 0 0 0.5 0.5 0 0 0"},
};

std::string FaceLine(Line l, const Point& inside, const char* tail)
{
    if (Dot(NormalOf(l), Minus(inside, l[2])) > 0)
        std::swap(l[0], l[1]);
    std::string text;
    for (const Point& p : l)
        text += "( " + Number(p[0]) + " " + Number(p[1]) + " " + Number(p[2]) + " ) ";
    text.pop_back();
    return text + tail + "\n";
}

std::string BrushText(const Brush& b, const Game& g)
{
    std::string text = "{\n";
    for (const Line& l : b.faces)
        text += FaceLine(l, b.inside, g.faceTail);
    return text + "}\n";
}

// The world's brushes; the bounds of the whole map are -8..521, -8..264,
// -8..136, so its exact centre is (256.5, 128, 64).
std::vector<Brush> WorldBrushes()
{
    std::vector<Brush> b;
    b.push_back(Box({-8, -8, -8}, {521, 264, 0}));
    b.push_back(Box({-8, -8, 128}, {521, 264, 136}));
    // The 8-unit wall between two rooms.
    b.push_back(Box({252, 0, 0}, {260, 256, 128}));
    // Two wedges of one box split along the slope: one below, one above.
    Brush below = Box({16, 16, 0}, {96, 80, 48});
    below.faces[5] = kSlope;
    below.inside = {20, 20, 1};
    Brush above = Box({16, 16, 0}, {96, 80, 48});
    above.faces[4] = kSlope;
    above.inside = {20, 20, 47};
    b.push_back(below);
    b.push_back(above);
    // A decimal brush as Quake 3 maps have them.
    Brush decimal = Box({300.25, 40.5, 0}, {380.125, 120.375, 44.75});
    decimal.faces[5] = {Point{300.25, 40.5, 30.75}, Point{300.25, 130.375, 12.5}, Point{390.125, 40.5, 20.0625}};
    decimal.inside[2] = 1;
    b.push_back(decimal);
    return b;
}

Brush DoorBrush() { return Box({448, 16, 16}, {480, 48, 64}); }

struct Origin {
    const char* className;
    Point at;  // where the game reads it (the last key of two)
};

const Origin kOrigins[] = {
    {"light", {343.3, 200.7, 99.9}},
    {"info_player_start", {156, 48, 32}},
    {"info_null", {64.5, 32.25, 16.125}},
    {"func_door", {480.3333333333333, -16, 24.25}},
};

std::string MapText(const Game& g)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (const Brush& b : WorldBrushes())
        text += BrushText(b, g);
    text += "}\n";
    text += "{\n\"classname\" \"light\"\n\"origin\" \"343.3 200.7 99.9\"\n}\n";
    text += "{\n\"classname\" \"info_player_start\"\n\"origin\" \"156 48 32\"\n}\n";
    // Given twice: the games read the last one.
    text += "{\n\"classname\" \"info_null\"\n\"origin\" \"8 8 8\"\n\"origin\" \"64.5 32.25 16.125\"\n}\n";
    text += "{\n\"classname\" \"func_door\"\n\"origin\" \"480.3333333333333 -16 24.25\"\n" + BrushText(DoorBrush(), g) +
            "}\n";
    return text;
}

struct Edit {
    const char* what;
    enum Kind { kMove, kTypedTenthsAndBack, kTypedTenth, kTurn, kMirror, kMenuTurn, kMenuMirror } kind;
    Point axis;  // the amount of a move; the axis of a turn or mirror
    double degrees;
    Point centre;
    bool free;  // a free turn: planes within 1e-9, no whole numbers asked
};

const Point kMapCentre = {256.5, 128, 64};

const Edit kEdits[] = {
    {"a move by a third", Edit::kMove, {1.0 / 3, -1.0 / 3, 2.0 / 3}, 0, {}, false},
    {"a typed 0.1 nudged once", Edit::kTypedTenth, {0.1, 0, 0}, 0, {}, false},
    {"a typed 0.1 nudged ten times, then 1 back", Edit::kTypedTenthsAndBack, {0, 0, 0}, 0, {}, false},
    {"a quarter turn about Z on whole units", Edit::kTurn, {0, 0, 1}, 90, {256, 128, 64}, false},
    {"a quarter turn about Z on half units", Edit::kTurn, {0, 0, 1}, -90, {256.5, 128.5, 64}, false},
    {"a quarter turn about X off the grid", Edit::kTurn, {1, 0, 0}, 90, {256.3, 128.7, 64.1}, false},
    {"a mirror across X on whole units", Edit::kMirror, {1, 0, 0}, 0, {256, 0, 0}, false},
    {"a mirror across Y on half units", Edit::kMirror, {0, 1, 0}, 0, {0, 128.5, 0}, false},
    {"a mirror across Z off the grid", Edit::kMirror, {0, 0, 1}, 0, {0, 0, 64.3}, false},
    // The quarter turn about left x up, +Z in this view.
    {"the menu's Rotate 90 CW", Edit::kMenuTurn, {0, 0, 1}, 90, kMapCentre, false},
    {"the menu's Flip On X Axis", Edit::kMenuMirror, {1, 0, 0}, 0, kMapCentre, false},
    {"a free turn by 15 degrees", Edit::kTurn, {0, 0, 1}, 15, {256, 128, 64}, true},
    {"a free turn by 45 degrees off the grid", Edit::kTurn, {0, 0, 1}, 45, {256.3, 128.7, 64}, true},
};

// The edit in exact arithmetic, as the test works it out.
Point Exactly(const Edit& e, const Point& p)
{
    switch (e.kind) {
    case Edit::kMove:
    case Edit::kTypedTenth:
        return {p[0] + e.axis[0], p[1] + e.axis[1], p[2] + e.axis[2]};
    case Edit::kTypedTenthsAndBack:
        return p;
    case Edit::kMirror:
    case Edit::kMenuMirror:
        return editgeometry::Mirrored(p, e.axis, e.centre);
    case Edit::kTurn:
    case Edit::kMenuTurn:
        break;
    }
    return editgeometry::Turned(p, e.axis, e.degrees, e.centre);
}

dvec3 D(const Point& p) { return dvec3(p[0], p[1], p[2]); }

void SelectAll(COrvexDoc* doc)
{
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        doc->AddObjectToSelection(o);
}

// Nudges along +X (bit 4) or -X (bit 8) by the amount typed into the panel.
void NudgeAsTyped(COrvexDoc* doc, const char* typed, int times, int direction)
{
    doc->SetNudgeAmount(std::strtod(typed, nullptr));
    for (int i = 0; i < times; ++i)
        doc->NudgeSelection(direction);
}

void MakeEdit(COrvexDoc* doc, const Edit& e)
{
    switch (e.kind) {
    case Edit::kMove: {
        // As a typed amount moves the selection: by the exact value.
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle(e.what);
        dvec3 amount = D(e.axis);
        doc->GetSelectedObjectList()->WalkList(Sys_Move, &amount, doc);
        break;
    }
    case Edit::kTypedTenth:
        NudgeAsTyped(doc, "0.1", 1, 4);
        break;
    case Edit::kTypedTenthsAndBack:
        NudgeAsTyped(doc, "0.1", 10, 4);
        NudgeAsTyped(doc, "1", 1, 8);
        break;
    case Edit::kTurn: {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle(e.what);
        SysTurnRecord record{dmat3x3::Turn(D(e.axis), e.degrees), D(e.centre), doc};
        doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
        break;
    }
    case Edit::kMirror:
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle(e.what);
        doc->MirrorSelection(D(e.centre), D(e.axis));
        break;
    case Edit::kMenuTurn:
        doc->OnToolsRotate90cw();
        break;
    case Edit::kMenuMirror:
        doc->OnToolsFliponxaxis();
        break;
    }
    doc->UpdateSelectionInterface();
}

std::vector<Line> FacesOf(const std::vector<Brush>& brushes)
{
    std::vector<Line> faces;
    for (const Brush& b : brushes)
        for (Line l : b.faces) {
            // Oriented as written, facing out.
            if (Dot(NormalOf(l), Minus(b.inside, l[2])) > 0)
                std::swap(l[0], l[1]);
            faces.push_back(l);
        }
    return faces;
}

std::vector<Line> AllFaces()
{
    std::vector<Brush> brushes = WorldBrushes();
    brushes.push_back(DoorBrush());
    return FacesOf(brushes);
}

bool ReadPoints(const std::string& line, Line* l)
{
    std::istringstream in(line);
    for (Point& p : *l) {
        std::string open, close;
        in >> open;
        if (open != "(")
            return false;
        for (double& x : p) {
            std::string t;
            in >> t;
            if (std::from_chars(t.data(), t.data() + t.size(), x).ec != std::errc())
                return false;
        }
        in >> close;
        if (close != ")")
            return false;
    }
    return true;
}

// Every written face line lies within 1e-9 on the plane the exact edit takes
// one of the source faces to, facing its way, and there are as many.
void ExpectFacesOnTheirEditedPlanes(const Edit& e, const std::string& text,
                                    const std::vector<Line>& faces = AllFaces())
{
    std::istringstream in(text);
    size_t written = 0;
    for (std::string line; std::getline(in, line);) {
        Line got;
        if (!ReadPoints(line, &got))
            continue;
        ++written;
        const Point gn = NormalOf(got);
        bool found = false;
        for (const Line& source : faces) {
            Line want;
            for (int i = 0; i < 3; ++i)
                want[size_t(i)] = Exactly(e, source[size_t(i)]);
            Point n = NormalOf(want);
            const double length = std::sqrt(Dot(n, n));
            bool on = true;
            for (const Point& p : got)
                on = on && std::fabs(Dot(n, Minus(p, want[2]))) / length <= 1e-9;
            // A mirror turns the source's facing round.
            const double cosine = Dot(n, gn) / (length * std::sqrt(Dot(gn, gn)));
            const bool mirrors = e.kind == Edit::kMirror || e.kind == Edit::kMenuMirror;
            if (on && (mirrors ? cosine < -0.999999 : cosine > 0.999999))
                found = true;
        }
        EXPECT_TRUE(found) << "on no edited plane: " << line;
    }
    EXPECT_EQ(written, faces.size()) << text;
}

// The "origin" of each entity class in the text.
std::map<std::string, std::string> OriginsOf(const std::string& text)
{
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string className, origin;
    int depth = 0;
    for (std::string line; std::getline(in, line);) {
        if (line == "{") {
            if (++depth == 1)
                className.clear(), origin.clear();
        } else if (line == "}") {
            if (--depth == 0 && !className.empty())
                out[className] = origin;
        } else if (depth == 1 && line.rfind("\"classname\" \"", 0) == 0) {
            className = line.substr(13, line.size() - 14);
        } else if (depth == 1 && line.rfind("\"origin\" \"", 0) == 0) {
            EXPECT_TRUE(origin.empty()) << "two origins written for " << className;
            origin = line.substr(10, line.size() - 11);
        }
    }
    return out;
}

void ExpectOriginsExactly(const Edit& e, const std::string& text)
{
    const auto origins = OriginsOf(text);
    for (const Origin& o : kOrigins) {
        SCOPED_TRACE(o.className);
        ASSERT_TRUE(origins.count(o.className)) << text;
        const std::string written = origins.at(o.className);
        std::istringstream in(written);
        const Point want = Exactly(e, o.at);
        for (int j = 0; j < 3; ++j) {
            std::string token;
            in >> token;
            double got = 0;
            ASSERT_EQ(std::from_chars(token.data(), token.data() + token.size(), got).ec, std::errc()) << written;
            EXPECT_NEAR(got, want[size_t(j)], 1e-9) << written;
            // The shortest text that reads back, and whole numbers whole.
            EXPECT_EQ(token, Number(got)) << written;
            const double whole = std::round(want[size_t(j)]);
            if (!e.free && std::fabs(want[size_t(j)] - whole) < 1e-9) {
                EXPECT_EQ(token, Number(whole)) << written;
            }
        }
    }
}

struct EditedMap {
    explicit EditedMap(const Game& g) : fixture(g.index, true), game(g) {}
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        EXPECT_TRUE(FormatOf(game.index)->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        return doc;
    }
    std::string Export(COrvexDoc* doc)
    {
        auto format = FormatOf(game.index);
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format->Export(path.c_str(), false, doc));
        EXPECT_EQ(format->GetUnwritableBrushCount(), 0);
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    Game game;
};

bool SingleStep(const Edit& e) { return e.kind != Edit::kTypedTenthsAndBack; }
}  // namespace

TEST(QuakeExactEdits, EveryWrittenPointAndOriginIsTheExactEditInEveryGame)
{
    for (const Game& game : kGames)
        for (const Edit& edit : kEdits) {
            SCOPED_TRACE(std::string(game.what) + ", " + edit.what);
            EditedMap m(game);
            fixtures::ConsoleRecorder console;
            TopView view;
            auto doc = m.Import(MapText(game));
            doc->SetViews(&view);
            const std::string unedited = m.Export(doc.get());
            ExpectOriginsExactly({"nothing", Edit::kMove, {0, 0, 0}, 0, {}, false}, unedited);
            SelectAll(doc.get());
            if (edit.kind == Edit::kMenuTurn || edit.kind == Edit::kMenuMirror) {
                const dvec3 centre = doc->GetExactSelCenter();
                EXPECT_EQ(centre, D(kMapCentre));
            }
            MakeEdit(doc.get(), edit);
            const std::string edited = m.Export(doc.get());
            ExpectFacesOnTheirEditedPlanes(edit, edited);
            ExpectOriginsExactly(edit, edited);
            if (edit.kind == Edit::kTypedTenthsAndBack) {
                EXPECT_EQ(edited, unedited);
            }

            // The same text through the native file, and through undo and redo.
            auto back = LoadNative(SaveNative(doc.get()));
            EXPECT_EQ(m.Export(back.get()), edited);
            if (SingleStep(edit)) {
                doc->OnEditUndo();
                EXPECT_EQ(m.Export(doc.get()), unedited);
                doc->OnEditRedo();
                EXPECT_EQ(m.Export(doc.get()), edited);
            }
            doc->SetViews(nullptr);
        }
}

// 448 nudged by a typed 0.1 is written "448.1", in every game.
TEST(QuakeExactEdits, ATypedTenthIsWrittenAsTheDecimalTyped)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        EditedMap m(game);
        fixtures::ConsoleRecorder console;
        TopView view;
        auto doc = m.Import("{\n\"classname\" \"worldspawn\"\n" + BrushText(Box({384, 0, 0}, {448, 64, 64}), game) +
                            "}\n{\n\"classname\" \"light\"\n\"origin\" \"448 32 32\"\n}\n");
        doc->SetViews(&view);
        SelectAll(doc.get());
        NudgeAsTyped(doc.get(), "0.1", 1, 4);
        const std::string text = m.Export(doc.get());
        EXPECT_NE(text.find("( 448.1 "), std::string::npos) << text;
        EXPECT_NE(text.find("( 384.1 "), std::string::npos) << text;
        EXPECT_NE(text.find("\"origin\" \"448.1 32 32\""), std::string::npos) << text;
        EXPECT_EQ(text.find("0000"), std::string::npos) << text;
        doc->SetViews(nullptr);
    }
}

// A free turn keeps faces that were on one plane on one plane: the two
// wedges' shared slope, written by each, and the wall beside the floor,
// after many turns that add up to a whole turn.
TEST(QuakeExactEdits, TwentyFourTurnsOfFifteenDegreesComeBack)
{
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        EditedMap m(game);
        fixtures::ConsoleRecorder console;
        auto doc = m.Import(MapText(game));
        SelectAll(doc.get());
        for (int i = 0; i < 24; ++i) {
            SysTurnRecord record{Sys_AxisTurn(2, 1, 15), dvec3(256, 128, 64), doc.get()};
            doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
        }
        const Edit full{"a whole turn", Edit::kTurn, {0, 0, 1}, 0, {256, 128, 64}, true};
        const std::string text = m.Export(doc.get());
        // Each step is exact within a few steps of a double; 24 of them.
        ExpectFacesOnTheirEditedPlanes(full, text);
        ExpectOriginsExactly(full, text);
    }
}

// The menu's turn goes about the centre of the exact corners: a prism whose
// outermost corner is where two slopes meet, at x = 300/7, which no float
// holds, turns about x = 150/7 exactly, not about its float bounds' centre.
TEST(QuakeExactEdits, TheMenusTurnGoesAboutTheCentreOfTheExactCorners)
{
    Brush prism;
    prism.faces = {
        {Point{0, 0, 0}, Point{0, 0, 64}, Point{3, 1, 0}},        // y = x / 3
        {Point{0, 100, 0}, Point{0, 100, 64}, Point{50, 0, 0}},   // y = 100 - 2x
        {Point{0, 0, 0}, Point{0, 64, 0}, Point{0, 0, 64}},       // x = 0
        {Point{0, 0, 0}, Point{64, 0, 0}, Point{0, 64, 0}},       // z = 0
        {Point{0, 0, 64}, Point{64, 0, 64}, Point{0, 64, 64}},    // z = 64
    };
    prism.inside = {10, 30, 32};
    const Point centre = {150.0 / 7, 50, 32};
    const Edit turn{"the menu's Rotate 90 CW", Edit::kMenuTurn, {0, 0, 1}, 90, centre, false};
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        EditedMap m(game);
        fixtures::ConsoleRecorder console;
        TopView view;
        auto doc = m.Import("{\n\"classname\" \"worldspawn\"\n" + BrushText(prism, game) + "}\n");
        doc->SetViews(&view);
        SelectAll(doc.get());
        const dvec3 at = doc->GetExactSelCenter();
        EXPECT_NEAR(at.x, centre[0], 1e-12);
        EXPECT_EQ(at.y, centre[1]);
        EXPECT_EQ(at.z, centre[2]);
        MakeEdit(doc.get(), turn);
        ExpectFacesOnTheirEditedPlanes(turn, m.Export(doc.get()), FacesOf({prism}));
        doc->SetViews(nullptr);
    }
}
