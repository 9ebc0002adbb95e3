// The user's own edits keep every face on its exact plane, in every game: a
// map shaped as real ones are (two sealed rooms, a ramp sloping on two axes
// whose corners lie off the grid, brushes of decimal points, a trim 0.125
// units thin) moved by amounts of any size, turned by quarter turns and
// mirrored about centres on and off the grid, and turned freely, is written
// with every face line on the plane the edit takes its face line to, no
// brush left out, and the same lines after the native file and after undo
// and redo.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/sdk/SysServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CVertDrag3D_Manipulator.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
using Point = std::array<double, 3>;
using Line = std::array<Point, 3>;

struct Brush {
    std::vector<Line> faces;  // three points of each face's plane, any order
    Point inside;
};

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

// The normal the tools read from three points: (p2 - p3) x (p1 - p3).
Point NormalOf(const Line& l) { return Cross(Minus(l[1], l[2]), Minus(l[0], l[2])); }

// A box's six faces, as axial face lines.
std::vector<Line> BoxFaces(const Point& lo, const Point& hi)
{
    std::vector<Line> faces;
    for (int axis = 0; axis < 3; ++axis)
        for (const Point* at : {&lo, &hi}) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            Point p = *at, q = *at, r = *at;
            q[size_t(u)] += 64;
            r[size_t(v)] += 64;
            faces.push_back({p, q, r});
        }
    return faces;
}

Brush Box(const Point& lo, const Point& hi)
{
    return {BoxFaces(lo, hi), {(lo[0] + hi[0]) / 2, (lo[1] + hi[1]) / 2, (lo[2] + hi[2]) / 2}};
}

// A box with its top replaced by a slope through three points, which
// leans on both x and y.
Brush Ramp(const Point& lo, const Point& hi, const Line& top)
{
    Brush b = Box(lo, hi);
    b.faces[5] = top;
    b.inside[2] = lo[2] + 1;
    return b;
}

// Two rooms 256 units wide of 8-unit walls, sealed, joined by a doorway in
// the wall between them; a ramp in the first whose slope leaves corners off
// the grid; a decimal block sloping on two axes in the second, and a trim
// plate 0.125 units thin on its floor.
std::vector<Brush> TwoRooms()
{
    std::vector<Brush> b;
    // Floor and ceiling of both rooms, outer walls.
    b.push_back(Box({-8, -8, -8}, {520, 264, 0}));
    b.push_back(Box({-8, -8, 128}, {520, 264, 136}));
    b.push_back(Box({-8, -8, 0}, {0, 264, 128}));
    b.push_back(Box({512, -8, 0}, {520, 264, 128}));
    b.push_back(Box({0, -8, 0}, {512, 0, 128}));
    b.push_back(Box({0, 256, 0}, {512, 264, 128}));
    // The middle wall round a doorway 64 wide and 96 high.
    b.push_back(Box({252, 0, 0}, {260, 96, 128}));
    b.push_back(Box({252, 160, 0}, {260, 256, 128}));
    b.push_back(Box({252, 96, 96}, {260, 160, 128}));
    // The ramp: its slope meets x = 96 and y = 80 off the grid.
    b.push_back(Ramp({16, 16, 0}, {96, 80, 48}, {Point{16, 16, 40}, Point{16, 93, 24}, Point{107, 16, 30}}));
    // Decimal points, the slope leaning on x and y.
    b.push_back(Ramp({300.25, 40.5, 0}, {380.125, 120.375, 44.75},
                     {Point{300.25, 40.5, 30.75}, Point{300.25, 130.375, 12.5}, Point{390.125, 40.5, 20.0625}}));
    // A trim plate 0.125 thin: its four sides are 0.125 units high.
    b.push_back(Box({400, 180, 0}, {464, 244, 0.125}));
    return b;
}

struct Game {
    const char* what;
    int index;
    const char* faceTail;  // texture, alignment and numbers of a face line
};

const Game kGames[] = {
    {"Quake", 0, " GROUND1_6 0 0 0 1 1"},
    {"Quake 2", 1, " e1u1/floor1_1 0 0 0 1 1 0 0 0"},
    {"Quake 3", 2, " base_floor/concrete 0 0 0 0.5 0.5 0 0 0"},
};

