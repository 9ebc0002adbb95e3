// Windings, vertex merging, brushes from planes and splitting.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>

#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushPlane.h"
#include "plugin/tests/BrushFixtures.h"

using namespace brushtest;

namespace {
// Corners run clockwise seen from +z, the order a face whose outside is +z holds, all at height z.
std::vector<vec3> Square(float half, float z = 0)
{
    return {vec3(-half, half, z), vec3(half, half, z), vec3(half, -half, z), vec3(-half, -half, z)};
}

bool Near(const vec3& a, const vec3& b, float tol)
{
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

// A plane that only grazes a corner cuts off a sliver whose corners merge
// away, yet still moves that corner by up to the merge distance; rebuilt
// without it the corner sits where the other planes put it.
constexpr float kVertexTolerance = CQBrush::kVertexMergeEpsilon + 0.1f;

// Edges shorter than a few merge distances make the merge order decide
// which corners become one; random solids with such edges prove nothing.
bool HasShortEdge(const CQBrush& brush)
{
    // Tests every pair of vertices, not only edges, so close vertices on different faces count
    // too; 3 units per axis is the few merge distances meant above.
    for (int i = 0; i < brush.m_vertexCount; ++i)
        for (int j = i + 1; j < brush.m_vertexCount; ++j)
            if (Near(brush.m_vertices[size_t(i)], brush.m_vertices[size_t(j)], 3.0f))
                return true;
    return false;
}

// Every vertex of a lies within tol of a vertex of b and the counts agree.
void ExpectSameVertices(const CQBrush& a, const CQBrush& b, float tol)
{
    // A count mismatch ends this helper only; the calling test goes on.
    ASSERT_EQ(a.m_vertexCount, b.m_vertexCount);
    for (int i = 0; i < a.m_vertexCount; ++i) {
        bool found = false;
        float nearest = 1e30f;
        // Stops at the first match; nearest is kept only for the failure message.
        for (int j = 0; j < b.m_vertexCount && !found; ++j) {
            found = Near(a.m_vertices[size_t(i)], b.m_vertices[size_t(j)], tol);
            nearest = std::min(nearest, (a.m_vertices[size_t(i)] - b.m_vertices[size_t(j)]).length());
        }
        EXPECT_TRUE(found) << "vertex " << i << " nearest " << nearest;
    }
}
}  // namespace

TEST(BaseWinding, PlaneFromFirstThreeCornersIsThePlane)
{
    const vec3 normals[] = {vec3(1, 0, 0),       vec3(0, -1, 0),           vec3(0, 0, 1),
                            vec3(0, 0, -1),      vec3(0.6f, 0.8f, 0),      vec3(0.7071068f, 0.7071068f, 0),
                            vec3(0.3f, -0.4f, 0.866f), vec3(-0.577f, -0.577f, -0.577f)};
    for (vec3 n : normals) {
        // Some listed normals are not quite unit length; the plane needs a unit normal for d = 200
        // to be a distance.
        n.normalize();
        const plane3 plane(n, 200.0f);
        vec3 w[4];
        ASSERT_TRUE(CQBrush::BaseWindingForPlane(plane, w));
        // Getting n back from that order means the winding runs the way a face with that outward
        // normal does.
        const plane3 back(w[2], w[0], w[1]);  // the face-plane order: third, first, second corner
        EXPECT_NEAR(back.a, n.x, 1e-5) << n.x << " " << n.y << " " << n.z;
        EXPECT_NEAR(back.b, n.y, 1e-5);
        EXPECT_NEAR(back.c, n.z, 1e-5);
        for (const vec3& p : w) {
            EXPECT_NEAR(Dot(n, p), 200.0f, 0.5f);
            // Every corner lies nearly a million units from the plane's point nearest the origin,
            // far past any coordinate these tests use.
            EXPECT_GT((p - n * 200.0f).length(), 999000.0f);
        }
    }
}

TEST(ClipWinding, KeepsThePartBehindThePlane)
{
    struct Case {
        const char* what;
        plane3 plane;
        size_t points;
        float keptMaxX;
    } cases[] = {
        {"plane cuts through", plane3(vec3(1, 0, 0), 2.0f), 4, 2.0f},
        {"corner cut off", plane3(vec3(0.7071068f, 0.7071068f, 0), 5.0f), 5, 8.0f},
        {"whole winding behind", plane3(vec3(1, 0, 0), 20.0f), 4, 8.0f},
        {"whole winding in front", plane3(vec3(-1, 0, 0), -10.0f), 0, 0.0f},
        {"winding on the plane", plane3(vec3(0, 0, 1), 0.0f), 0, 0.0f},
        {"within the on-epsilon of an edge", plane3(vec3(1, 0, 0), 8.005f), 4, 8.0f},
    };
    // Square(8) spans -8..8. x = 2 keeps 4 corners up to 2; the diagonal at 5 cuts off (8, 8),
    // 11.3 out along its normal, leaving 5 with (8, -8) still at x = 8; -x at -10 keeps only x ≥
    // 10, which none is; a winding on the plane is dropped; corners 0.005 behind x = 8.005 are
    // kept as they are.
    for (const Case& c : cases) {
        std::vector<vec3> out;
        CQBrush::ClipWinding(Square(8), c.plane, out);
        ASSERT_EQ(out.size(), c.points) << c.what;
        float maxX = 0;
        for (const vec3& p : out) {
            // Every kept corner lies behind the plane or within 0.01 of it.
            EXPECT_LE(Dot(c.plane, p) - c.plane.d, 0.01f) << c.what;
            maxX = std::max(maxX, p.x);
        }
        if (!out.empty()) {
            EXPECT_NEAR(maxX, c.keptMaxX, 1e-4) << c.what;
        }
    }
}

TEST(ClipWinding, AxisPlaneCutsExactlyOnItsDistance)
{
    // 0.3 has no exact float interpolation between -8 and 8.
    std::vector<vec3> out;
    const std::vector<vec3> tilted = {vec3(-8, 7, 1), vec3(8.3f, 6.1f, -1), vec3(7.7f, -9, 2), vec3(-8, -8, 0)};
    CQBrush::ClipWinding(tilted, plane3(vec3(1, 0, 0), 0.3f), out);
    int onPlane = 0;
    // Exact equality: the two crossings must sit on 0.3f itself, which interpolating between the
    // corners would not promise.
    for (const vec3& p : out)
        if (p.x == 0.3f)
            ++onPlane;
    EXPECT_EQ(onPlane, 2);
    // The opposite-facing plane, d = -0.3 along -x, keeps the other side and must place its
    // crossings exactly too; out is reused, and a count of 2 requires the call to replace its
    // contents rather than append.
    CQBrush::ClipWinding(tilted, plane3(vec3(-1, 0, 0), -0.3f), out);
    onPlane = 0;
    for (const vec3& p : out)
        if (p.x == 0.3f)
            ++onPlane;
    EXPECT_EQ(onPlane, 2);
}

TEST(SplitWinding, SidesAndTheWindingOnThePlane)
{
    struct Case {
        const char* what;
        plane3 plane;
        size_t front, back;
    } cases[] = {
        {"through the middle", plane3(vec3(1, 0, 0), 0.0f), 4, 4},
        {"through two corners", plane3(vec3(0.7071068f, -0.7071068f, 0), 0.0f), 3, 3},
        {"all in front", plane3(vec3(1, 0, 0), -20.0f), 4, 0},
        {"all behind", plane3(vec3(1, 0, 0), 20.0f), 0, 4},
        {"on the plane goes to the back", plane3(vec3(0, 0, 1), 0.0f), 0, 4},
        {"touching along an edge", plane3(vec3(1, 0, 0), 8.0f), 0, 4},
    };
    // Through two corners, (x - y)/√2 = 0 has (8, 8) and (-8, -8) on the plane and one corner on
    // each side, so each side is a triangle holding both on-plane corners; a winding lying on the
    // plane goes wholly to the back, and one touching only along x = 8 gives no front.
    for (const Case& c : cases) {
        std::vector<vec3> front, back;
        CQBrush::SplitWinding(Square(8), c.plane, front, back);
        EXPECT_EQ(front.size(), c.front) << c.what;
        EXPECT_EQ(back.size(), c.back) << c.what;
        // Front corners lie in front or within 0.01; back corners, below, lie behind or within
        // 0.01.
        for (const vec3& p : front)
            EXPECT_GE(Dot(c.plane, p) - c.plane.d, -0.01f) << c.what;
        for (const vec3& p : back)
            EXPECT_LE(Dot(c.plane, p) - c.plane.d, 0.01f) << c.what;
    }
}

TEST(FindOrAddVertex, MergesWithinEpsilonOnEveryAxisAndStopsAtThePoolSize)
{
    std::vector<vec3> pool(CQBrush::kMaxVertices);
    int count = 0;
    // Merging compares each axis on its own: (0.9, -0.9, 0.5) is within 0.9 of (0, 0, 0) on every
    // axis and merges, while 0.95 on z alone makes a new vertex.
    EXPECT_EQ(CQBrush::FindOrAddVertex(count, vec3(0, 0, 0), pool.data(), 0.9f), 0);
    EXPECT_EQ(CQBrush::FindOrAddVertex(count, vec3(0.9f, -0.9f, 0.5f), pool.data(), 0.9f), 0);  // inclusive
    EXPECT_EQ(CQBrush::FindOrAddVertex(count, vec3(0.0f, 0.0f, 0.95f), pool.data(), 0.9f), 1);
    EXPECT_EQ(count, 2);
    // Points 10 apart along x never merge, so each call adds one until the pool is full.
    while (count < CQBrush::kMaxVertices)
        CQBrush::FindOrAddVertex(count, vec3(float(count) * 10.0f, 0, 0), pool.data(), 0.9f);
    // A full pool refuses a new point with -1 and leaves count as it was, yet a point that merges
    // is still found.
    EXPECT_EQ(CQBrush::FindOrAddVertex(count, vec3(0, 0, 500), pool.data(), 0.9f), -1);
    EXPECT_EQ(count, CQBrush::kMaxVertices);
    EXPECT_EQ(CQBrush::FindOrAddVertex(count, vec3(0, 0, 0.5f), pool.data(), 0.9f), 0);  // found still works
}

TEST(BrushFromPlanes, CubeHasSixQuadsEightVerticesAndItsOwnPlanes)
{
    const Planes planes = Box(vec3(-128, -128, -128), vec3(128, 128, 128));
    BrushPtr brush = Build(planes);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->m_faceCount, 6);
    EXPECT_EQ(brush->m_vertexCount, 8);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(brush->m_faces[size_t(f)].m_pointCount, 4);
        EXPECT_EQ(brush->m_faces[size_t(f)].GetParent(true), brush.p);
        EXPECT_EQ(brush->m_faces[size_t(f)].m_axisIndex, -1);
    }
    // Recomputing the planes from the corners must give back each record's plane in record order,
    // so face f comes from record f.
    brush->ComputeFacePlanes();
    for (int f = 0; f < 6; ++f) {
        const plane3& got = brush->m_faces[size_t(f)].m_plane;
        const plane3& want = planes[size_t(f)].m_plane;
        EXPECT_NEAR(got.a, want.a, 1e-6);
        EXPECT_NEAR(got.b, want.b, 1e-6);
        EXPECT_NEAR(got.c, want.c, 1e-6);
        EXPECT_NEAR(got.d, want.d, 1e-3);
    }
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(std::fabs(brush->m_vertices[size_t(i)][j]), 128.0f);
    // 256³ = 16777216 within 1, and positive, so the faces are wound as Volume expects.
    EXPECT_NEAR(Volume(*brush.p), 256.0 * 256.0 * 256.0, 1.0);
}

