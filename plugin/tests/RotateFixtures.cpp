#include "plugin/tests/RotateFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineSegment.h"
#include "editor/model/CSplineTrack.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/QuakeDocFixture.h"

namespace rotatetest {
namespace {

std::vector<IntPoint> Face(IntPoint a, IntPoint b, IntPoint c) { return {a, b, c}; }

// The six faces of the box lo..hi.
Solid Box(IntPoint lo, IntPoint hi)
{
    Solid s;
    const int l[3] = {lo.x, lo.y, lo.z}, h[3] = {hi.x, hi.y, hi.z};
    for (int axis = 0; axis < 3; ++axis)
        for (int side = 0; side < 2; ++side) {
            int p[3][3];
            for (int k = 0; k < 3; ++k)
                for (int j = 0; j < 3; ++j)
                    p[k][j] = l[j];
            for (int k = 0; k < 3; ++k)
                p[k][axis] = side ? h[axis] : l[axis];
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            p[1][u] = h[u];
            p[2][v] = h[v];
            s.faces.push_back(Face({p[0][0], p[0][1], p[0][2]}, {p[1][0], p[1][1], p[1][2]},
                                   {p[2][0], p[2][1], p[2][2]}));
        }
    s.inside = vec3(float(lo.x + hi.x) * 0.5f, float(lo.y + hi.y) * 0.5f, float(lo.z + hi.z) * 0.5f);
    return s;
}

std::string Coord(const IntPoint& p)
{
    return "( " + std::to_string(p.x) + " " + std::to_string(p.y) + " " + std::to_string(p.z) + " )";
}

// A face line whose plane faces away from the inside: the reader's normal
// is (p2 - p3) x (p1 - p3).
std::string FaceLine(std::vector<IntPoint> p, const vec3& inside)
{
    const double u[3] = {double(p[1].x - p[2].x), double(p[1].y - p[2].y), double(p[1].z - p[2].z)};
    const double v[3] = {double(p[0].x - p[2].x), double(p[0].y - p[2].y), double(p[0].z - p[2].z)};
    const double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    const double in = n[0] * (inside.x - p[2].x) + n[1] * (inside.y - p[2].y) + n[2] * (inside.z - p[2].z);
    if (in > 0)
        std::swap(p[0], p[1]);
    return Coord(p[0]) + " " + Coord(p[1]) + " " + Coord(p[2]) + " BASE 0 0 0 1 1\n";
}

void Points(CMapObject* o, std::vector<vec3>* out)
{
    if (CQBrush* b = dynamic_cast<CQBrush*>(o)) {
        out->insert(out->end(), b->m_vertices.get(), b->m_vertices.get() + b->m_vertexCount);
    } else if (CSplineTrack* t = dynamic_cast<CSplineTrack*>(o)) {
        for (CSplineSegment* s = t->GetSegments()->head; s; s = static_cast<CSplineSegment*>(s->next))
            out->insert(out->end(), {s->m_p0, s->m_p1, s->m_p2, s->m_p3});
    } else {
        out->push_back(o->GetObjectWorldPos());
    }
}

float Distance(const vec3& a, const vec3& b) { return (a - b).length(); }

vec3 TurnAboutZ(const vec3& p, const vec3& centre, double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    const double x = p.x - centre.x, y = p.y - centre.y;
    return vec3(float(centre.x + c * x - s * y), float(centre.y + s * x + c * y), p.z);
}
}  // namespace

std::vector<Scene> TouchingScenes()
{
    Solid lower, upper;
    // x + y <= 64 and x + y >= 64 inside the box 0..64.
    lower.faces = {Face({0, 0, 0}, {0, 64, 0}, {0, 0, 64}), Face({0, 0, 0}, {64, 0, 0}, {0, 0, 64}),
                   Face({0, 0, 0}, {64, 0, 0}, {0, 64, 0}), Face({0, 0, 64}, {64, 0, 64}, {0, 64, 64}),
                   Face({64, 0, 0}, {0, 64, 0}, {64, 0, 64})};
    lower.inside = vec3(16, 16, 32);
    upper.faces = {Face({64, 0, 0}, {64, 64, 0}, {64, 0, 64}), Face({0, 64, 0}, {64, 64, 0}, {0, 64, 64}),
                   Face({64, 64, 0}, {64, 0, 0}, {0, 64, 0}), Face({64, 64, 64}, {64, 0, 64}, {0, 64, 64}),
                   Face({64, 0, 0}, {0, 64, 0}, {64, 0, 64})};
    upper.inside = vec3(48, 48, 32);
    // A ramp z <= x / 2 and the wedge on its slope, inside 64 x 64 x 32.
    Solid ramp, onRamp;
    const std::vector<IntPoint> slope = Face({0, 0, 0}, {0, 64, 0}, {64, 0, 32});
    ramp.faces = {Face({0, 0, 0}, {64, 0, 0}, {0, 64, 0}), Face({64, 0, 0}, {64, 64, 0}, {64, 0, 32}),
                  Face({0, 0, 0}, {64, 0, 0}, {0, 0, 32}), Face({0, 64, 0}, {64, 64, 0}, {0, 64, 32}), slope};
    ramp.inside = vec3(48, 32, 8);
    onRamp.faces = {Face({0, 0, 32}, {64, 0, 32}, {0, 64, 32}), Face({0, 0, 0}, {0, 64, 0}, {0, 0, 32}),
                    Face({0, 0, 0}, {64, 0, 0}, {0, 0, 32}), Face({0, 64, 0}, {64, 64, 0}, {0, 64, 32}), slope};
    onRamp.inside = vec3(16, 32, 24);
    return {
        {"two wedges sharing the diagonal of a 64-unit box", {lower, upper}},
        {"two cubes sharing a face", {Box({0, 0, 0}, {64, 64, 64}), Box({64, 0, 0}, {128, 64, 64})}},
        {"a wedge against a cube", {lower, Box({-64, 0, 0}, {0, 64, 64})}},
        {"a ramp and the wedge on its slope", {ramp, onRamp}},
        // Not symmetric about its centre: turned, its bounds' centre moves.
        {"an L of three cubes",
         {Box({0, 0, 0}, {64, 64, 64}), Box({64, 0, 0}, {128, 64, 64}), Box({0, 64, 0}, {64, 128, 64})}},
    };
}

std::string MapText(const Scene& scene, const std::string& extra)
{
    std::string text = "{\n\"classname\" \"worldspawn\"\n";
    for (const Solid& s : scene.solids) {
        text += "{\n";
        for (const auto& f : s.faces)
            text += FaceLine(f, s.inside);
        text += "}\n";
    }
    return text + "}\n" + extra;
}

bool ImportAndSelectAll(QuakeDocFixture& fixture, COrvexDoc* doc, const Scene& scene, const std::string& extra)
{
    CQuakeMap format;
    if (!format.Import(fixture.WriteFile("turn.map", MapText(scene, extra)).c_str(), doc))
        return false;
    std::vector<CMapObject*> all;
    for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        all.push_back(o);
    for (CMapObject* o : all)
        doc->AddObjectToSelection(o);
    doc->UpdateSelectionInterface();
    return int(BrushesOf(doc).size()) == int(scene.solids.size());
}

std::vector<vec3> SelectionPoints(COrvexDoc* doc)
{
    std::vector<vec3> out;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        Points(o, &out);
    return out;
}

void ExpectRigidTurn(const std::vector<vec3>& before, const std::vector<vec3>& after, float degrees,
                     const vec3* centre)
{
    ASSERT_EQ(before.size(), after.size());
    ASSERT_GE(before.size(), 2u);
    constexpr float kTolerance = 0.01f;
    float apart = 0, stretch = 0;
    for (size_t i = 0; i < before.size(); ++i)
        for (size_t j = i + 1; j < before.size(); ++j) {
            const float was = Distance(before[i], before[j]);
            const float is = Distance(after[i], after[j]);
            if (was < kTolerance)
                apart = std::max(apart, is);
            stretch = std::max(stretch, std::fabs(is - was));
        }
    EXPECT_LT(apart, kTolerance) << "points that met before the turn lie apart after it";
    EXPECT_LT(stretch, 2 * kTolerance) << "the turn changed a distance between two points";
    // The angle is read across the point farthest from the first in plan.
    size_t far = 1;
    auto plan = [&](size_t j) {
        const vec3 d = before[j] - before[0];
        return d.x * d.x + d.y * d.y;
    };
    for (size_t j = 2; j < before.size(); ++j)
        if (plan(j) > plan(far))
            far = j;
    const vec3 d0 = before[far] - before[0];
    const vec3 d1 = after[far] - after[0];
    const double turned = std::atan2(double(d0.x) * d1.y - double(d0.y) * d1.x, double(d0.x) * d1.x + double(d0.y) * d1.y);
    EXPECT_NEAR(std::fabs(turned) * 180.0 / M_PI, degrees, 0.01);
    if (!centre)
        return;
    float off = 0;
    for (size_t i = 0; i < before.size(); ++i)
        off = std::max(off, Distance(after[i], TurnAboutZ(before[i], *centre, turned)));
    EXPECT_LT(off, kTolerance) << "not turned about the selection's centre";
}

}  // namespace rotatetest