// The face line of the three points, its first two swapped when its plane
// would face the inside.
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

std::string MapText(const std::vector<Brush>& brushes, const Game& game)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (const Brush& b : brushes) {
        text += "{\n";
        for (const Line& l : b.faces)
            text += FaceLine(l, b.inside, game.faceTail);
        text += "}\n";
    }
    return text + "}\n";
}

// The points of every face line of a map text, brush by brush, read as
// written.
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

std::vector<std::vector<Line>> LinesByBrush(const std::string& text)
{
    std::vector<std::vector<Line>> brushes;
    std::istringstream in(text);
    bool inBrush = false;
    for (std::string line; std::getline(in, line);) {
        Line l;
        if (!ReadPoints(line, &l)) {
            inBrush = false;
            continue;
        }
        if (!inBrush)
            brushes.emplace_back();
        inBrush = true;
        brushes.back().push_back(l);
    }
    return brushes;
}

// The face lines of a text only, for comparisons line for line.
std::string FaceLines(const std::string& text)
{
    std::istringstream in(text);
    std::string out;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("( ", 0) == 0)
            out += line + "\n";
    return out;
}

// An edit as the editor makes it, and the same edit in exact arithmetic.
struct Edit {
    const char* what;
    enum Kind { kMove, kNudge, kTurn, kMirror } kind;
    Point amount;  // a move; the axis of a turn or a mirror
    double degrees;
    Point centre;  // of a turn or a mirror
    double tolerance;
};

const Edit kEdits[] = {
    {"a move by half a unit", Edit::kMove, {0.5, 0.5, 0.5}, 0, {}, 1e-6},
    {"a move by a third", Edit::kMove, {1.0 / 3, -1.0 / 3, 1.0 / 3}, 0, {}, 1e-6},
    {"a move by a quarter", Edit::kMove, {0.25, 0, -0.25}, 0, {}, 1e-6},
    {"a nudge by a tenth", Edit::kNudge, {0, 0.1, 0}, 0, {}, 1e-6},
    {"a quarter turn about Z on whole units", Edit::kTurn, {0, 0, 1}, 90, {256, 128, 64}, 1e-6},
    {"a quarter turn about Z on half units", Edit::kTurn, {0, 0, 1}, 90, {256.5, 128.5, 64}, 1e-6},
    {"a quarter turn about X on quarter units", Edit::kTurn, {1, 0, 0}, -90, {256.25, 128.75, 64.25}, 1e-6},
    {"a half turn about Y on quarter units", Edit::kTurn, {0, 1, 0}, 180, {256.25, 128.75, 64.25}, 1e-6},
    {"a mirror across X on whole units", Edit::kMirror, {1, 0, 0}, 0, {256, 0, 0}, 1e-6},
    {"a mirror across Y on half units", Edit::kMirror, {0, 1, 0}, 0, {0, 128.5, 0}, 1e-6},
    {"a mirror across Z on quarter units", Edit::kMirror, {0, 0, 1}, 0, {0, 0, 64.25}, 1e-6},
    {"a free turn by 15 degrees", Edit::kTurn, {0, 0, 1}, 15, {256, 128, 64}, 0.001},
};

vec3 Vec(const Point& p) { return vec3(float(p[0]), float(p[1]), float(p[2])); }

// The exact image of a point under the edit: moves by the amount the
// editor was given, turns and mirrors about their centres.
Point Exactly(const Edit& e, const Point& p)
{
    switch (e.kind) {
    case Edit::kMove:
    case Edit::kNudge: {
        const vec3 a = Vec(e.amount);
        return {p[0] + a.x, p[1] + a.y, p[2] + a.z};
    }
    case Edit::kMirror:
        return editgeometry::Mirrored(p, e.amount, e.centre);
    case Edit::kTurn:
        break;
    }
    return editgeometry::Turned(p, e.amount, e.degrees, e.centre);
}