TEST(BrushFromPlanes, FacesCarryTheirRecordsTextureAttributes)
{
    Planes planes = Box(vec3(0, 0, 0), vec3(64, 32, 16));
    CQBrush::BrushPlane_t& top = planes[4];
    top.m_textureName = "sky1";
    top.m_surfaceFlags = 4;
    top.m_contents = 1;
    top.m_value = 300;
    top.m_xShift = 8;
    top.m_yShift = -4;
    top.m_xScale = 0.5f;
    top.m_yScale = 2;
    top.m_rotation = 45;
    // Built for Quake 2; face 4 comes from the +z record and must carry all of its attributes.
    BrushPtr brush = Build(planes, CQBrush::kQuake2);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->m_gameKind, CQBrush::kQuake2);
    const CQBrush::BrushFace_t& face = brush->m_faces[4];
    EXPECT_EQ(face.m_textureName, "sky1");
    EXPECT_EQ(face.m_surfaceFlags, 4);
    EXPECT_EQ(face.m_contents, 1);
    EXPECT_EQ(face.m_value, 300);
    EXPECT_EQ(face.m_xShift, 8);
    EXPECT_EQ(face.m_yShift, -4);
    EXPECT_EQ(face.m_xScale, 0.5f);
    EXPECT_EQ(face.m_yScale, 2);
    EXPECT_EQ(face.m_rotation, 45);
    // The properties show the same values.
    CBrushFaceProps props = face.m_props;
    EXPECT_EQ(props.GetInt(CBrushFaceProps::kValue), 300);
    EXPECT_FLOAT_EQ(props.Get(CBrushFaceProps::kXScale)->GetFloat(), 0.5f);
    EXPECT_FLOAT_EQ(props.Get(CBrushFaceProps::kRotation)->GetFloat(), 45.0f);
    EXPECT_EQ(props.Get(CBrushFaceProps::kSurfaceFlags)->GetInt(), 4);
}