void MakeEdit(COrvexDoc* doc, const Edit& e)
{
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle(e.what);
    vec3 amount = Vec(e.amount);
    switch (e.kind) {
    case Edit::kMove:
        // As a drag moves the selection.
        doc->GetSelectedObjectList()->WalkList(Sys_Translate, &amount, doc);
        break;
    case Edit::kNudge:
        doc->GetSelectedObjectList()->WalkList(Sys_Nudge, &amount, doc);
        break;
    case Edit::kMirror:
        doc->FlipSelection(Vec(e.centre), amount);
        break;
    case Edit::kTurn: {
        // As the rotate commands turn: a quaternion of single floats.
        const float half = float(e.degrees * 3.14159265358979323846 / 360);
        const float sine = std::sin(half);
        const quat q(amount.x * sine, amount.y * sine, amount.z * sine, std::cos(half));
        SysRotateRecord record{mat3x3(q), Vec(e.centre), doc};
        doc->GetSelectedObjectList()->WalkList(Sys_Rotate, &record, nullptr);
        break;
    }
    }
    doc->UpdateSelectionInterface();
}

// Every written face line lies, within the tolerance, on the plane the
// edit takes one of its brush's face lines to, facing the same way, and
// every face of every brush is written.
void ExpectOnTheEditedPlanes(const std::vector<Brush>& source, const Edit& e, const std::string& text)
{
    const auto written = LinesByBrush(text);
    ASSERT_EQ(written.size(), source.size()) << text;
    for (size_t b = 0; b < source.size(); ++b) {
        ASSERT_EQ(written[b].size(), source[b].faces.size()) << "brush " << b << "\n" << text;
        std::vector<bool> matched(source[b].faces.size(), false);
        for (const Line& got : written[b]) {
            const Point gn = NormalOf(got);
            bool found = false;
            for (size_t f = 0; f < source[b].faces.size() && !found; ++f) {
                Line want;
                for (int i = 0; i < 3; ++i)
                    want[size_t(i)] = Exactly(e, source[b].faces[f][size_t(i)]);
                const Point n = NormalOf(want);
                const double length = std::sqrt(Dot(n, n));
                // The source lines were not oriented: either side will do
                // for the plane, the facing is checked against the inside.
                bool on = true;
                for (const Point& p : got)
                    on = on && std::fabs(Dot(n, Minus(p, want[2]))) / length <= e.tolerance;
                const double cosine = std::fabs(Dot(n, gn)) / (length * std::sqrt(Dot(gn, gn)));
                if (on && cosine > 0.999999) {
                    found = true;
                    matched[f] = true;
                }
            }
            EXPECT_TRUE(found) << "brush " << b << ": a face line on no edited plane: " << got[0][0] << " "
                               << got[0][1] << " " << got[0][2] << " ...";
            // Facing out of the edited brush.
            const Point inside = Exactly(e, source[b].inside);
            EXPECT_LT(Dot(gn, Minus(inside, got[2])), 0) << "brush " << b << " has a face line facing in";
        }
        for (size_t f = 0; f < matched.size(); ++f)
            EXPECT_TRUE(matched[f]) << "brush " << b << ", face " << f << " is not written";
    }
}

struct EditedMap {
    explicit EditedMap(const Game& g) : fixture(g.index), game(g) {}
    std::unique_ptr<CQuakeMap> Format() const
    {
        if (game.index == 2)
            return std::make_unique<CQuake3Map>();
        if (game.index == 1)
            return std::make_unique<CQuake2Map>();
        return std::make_unique<CQuakeMap>();
    }
    std::unique_ptr<COrvexDoc> Import(const std::string& text)
    {
        auto doc = fixture.NewDoc();
        EXPECT_TRUE(Format()->Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        return doc;
    }
    std::string Export(COrvexDoc* doc)
    {
        auto format = Format();
        const std::string path = fixture.folder.Native("out.map");
        EXPECT_TRUE(format->Export(path.c_str(), false, doc));
        EXPECT_EQ(format->GetUnwritableBrushCount(), 0);
        EXPECT_EQ(format->GetRoundedFaceCount(), 0);
        return QuakeDocFixture::ReadFile(path);
    }
    QuakeDocFixture fixture;
    Game game;
};
}  // namespace