TEST(BrushFromPlanes, EqualPlanesGiveOneFaceWithTheLaterRecord)
{
    // A second top near the first, as a map's face lines give it: one top,
    // never an open brush with none. Planes too close to tell apart over the
    // whole face count as equal too, and so keep the later record.
    struct Case {
        const char* what;
        float secondTopDistance;
        const char* topTexture;
        float topDistance;
    } cases[] = {
        {"the same plane twice", 64.0f, "second", 64.0f},
        {"distances within 0.001", 64.0005f, "second", 64.0005f},
        {"an outer plane 0.002 away", 64.002f, "second", 64.002f},
        {"an outer plane 0.009 away", 64.009f, "second", 64.009f},
        {"an inner plane 0.005 away", 63.995f, "second", 63.995f},
        {"an outer plane one unit away", 65.0f, "first", 64.0f},
        {"an inner plane one unit away", 63.0f, "second", 63.0f},
    };
    for (const Case& c : cases) {
        // Each pair is tried with the second top last and then first, so both orders of equal
        // records are covered.
        for (bool secondFirst : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (secondFirst ? ", given first" : ""));
            Planes planes = Box(vec3(0, 0, 0), vec3(64, 64, 64));
            planes[4].m_textureName = "first";
            planes[4].m_xShift = 1;
            CQBrush::BrushPlane_t second = Plane(vec3(0, 0, 1), c.secondTopDistance, "second");
            second.m_xShift = 2;
            second.m_yShift = 3;
            second.m_rotation = 30;
            second.m_xScale = 0.5f;
            second.m_yScale = 2;
            if (secondFirst)
                planes.insert(planes.begin(), second);
            else
                planes.push_back(second);
            BrushPtr brush = Build(planes);
            ASSERT_TRUE(brush);
            EXPECT_EQ(brush->m_faceCount, 6);
            int tops = 0;
            for (int f = 0; f < brush->m_faceCount; ++f) {
                const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
                // Only the top has c exactly 1; the sides have 0 and the bottom -1.
                if (face.m_plane.c != 1.0f)
                    continue;
                ++tops;
                // Given first, the second record is the earlier one: equal
                // planes then keep "first"; the planes a unit apart do not
                // count as equal and the inner one stays whatever its place.
                const bool equal = std::fabs(c.secondTopDistance - 64.0f) < 0.01f;
                // Example: 64.009 given last counts as equal to 64 and the face takes the second
                // record's distance and attributes; given first, "first" at 64 wins. 65 lies
                // outside 64 and is cut away in either order, and 63 cuts 64 away, so "second"
                // stays.
                const bool second = equal ? !secondFirst : std::string(c.topTexture) == "second";
                EXPECT_EQ(face.m_textureName, second ? "second" : "first");
                // Exact equality: the face keeps the distance its record gave, not one recomputed
                // from corners.
                EXPECT_EQ(face.m_plane.d, second ? c.secondTopDistance : 64.0f);
                EXPECT_EQ(face.m_xShift, second ? 2.0f : 1.0f);
                if (second) {
                    EXPECT_EQ(face.m_yShift, 3.0f);
                    EXPECT_EQ(face.m_rotation, 30.0f);
                    EXPECT_EQ(face.m_xScale, 0.5f);
                    EXPECT_EQ(face.m_yScale, 2.0f);
                }
            }
            // Exactly one top whatever the pair, so the brush never ends open or with two tops.
            EXPECT_EQ(tops, 1);
        }
    }
}