TEST(QuakeEditPlanes, EveryEditWritesEveryFaceOnItsEditedPlaneInEveryGame)
{
    const std::vector<Brush> rooms = TwoRooms();
    for (const Game& game : kGames)
        for (const Edit& edit : kEdits) {
            SCOPED_TRACE(std::string(game.what) + ", " + edit.what);
            EditedMap m(game);
            fixtures::ConsoleRecorder console;
            auto doc = m.Import(MapText(rooms, game));
            ASSERT_EQ(BrushesOf(doc.get()).size(), rooms.size());
            const std::string unedited = m.Export(doc.get());
            for (CQBrush* b : BrushesOf(doc.get()))
                doc->AddObjectToSelection(b);
            MakeEdit(doc.get(), edit);
            const std::string edited = m.Export(doc.get());
            ExpectOnTheEditedPlanes(rooms, edit, edited);

            // The same lines through the native file, and through undo and
            // redo.
            auto back = LoadNative(SaveNative(doc.get()));
            EXPECT_EQ(FaceLines(m.Export(back.get())), FaceLines(edited));
            doc->OnEditUndo();
            EXPECT_EQ(FaceLines(m.Export(doc.get())), FaceLines(unedited));
            doc->OnEditRedo();
            EXPECT_EQ(FaceLines(m.Export(doc.get())), FaceLines(edited));
        }
}

namespace {
// Whether the face line's plane holds every corner of the face, within
// the tolerance.
bool HoldsCorners(const Line& l, const CQBrush& brush, const CQBrush::BrushFace_t& face, double tolerance)
{
    const Point n = NormalOf(l);
    const double length = std::sqrt(Dot(n, n));
    for (int c = 0; c < face.m_pointCount; ++c) {
        const vec3& v = brush.m_vertices[size_t(face.m_points[size_t(c)].m_vertex)];
        if (!(std::fabs(Dot(n, Minus({v.x, v.y, v.z}, l[2]))) / length <= tolerance))
            return false;
    }
    return true;
}

// The decimal ramp of the two rooms alone.
Brush DecimalRamp() { return TwoRooms()[10]; }
}  // namespace

// A scale computes the scaled points in doubles: every face on its exactly
// scaled plane, on its corners as they now are.
TEST(QuakeEditPlanes, AScaleWritesEveryFaceOnItsScaledPlane)
{
    const Brush ramp = DecimalRamp();
    struct Case {
        const char* what;
        vec3 scale;
    } cases[] = {
        {"by 1.5, 0.75 and 2", vec3(1.5f, 0.75f, 2.0f)},
        {"by a third across", vec3(1.0f / 3, 1, 1)},
    };
    for (const Game& game : kGames)
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(game.what) + ", " + c.what);
            EditedMap m(game);
            fixtures::ConsoleRecorder console;
            auto doc = m.Import(MapText({ramp}, game));
            ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
            CQBrush* brush = BrushesOf(doc.get())[0];
            const vec3 lo = brush->m_mins, hi = brush->m_maxs, centre = (lo + hi) * 0.5f;
            // As the scale handles hand it over.
            brush->ScaleObject(c.scale, centre, lo, hi, (lo - centre) * c.scale + centre,
                               (hi - centre) * c.scale + centre, doc.get());
            const std::string text = m.Export(doc.get());
            const auto written = LinesByBrush(text);
            ASSERT_EQ(written.size(), 1u);
            ASSERT_EQ(int(written[0].size()), brush->m_faceCount) << text;
            for (int f = 0; f < brush->m_faceCount; ++f)
                EXPECT_TRUE(HoldsCorners(written[0][size_t(f)], *brush, brush->m_faces[size_t(f)], 0.001))
                    << "face " << f << "\n" << text;
            // The scaled face lines, and no edit after them.
            const Edit none{"scale", Edit::kMove, {0, 0, 0}, 0, {}, 1e-6};
            std::vector<Brush> scaled = {ramp};
            for (Line& l : scaled[0].faces)
                for (Point& p : l)
                    for (int j = 0; j < 3; ++j)
                        p[size_t(j)] = centre[j] + (p[size_t(j)] - centre[j]) * c.scale[j];
            for (int j = 0; j < 3; ++j)
                scaled[0].inside[size_t(j)] = centre[j] + (ramp.inside[size_t(j)] - centre[j]) * c.scale[j];
            ExpectOnTheEditedPlanes(scaled, none, text);
            auto back = LoadNative(SaveNative(doc.get()));
            EXPECT_EQ(FaceLines(m.Export(back.get())), FaceLines(text));
        }
}