TEST(BrushFromPlanes, OpenOrOverLimitPlaneSetsGiveNull)
{
    Planes cube = Box(vec3(-32, -32, -32), vec3(32, 32, 32));
    Planes noBottom(cube.begin(), cube.end() - 1);
    Planes sidesOnly(cube.begin(), cube.begin() + 4);
    Planes three(cube.begin(), cube.begin() + 3);
    // A V-shaped trough z ≥ |y| capped by z ≤ 32 and x ≤ 32, open toward -x.
    Planes wedgeOpen = {Plane(vec3(1, 0, 0), 32), Plane(vec3(0, 0, 1), 32),
                        Plane(vec3(0, 0.7071068f, -0.7071068f), 0), Plane(vec3(0, -0.7071068f, -0.7071068f), 0)};
    Planes thinSlab = Box(vec3(-32, -32, 0), vec3(32, 32, 0.5f));
    Planes withNoNormal = cube;
    // A record with a zero normal sits among the cube's, and the set still builds.
    withNoNormal.insert(withNoNormal.begin() + 2, Plane(vec3(0, 0, 0), 0));
    // Prism adds a top and a bottom to its sides, so these sets hold kMaxPlanes + 1 and kMaxPlanes
    // records.
    Planes tooMany = Prism(CQBrush::kMaxPlanes - 1, 512, -16, 16);  // 257 records
    Planes justEnough = Prism(CQBrush::kMaxPlanes - 2, 512, -16, 16);
    Planes halfSpace = {Plane(vec3(0, 0, 1), 0)};
    struct Case {
        const char* what;
        const Planes* planes;
        bool built;
    } cases[] = {
        {"closed cube", &cube, true},
        {"box without its bottom", &noBottom, false},
        {"four side planes", &sidesOnly, false},
        {"three planes", &three, false},
        {"wedge open at one end", &wedgeOpen, false},
        {"slab thinner than the merge distance", &thinSlab, true},
        {"a plane without a normal among a cube's", &withNoNormal, true},
        {"one plane", &halfSpace, false},
        {"more planes than the pools hold", &tooMany, false},
        {"as many planes as the pools hold", &justEnough, true},
    };
    for (const Case& c : cases) {
        BrushPtr brush = Build(*c.planes);
        EXPECT_EQ(bool(brush), c.built) << c.what;
        if (brush) {
            // No vertex may keep a coordinate from the far starting windings; the largest true
            // corner here is a prism corner just past 512 from the axis.
            for (int i = 0; i < brush->m_vertexCount; ++i)
                for (int j = 0; j < 3; ++j)
                    EXPECT_LT(std::fabs(brush->m_vertices[size_t(i)][j]), 1000.0f) << c.what;
        }
    }
    // The thin slab keeps its six faces and its volume.
    BrushPtr slab = Build(thinSlab);
    ASSERT_TRUE(slab);
    EXPECT_EQ(slab->m_faceCount, 6);
    // Top and bottom corners are only 0.5 apart, yet all eight stay, and the volume is 64·64·0.5 =
    // 2048.
    EXPECT_EQ(slab->m_vertexCount, 8);
    EXPECT_NEAR(Volume(*slab.p), 64.0 * 64 * 0.5, 0.01);
    // A null array or a zero count gives no brush.
    EXPECT_EQ(CQBrush::BrushFromPlanes(nullptr, 0, 6), nullptr);
    EXPECT_EQ(CQBrush::BrushFromPlanes(cube.data(), 0, 0), nullptr);
}

TEST(BrushFromPlanes, CornersCloserThanTheMergeDistanceBecomeOneVertex)
{
    // A corner cut of 0.5 units makes a triangle whose corners merge into
    // the cube's corner: the sliver face goes, the cube stays.
    Planes planes = Box(vec3(0, 0, 0), vec3(64, 64, 64));
    vec3 n(1, 1, 1);
    n.normalize();
    // The cut plane lies 0.5 inside the corner (64, 64, 64) along (1, 1, 1)/√3, so it meets each
    // edge 0.5·√3 ≈ 0.87 from the corner.
    planes.push_back(Plane(n, Dot(n, vec3(64, 64, 64)) - 0.5f, "sliver"));
    BrushPtr brush = Build(planes);
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->m_faceCount, 6);
    EXPECT_EQ(brush->m_vertexCount, 8);
    for (int f = 0; f < brush->m_faceCount; ++f) {
        EXPECT_NE(brush->m_faces[size_t(f)].m_textureName, "sliver");
        // After merging, no face may name one vertex twice.
        std::set<int> seen;
        for (int p = 0; p < brush->m_faces[size_t(f)].m_pointCount; ++p)
            EXPECT_TRUE(seen.insert(brush->m_faces[size_t(f)].m_points[size_t(p)].m_vertex).second);
    }
    // A cut of 8 units keeps its face.
    planes.back() = Plane(n, Dot(n, vec3(64, 64, 64)) - 8.0f * std::sqrt(3.0f), "corner");
    BrushPtr cut = Build(planes);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->m_faceCount, 7);
    EXPECT_EQ(cut->m_vertexCount, 10);
}