// A vertex drag gives the face it turns points through its corners as they
// now are; the faces it leaves keep their own.
TEST(QuakeEditPlanes, AVertexDragWritesTheFaceItTurnsThroughItsNewCorners)
{
    const Brush ramp = DecimalRamp();
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        EditedMap m(game);
        FakeBrushViews views(nullptr);
        fixtures::ConsoleRecorder console;
        auto doc = m.Import(MapText({ramp}, game));
        views.doc = doc.get();
        ASSERT_EQ(BrushesOf(doc.get()).size(), 1u);
        CQBrush* brush = BrushesOf(doc.get())[0];
        doc->AddObjectToSelection(brush);
        doc->SetEditingVerts(true);
        brush->CreateVertexManipulators(doc.get());
        // The two top corners at the far x end of the slope, raised half a
        // unit: the slope turns about its near edge, the sides stay.
        int taken = 0;
        for (int i = 0; i < brush->m_vertexHandleCount; ++i) {
            const vec3& v = *brush->m_vertexHandles[size_t(i)]->m_position;
            if (std::fabs(v.x - 380.125f) < 0.01f && v.z > 1) {
                doc->AddManipulatorToSelection(brush->m_vertexHandles[size_t(i)]);
                ++taken;
            }
        }
        ASSERT_EQ(taken, 2);
        doc->UpdateSelectionInterface();
        CVertDrag3D_Manipulator* up = nullptr;
        for (CManipulator* h : doc->GetSelectionHandles())
            if (auto* arrow = dynamic_cast<CVertDrag3D_Manipulator*>(h))
                up = arrow;  // the last is the z arrow
        ASSERT_NE(up, nullptr);
        vec3 step(0, 0, 0.5f);
        ASSERT_TRUE(up->OnDrag(reinterpret_cast<CMapView*>(0x1), 0, &step));
        CQBrushVertex_Manipulator::WeldSelectedBrushes(doc.get());
        brush = BrushesOf(doc.get())[0];

        const std::string text = m.Export(doc.get());
        const auto written = LinesByBrush(text);
        ASSERT_EQ(written.size(), 1u);
        ASSERT_EQ(int(written[0].size()), brush->m_faceCount) << text;
        int turned = 0;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            const Line& l = written[0][size_t(f)];
            // The points are the corners where the planes meet, which the
            // views' single-float corners round.
            EXPECT_TRUE(HoldsCorners(l, *brush, brush->m_faces[size_t(f)], 1e-5)) << "face " << f << "\n" << text;
            bool own = false;
            for (const Line& read : ramp.faces) {
                const Point n = NormalOf(read);
                bool on = true;
                for (const Point& p : l)
                    on = on && std::fabs(Dot(n, Minus(p, read[2]))) / std::sqrt(Dot(n, n)) <= 1e-9;
                own = own || on;
            }
            turned += !own;
        }
        EXPECT_EQ(turned, 1) << text;
        auto back = LoadNative(SaveNative(doc.get()));
        EXPECT_EQ(FaceLines(m.Export(back.get())), FaceLines(text));
    }
}

// A brush made in the editor on the grid keeps no face-line points, but
// its corners are whole numbers on its planes: moved by half a unit, it is
// written on exactly its moved planes, in every game.
TEST(QuakeEditPlanes, ABrushMadeOnTheGridMovedByHalfAUnitIsWrittenOnItsMovedPlanes)
{
    const Brush box = Box({0, 0, 0}, {64, 32, 16});
    const Edit half = kEdits[0];
    for (const Game& game : kGames) {
        SCOPED_TRACE(game.what);
        EditedMap m(game);
        fixtures::ConsoleRecorder console;
        auto doc = m.Import("{\n\"classname\" \"worldspawn\"\n}\n");
        CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 32, 16), game.index);
        for (int f = 0; f < brush->m_faceCount; ++f)
            ASSERT_FALSE(brush->m_faces[size_t(f)].KeepsLinePoints());
        doc->AddObjectToSelection(brush);
        MakeEdit(doc.get(), half);
        const std::string text = m.Export(doc.get());
        ExpectOnTheEditedPlanes({box}, half, text);
        EXPECT_EQ(FaceLines(m.Export(LoadNative(SaveNative(doc.get())).get())), FaceLines(text));
    }
}