TEST(BrushFromPlanes, RandomConvexBrushesRebuildFromTheirOwnPlanes)
{
    // Fixed seeds make each run draw the same 200 solids.
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> place(-2048, 2048);
    std::uniform_real_distribution<float> size(64, 1024);
    std::uniform_int_distribution<int> count(4, 30);
    int skipped = 0;
    for (int trial = 0; trial < 200; ++trial) {
        const vec3 centre(place(rng), place(rng), place(rng));
        const float radius = size(rng);
        const Planes planes = RandomConvex(rng, centre, radius, count(rng));
        BrushPtr brush = Build(planes);
        // RandomConvex closes every set with a box, so a brush must come out.
        ASSERT_TRUE(brush) << "trial " << trial;
        ASSERT_GE(brush->m_faceCount, 4);
        // Solids with close vertices are left out of the checks below but counted.
        if (HasShortEdge(*brush.p)) {
            ++skipped;
            continue;
        }

        // Inside every input plane, and on at least three of its faces.
        for (int i = 0; i < brush->m_vertexCount; ++i) {
            const vec3& v = brush->m_vertices[size_t(i)];
            for (const CQBrush::BrushPlane_t& p : planes)
                EXPECT_LE(Dot(p.m_plane, v) - p.m_plane.d, 1.0f) << "trial " << trial;
            int on = 0;
            for (int f = 0; f < brush->m_faceCount; ++f)
                if (std::fabs(FaceDistance(*brush.p, f, v)) <= 1.0f)
                    ++on;
            EXPECT_GE(on, 3) << "trial " << trial << " vertex " << i;
        }
        // Corners of a face lie on it, and the solid closes up (V - E + F = 2).
        int corners = 0;
        for (int f = 0; f < brush->m_faceCount; ++f) {
            const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
            corners += face.m_pointCount;
            for (int p = 0; p < face.m_pointCount; ++p)
                EXPECT_LE(std::fabs(FaceDistance(*brush.p, f, brush->m_vertices[size_t(face.m_points[size_t(p)].m_vertex)])), 1.0f);
        }
        // Each edge borders two faces, so the corner total counts it twice; a cube has 24 corners,
        // 12 edges and 8 - 12 + 6 = 2.
        EXPECT_EQ(brush->m_vertexCount - corners / 2 + brush->m_faceCount, 2) << "trial " << trial;

        // Rebuilding from the brush's own face planes must give the same face count and vertices
        // within kVertexTolerance.
        BrushPtr again = Build(PlanesOf(*brush.p));
        ASSERT_TRUE(again) << "trial " << trial;
        EXPECT_EQ(again->m_faceCount, brush->m_faceCount);
        ExpectSameVertices(*brush.p, *again.p, kVertexTolerance);
    }
    // At most 59 of the 200 may be passed over for close vertices.
    EXPECT_LT(skipped, 60);
}

TEST(SplitByPlane, CubeThroughTheMiddleAndPlanesThatMiss)
{
    const Planes cube = Box(vec3(-64, -64, -64), vec3(64, 64, 64));
    BrushPtr brush = Build(cube);
    ASSERT_TRUE(brush);
    struct Case {
        const char* what;
        CQBrush::BrushPlane_t plane;
        bool front, back;
        double frontVolume, backVolume;
    } cases[] = {
        {"through the middle", Plane(vec3(1, 0, 0), 0, "split"), true, true, 64.0 * 128 * 128, 64.0 * 128 * 128},
        {"off centre", Plane(vec3(0, 0, 1), 32, "split"), true, true, 32.0 * 128 * 128, 96.0 * 128 * 128},
        {"missing, cube in front", Plane(vec3(1, 0, 0), -100, "split"), true, false, 128.0 * 128 * 128, 0},
        {"missing, cube behind", Plane(vec3(1, 0, 0), 100, "split"), false, true, 0, 128.0 * 128 * 128},
    };
    // The cube spans 128 per axis: the plane z = 32 leaves 32·128·128 in front and 96·128·128
    // behind; planes at ±100 miss, putting the whole cube on one side.
    for (const Case& c : cases) {
        // Both outputs start non-null, so a side that comes out empty must have been set to null
        // by SplitByPlane.
        CQBrush* front = reinterpret_cast<CQBrush*>(1);
        CQBrush* back = reinterpret_cast<CQBrush*>(1);
        CQBrush::SplitByPlane(brush.p, c.plane, &front, &back);
        // The halves are new brushes the test owns.
        BrushPtr f(front), b(back);
        EXPECT_EQ(bool(f), c.front) << c.what;
        EXPECT_EQ(bool(b), c.back) << c.what;
        if (f) {
            EXPECT_EQ(f->m_faceCount, 6) << c.what;
            EXPECT_NEAR(Volume(*f.p), c.frontVolume, 1.0) << c.what;
        }
        if (b) {
            EXPECT_EQ(b->m_faceCount, 6) << c.what;
            EXPECT_NEAR(Volume(*b.p), c.backVolume, 1.0) << c.what;
        }
    }
    EXPECT_EQ(brush->m_faceCount, 6);  // the brush itself is not changed
    EXPECT_EQ(brush->m_vertexCount, 8);
}

TEST(SplitByPlane, AlongOwnFaceTheWholeBrushGoesBackWithTheSplitRecordsFace)
{
    // A cube's top, and a wedge's slanted face given as the brush holds it
    // and as a face line's whole-number points give it.
    Planes cube = Box(vec3(-64, -64, -64), vec3(64, 64, 64));
    vec3 n(1, 1, 0);
    n.normalize();
    Planes wedge = Box(vec3(0, 0, 0), vec3(64, 64, 64));
    // The +x side becomes the plane through (64, 0, 0) with normal (1, 1, 0)/√2, and removing +y
    // leaves a triangular prism with x + y ≤ 64.
    wedge[0] = Plane(n, Dot(n, vec3(64, 0, 0)), "slope");
    wedge.erase(wedge.begin() + 2);  // +y
    // Three whole-number points on the slanted face; their plane has normal about (1, 1, 0)/√2 and
    // may differ from the brush's own by rounding.
    const plane3 fromPoints(vec3(64, 0, 64), vec3(0, 64, 0), vec3(64, 0, 0));
    struct Case {
        const char* what;
        const Planes* planes;
        vec3 normal;
        float d;
        bool useOwnFace;
    } cases[] = {
        {"a cube's top", &cube, vec3(0, 0, 1), 64, false},
        {"a wedge's slanted face as the brush holds it", &wedge, n, 0, true},
        {"a wedge's slanted face through whole-number points", &wedge,
         vec3(fromPoints.a, fromPoints.b, fromPoints.c), fromPoints.d, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BrushPtr brush = Build(*c.planes);
        ASSERT_TRUE(brush);
        CQBrush::BrushPlane_t split = Plane(c.normal, c.d, "cutter");
        // Takes the slanted face's plane exactly as the brush holds it.
        if (c.useOwnFace)
            for (int i = 0; i < brush->m_faceCount; ++i)
                if (brush->m_faces[size_t(i)].m_textureName == "slope")
                    split.m_plane = brush->m_faces[size_t(i)].m_plane;
        // The split plane must face the same way as the face it lies on, so the brush lies behind
        // it.
        ASSERT_GT(split.m_plane.a * c.normal.x + split.m_plane.b * c.normal.y + split.m_plane.c * c.normal.z, 0.99f);
        split.m_surfaceFlags = 4;
        split.m_contents = 8;
        split.m_value = 300;
        split.m_rotation = 45;
        split.m_xShift = 8;
        split.m_yShift = -4;
        split.m_xScale = 0.5f;
        split.m_yScale = 2;
        CQBrush* front = nullptr;
        CQBrush* back = nullptr;
        CQBrush::SplitByPlane(brush.p, split, &front, &back);
        BrushPtr f(front), b(back);
        // Nothing lies in front of a plane along a face, so the whole brush comes back as the back
        // half with the same face count and volume.
        EXPECT_FALSE(f);
        ASSERT_TRUE(b);
        EXPECT_EQ(b->m_faceCount, brush->m_faceCount);
        EXPECT_NEAR(Volume(*b.p), Volume(*brush.p), 1.0);
        // The split record comes last, and equal planes keep the later.
        int cutters = 0;
        for (int i = 0; i < b->m_faceCount; ++i) {
            const CQBrush::BrushFace_t& face = b->m_faces[size_t(i)];
            if (face.m_textureName != "cutter")
                continue;
            ++cutters;
            EXPECT_NEAR(face.m_plane.a * c.normal.x + face.m_plane.b * c.normal.y + face.m_plane.c * c.normal.z, 1.0,
                        1e-5);
            EXPECT_EQ(face.m_surfaceFlags, 4);
            EXPECT_EQ(face.m_contents, 8);
            EXPECT_EQ(face.m_value, 300);
            EXPECT_EQ(face.m_rotation, 45);
            EXPECT_EQ(face.m_xShift, 8);
            EXPECT_EQ(face.m_yShift, -4);
            EXPECT_EQ(face.m_xScale, 0.5f);
            EXPECT_EQ(face.m_yScale, 2);
        }
        // Exactly one face carries the cutter record, having replaced the face on that plane.
        EXPECT_EQ(cutters, 1);
    }
}

TEST(SplitByPlane, HalvesOfRandomBrushesAddUpToTheWhole)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<float> unit(-1, 1);
    int bothSides = 0;
    for (int trial = 0; trial < 150; ++trial) {
        const vec3 centre(unit(rng) * 1000, unit(rng) * 1000, unit(rng) * 1000);
        const float radius = 64 + 400 * std::fabs(unit(rng));
        BrushPtr brush = Build(RandomConvex(rng, centre, radius, 12));
        ASSERT_TRUE(brush);
        vec3 n(unit(rng), unit(rng), unit(rng));
        n.normalize();
        // An offset under 0.8 radius keeps the plane within the ball every tangent plane leaves
        // inside the brush, so it has solid on both sides; the test still asks only that more than
        // 100 of 150 split.
        const float d = Dot(n, centre) + unit(rng) * radius * 0.8f;
        CQBrush* front = nullptr;
        CQBrush* back = nullptr;
        CQBrush::SplitByPlane(brush.p, Plane(n, d, "split"), &front, &back);
        BrushPtr f(front), b(back);
        const double whole = Volume(*brush.p);
        const double parts = (f ? Volume(*f.p) : 0.0) + (b ? Volume(*b.p) : 0.0);
        // The merge distance may move a vertex by up to 0.9 on each axis.
        EXPECT_NEAR(parts, whole, whole * 0.01 + 4.0 * radius * radius) << "trial " << trial;
        // Front vertices may lie at most 1 behind the plane, back ones at most 1 in front.
        for (int i = 0; f && i < f->m_vertexCount; ++i)
            EXPECT_GE(Dot(n, f->m_vertices[size_t(i)]) - d, -1.0f);
        for (int i = 0; b && i < b->m_vertexCount; ++i)
            EXPECT_LE(Dot(n, b->m_vertices[size_t(i)]) - d, 1.0f);
        if (f && b)
            ++bothSides;
    }
    EXPECT_GT(bothSides, 100);
}
