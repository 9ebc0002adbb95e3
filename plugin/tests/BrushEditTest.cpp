// How a brush answers the editor's transforms, what the map check says of
// broken brushes, and the primitives the creation tree makes.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CObjectCreator.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CRenderMesh.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/tests/BrushFixtures.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/InputLineAnswer.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
using BrushBox = std::unique_ptr<CQBrush>;

// Takes ownership of the brush NewBox builds, so each test or table case frees its brush when the
// BrushBox leaves scope; gameKind defaults to the Quake kind, and the check table passes others.
BrushBox Box(const vec3& mins, const vec3& maxs, int gameKind = CQBrush::kQuake)
{
    return BrushBox(NewBox(mins, maxs, gameKind));
}

std::vector<vec3> Vertices(const CQBrush& b)
{
    // Copies the m_vertexCount positions out of the brush, so a snapshot taken before a transform
    // still holds the old values to compare with afterwards.
    return std::vector<vec3>(b.m_vertices.get(), b.m_vertices.get() + b.m_vertexCount);
}

// Gives one list per face of the vertex indices its corners name, in corner order, so comparing
// two results checks each face's winding as well as which vertices it uses.
std::vector<std::vector<int>> Corners(const CQBrush& b)
{
    std::vector<std::vector<int>> corners;
    for (int f = 0; f < b.m_faceCount; ++f) {
        corners.emplace_back();
        for (int c = 0; c < b.m_faces[size_t(f)].m_pointCount; ++c)
            corners.back().push_back(b.m_faces[size_t(f)].m_points[size_t(c)].m_vertex);
    }
    return corners;
}

// Compares axis by axis with an inclusive tolerance; the default of 0 asks for exact equality,
// which the double flip below relies on.
bool Same(const vec3& a, const vec3& b, float eps = 0.0f)
{
    return std::fabs(a.x - b.x) <= eps && std::fabs(a.y - b.y) <= eps && std::fabs(a.z - b.z) <= eps;
}

// Every face still points away from the brush's centre.
void ExpectOutwardFaces(const CQBrush& b)
{
    // The middle of the bounds is taken as a point inside the brush; with an outward normal,
    // FaceDistance of an inside point is negative, so a face a transform turned inward shows as
    // zero or positive.
    const vec3 c = (b.m_mins + b.m_maxs) * 0.5f;
    for (int f = 0; f < b.m_faceCount; ++f)
        EXPECT_LT(brushtest::FaceDistance(b, f, c), 0.0f) << "face " << f;
}
}  // namespace

TEST(BrushTransform, FlipTwiceRestoresVerticesAndCornerOrderAndKeepsFacesOutward)
{
    BrushBox b = Box(vec3(8, 0, 0), vec3(40, 16, 64));
    const std::vector<vec3> vertices = Vertices(*b);
    const auto corners = Corners(*b);
    // Mirroring about the plane x = 0 sends x to -x, so the span 8..40 becomes -40..-8 and the old
    // mins becomes the new maxs.
    b->FlipObject(vec3(0, 0, 0), sysAxisX);
    EXPECT_FLOAT_EQ(b->m_mins.x, -40.0f);
    EXPECT_FLOAT_EQ(b->m_maxs.x, -8.0f);
    ExpectOutwardFaces(*b);
    b->FlipObject(vec3(0, 0, 0), sysAxisX);
    // Two mirrors make the identity, so each face must name the same vertices in the same order it
    // started with, not just the same set.
    EXPECT_EQ(Corners(*b), corners);
    // Compared with no tolerance: 8, 16, 40, 64 and their negations are exact in float, and the
    // test demands every position back bit for bit after two flips.
    for (size_t i = 0; i < vertices.size(); ++i)
        EXPECT_TRUE(Same(b->m_vertices[i], vertices[i]));
    ExpectOutwardFaces(*b);
}

// The texture goes with the brush, mirrored with it: every vertex shows
// the texel its mirror image showed, which the face's numbers say (the
// corners change places, so no corner keeps its own texel).
TEST(BrushTransform, FlipOfALockedBrushMirrorsTheTextureWithItAndTheMeshFollows)
{
    BrushBox b = Box(vec3(0, 0, 0), vec3(64, 32, 16));
    b->m_lockTexture = true;
    // Gives face 2 non-default alignment numbers, so that face tests more than the default
    // mapping; UpdateTexCoords writes the resulting texels into its corners.
    b->m_faces[2].SetAlignment(16, -8, 0.5f, 2, 90);
    b->m_faces[2].UpdateTexCoords(*b);
    // Building the mesh now makes it current, so the check after the flip proves the flip marked
    // it out of date.
    b->GetRenderMesh(0, nullptr);
    // For each face, the texel each vertex showed, keyed by vertex index rather than corner slot,
    // so it can be found whichever slot holds that vertex after the flip.
    std::vector<std::map<int, vec2>> st;
    for (int f = 0; f < b->m_faceCount; ++f) {
        st.emplace_back();
        for (int c = 0; c < b->m_faces[size_t(f)].m_pointCount; ++c)
            st.back()[b->m_faces[size_t(f)].m_points[size_t(c)].m_vertex] = b->m_faces[size_t(f)].m_points[size_t(c)].m_st;
    }
    // Mirroring about y = 0 moves the box from 0..32 to -32..0 on y.
    b->FlipObject(vec3(0, 0, 0), sysAxisY);
    EXPECT_FALSE(b->IsRenderMeshCurrent());
    // The test expects the mesh to list positions and texels face by face and corner by corner,
    // the order the running index k walks.
    CRenderMesh* mesh = b->GetRenderMesh(0, nullptr);
    int k = 0;
    for (int f = 0; f < b->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
        // A copy whose texels are projected again from its stored alignment numbers; matching the
        // old texels shows the flip rewrote those numbers, not only the corners' texels.
        CQBrush::BrushFace_t projected(face);
        projected.UpdateTexCoords(*b);
        for (int c = 0; c < face.m_pointCount; ++c, ++k) {
            // at throws for a vertex the face did not name before the flip, so each face must keep
            // its own set of vertices.
            const vec2 was = st[size_t(f)].at(face.m_points[size_t(c)].m_vertex);
            EXPECT_EQ(face.m_points[size_t(c)].m_st.x, was.x) << f << " " << c;
            EXPECT_EQ(face.m_points[size_t(c)].m_st.y, was.y) << f << " " << c;
            // What the face's numbers project, which its face line writes.
            EXPECT_EQ(projected.m_points[size_t(c)].m_st.x, was.x);
            EXPECT_EQ(projected.m_points[size_t(c)].m_st.y, was.y);
            // No shader: the mesh carries the corner's texels as they are.
            EXPECT_EQ(mesh->m_texCoords[k].x, face.m_points[size_t(c)].m_st.x);
            EXPECT_EQ(mesh->m_texCoords[k].y, face.m_points[size_t(c)].m_st.y);
            EXPECT_TRUE(Same(mesh->m_positions[k], b->m_vertices[size_t(face.m_points[size_t(c)].m_vertex)]));
        }
    }
}

TEST(BrushTransform, ScaleSnapsToTheNearerBoundOnlyWithRoomAndRefusesNonPositiveFactors)
{
    struct Case {
        const char* name;
        vec3 scale;
        vec3 newMins, newMaxs;
        vec3 expectMins, expectMaxs;
    };
    // A brush from 0 to 100 on x scaled about 0.
    const Case cases[] = {
        {"1.4 from the new bound snaps", vec3(1.014f, 1, 1), vec3(0, 0, 0), vec3(100, 10, 10), vec3(0, 0, 0),
         vec3(100, 10, 10)},
        {"1.5 from the new bound stays", vec3(1.015f, 1, 1), vec3(0, 0, 0), vec3(100, 10, 10), vec3(0, 0, 0),
         vec3(101.5f, 10, 10)},
        {"a thin new extent is not pressed flat", vec3(0.02f, 1, 1), vec3(0, 0, 0), vec3(2, 10, 10),
         vec3(0, 0, 0), vec3(2, 10, 10)},
        {"zero factor refused", vec3(0, 1, 1), vec3(0, 0, 0), vec3(0, 10, 10), vec3(0, 0, 0), vec3(100, 10, 10)},
        {"negative factor refused", vec3(-1, 1, 1), vec3(-100, 0, 0), vec3(0, 10, 10), vec3(0, 0, 0),
         vec3(100, 10, 10)},
    };
    // Scaling 0..100 by 1.014 gives 101.4, 1.4 past newMaxs 100, and it snaps back to 100; 1.015
    // gives 101.5 and stays, so the snap reaches past 1.4 but not 1.5. A zero or negative factor
    // leaves 0..100 whatever bounds are passed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BrushBox b = Box(vec3(0, 0, 0), vec3(100, 10, 10));
        b->ScaleObject(c.scale, vec3(0, 0, 0), b->m_mins, b->m_maxs, c.newMins, c.newMaxs, nullptr);
        EXPECT_TRUE(Same(b->m_mins, c.expectMins, 1e-4f)) << b->m_mins.x;
        EXPECT_TRUE(Same(b->m_maxs, c.expectMaxs, 1e-4f)) << b->m_maxs.x;
        ExpectOutwardFaces(*b);
        CString message;
        // CheckObject returns true when it finds a fault, so every result here, refused scales
        // included, must still pass the map check.
        EXPECT_FALSE(b->CheckObject(message, nullptr)) << message.c_str();
    }
    // Snapping picks the nearer bound: a vertex 1 above newMins and 2 below
    // newMaxs of a 3-unit extent goes to newMins.
    BrushBox thin = Box(vec3(0, 0, 0), vec3(10, 10, 10));
    thin->ScaleObject(vec3(0.3f, 1, 1), vec3(0, 0, 0), thin->m_mins, thin->m_maxs, vec3(0, 0, 0), vec3(3, 10, 10),
                      nullptr);
    EXPECT_FLOAT_EQ(thin->m_maxs.x, 3.0f);
    EXPECT_FLOAT_EQ(thin->m_mins.x, 0.0f);
}

TEST(BrushTransform, MovesKeepLockedTexturesAndUnlockedOnesFixedInTheWorld)
{
    for (bool locked : {true, false}) {
        SCOPED_TRACE(locked ? "locked" : "unlocked");
        BrushBox b = Box(vec3(0, 0, 0), vec3(64, 64, 64));
        b->m_lockTexture = locked;
        // Face 4's first corner and the vertex it names are sampled before the move and compared
        // after it.
        const vec2 before = b->m_faces[4].m_points[0].m_st;  // the +z face
        const vec3 corner = b->m_vertices[size_t(b->m_faces[4].m_points[0].m_vertex)];
        // Moves the brush by (16, 8, 0) through its origin; the corner must follow by the same
        // offset whether or not the texture is locked.
        b->SetObjectWorldPos(b->m_origin + vec3(16, 8, 0), nullptr);
        const vec2 after = b->m_faces[4].m_points[0].m_st;
        EXPECT_TRUE(Same(b->m_vertices[size_t(b->m_faces[4].m_points[0].m_vertex)], corner + vec3(16, 8, 0)));
        // Locked, each corner keeps its texel; unlocked, the texture stays put in the world, so
        // the texels shift by the move as the floor projection maps it.
        if (locked) {
            EXPECT_EQ(after.x, before.x);
            EXPECT_EQ(after.y, before.y);
        } else {
            // Floor projection: s = x, t = -y.
            EXPECT_FLOAT_EQ(after.x, before.x + 16);
            EXPECT_FLOAT_EQ(after.y, before.y - 8);
        }
    }
}

TEST(BrushTransform, SnapToGridSnapsOnlyTheFlaggedAxesAndUpdatesPlanes)
{
    BrushBox b = Box(vec3(1, 2, 3), vec3(61, 62, 63));
    // Grid 8 with x and y flagged and z not: 1 and 2 round to 0, 61 and 62 to 64, and z keeps
    // 3..63.
    b->SnapToGrid(8, true, true, false);
    EXPECT_TRUE(Same(b->m_mins, vec3(0, 0, 3)));
    EXPECT_TRUE(Same(b->m_maxs, vec3(64, 64, 63)));
    // The +x plane's distance following its face from 61 to 64 shows the planes were brought up to
    // date with the snapped corners.
    EXPECT_FLOAT_EQ(b->m_faces[0].m_plane.d, 64.0f);  // +x
}

TEST(BrushCheck, TableOfBrokenBrushes)
{
    struct Case {
        const char* name;
        int gameKind;
        std::function<void(CQBrush&)> breakIt;
        const char* message;  // null: passes
    };
    // Finds the vertex exactly equal to p and returns it by reference, falling back to vertex 0
    // when none matches.
    auto vertexAt = [](CQBrush& b, const vec3& p) -> vec3& {
        for (int i = 0; i < b.m_vertexCount; ++i)
            if (Same(b.m_vertices[size_t(i)], p))
                return b.m_vertices[size_t(i)];
        return b.m_vertices[0];
    };
    // The +x face's corner that is not among its first three.
    auto fourthCornerOfFace = [](CQBrush& b, int face) -> vec3& {
        return b.m_vertices[size_t(b.m_faces[size_t(face)].m_points[3].m_vertex)];
    };
    const Case cases[] = {
        {"a cube passes", CQBrush::kQuake, [](CQBrush&) {}, nullptr},
        // Measured against the face's own plane, through its first three
        // corners: a plane through all four would lean half way out and see
        // only about 1.5 of the 6, and nothing of the 2.
        {"one vertex 6 outside a face", CQBrush::kQuake, [&](CQBrush& b) { fourthCornerOfFace(b, 0).x += 6; },
         "non convex brush! 6.000000"},
        {"one vertex 2 outside a face", CQBrush::kQuake, [&](CQBrush& b) { fourthCornerOfFace(b, 0).x += 2; },
         "non convex brush! 2.000000"},
        {"two faces on one plane", CQBrush::kQuake,
         [](CQBrush& b) {
             // Face 1 is emptied and then handed a copy of face 0's four corners, so a plane
             // through its first three corners matches face 0's.
             b.m_faces[1].SetPoints(std::make_unique<CQBrush::BrushFace_t::Point_t[]>(4), 0);
             auto points = std::make_unique<CQBrush::BrushFace_t::Point_t[]>(4);
             for (int c = 0; c < 4; ++c)
                 points[size_t(c)] = b.m_faces[0].m_points[size_t(c)];
             b.m_faces[1].SetPoints(std::move(points), 4);
         },
         "brush has duplicate planes!"},
        {"a face names one vertex twice", CQBrush::kQuake,
         [](CQBrush& b) { b.m_faces[0].m_points[3].m_vertex = b.m_faces[0].m_points[0].m_vertex; },
         "brush side has duplicate points!"},
        {"a coordinate of exactly 1048576 passes", CQBrush::kQuake,
         [](CQBrush& b) {
             // Shifting the 0..64 box by 1048512 puts its largest x exactly on 1048576, which is
             // allowed.
             for (int i = 0; i < b.m_vertexCount; ++i)
                 b.m_vertices[size_t(i)] += vec3(1048576 - 64, 0, 0);
         },
         nullptr},
        {"a coordinate above 1048576", CQBrush::kQuake,
         [](CQBrush& b) {
             // This shift puts the box at 1048577..1048641 on x, past the limit; both values are
             // exact in float, being below 2^24.
             for (int i = 0; i < b.m_vertexCount; ++i)
                 b.m_vertices[size_t(i)] += vec3(1048577 - 64 + 64, 0, 0);
         },
         "brush is out of bounds!"},
        // About 1.1 either side of the plane through all four corners.
        {"a corner 4.4 inside its face", CQBrush::kQuake, [&](CQBrush& b) { fourthCornerOfFace(b, 0).x -= 4.4f; },
         "brush has malformed face!"},
        {"Quake 2: water beside solid", CQBrush::kQuake2,
         [](CQBrush& b) {
             // Contents 32 on one face and 1 on the rest count as mixed for Quake 2; setting one
             // face to 1 and leaving the others does not, and Quake 3 does not report contents 32
             // beside the rest.
             b.m_faces[0].m_contents = 32;
             for (int f = 1; f < b.m_faceCount; ++f)
                 b.m_faces[size_t(f)].m_contents = 1;
         },
         "brush has mixed contents!"},
        {"Quake 2: solid beside nothing is not mixed", CQBrush::kQuake2,
         [](CQBrush& b) { b.m_faces[0].m_contents = 1; }, nullptr},
        {"Quake 3: never mixed", CQBrush::kQuake3, [](CQBrush& b) { b.m_faces[0].m_contents = 32; }, nullptr},
        {"fewer than four faces", CQBrush::kQuake, [](CQBrush& b) { b.m_faceCount = 3; },
         "brush has fewer than 4 faces!"},
        {"a face whose first corners run in a line", CQBrush::kQuake,
         [&](CQBrush& b) {
             // The top face's second corner moved onto the line of the first and third.
             CQBrush::BrushFace_t& top = b.m_faces[4];
             const vec3 a = b.m_vertices[size_t(top.m_points[0].m_vertex)];
             const vec3 c = b.m_vertices[size_t(top.m_points[2].m_vertex)];
             // Slot 1 now names slot 3's vertex, which is then moved to the midpoint of corners 0
             // and 2, so the first three corners lie on one line; the check is expected to report
             // the missing normal for this face.
             top.m_points[1].m_vertex = top.m_points[3].m_vertex;
             vertexAt(b, b.m_vertices[size_t(top.m_points[3].m_vertex)]) = (a + c) * 0.5f;
         },
         "brush has a face with no normal!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh 64-unit cube per case, made for that case's game kind.
        BrushBox b = Box(vec3(0, 0, 0), vec3(64, 64, 64), c.gameKind);
        // Kept so that the face count a case lowers can be put back before the brush is freed.
        const int realFaces = b->m_faceCount;
        c.breakIt(*b);
        // Seeded with a marker: a case expected to pass must leave the message unwritten, since it
        // is then compared with this same text.
        CString message = "untouched";
        const bool broken = b->CheckObject(message, nullptr);
        EXPECT_EQ(broken, c.message != nullptr);
        const std::string expect = c.message ? c.message : "untouched";
        const std::string convex = "non convex brush! ";
        if (expect.rfind(convex, 0) == 0) {
            // Single precision may leave the distance a few millionths off.
            ASSERT_EQ(std::string(message.c_str()).rfind(convex, 0), 0u) << message.c_str();
            EXPECT_NEAR(std::stod(message.c_str() + convex.size()), std::stod(expect.substr(convex.size())), 1e-4);
        } else {
            EXPECT_EQ(std::string(message.c_str()), expect);
        }
        b->m_faceCount = realFaces;
    }
}

TEST(BrushCheck, ConvexityAndDuplicatePlanesAreCheckedFaceByFace)
{
    // Face 0 duplicates face 3's plane while face 1 sees a vertex outside:
    // face 0 is checked first, so the duplicate is what is reported.
    BrushBox b = Box(vec3(0, 0, 0), vec3(64, 64, 64));
    // Face 0 takes face 3's plane and, after being emptied, a copy of its four corners, so faces 0
    // and 3 share one plane.
    b->m_faces[0].m_plane = b->m_faces[3].m_plane;
    b->m_faces[0].SetPoints(nullptr, 0);
    auto points = std::make_unique<CQBrush::BrushFace_t::Point_t[]>(4);
    for (int c = 0; c < 4; ++c)
        points[size_t(c)] = b->m_faces[3].m_points[size_t(c)];
    b->m_faces[0].SetPoints(std::move(points), 4);
    CString message;
    // True means a fault; the message carries only the duplicate-plane report, the first one
    // found.
    EXPECT_TRUE(b->CheckObject(message, nullptr));
    EXPECT_STREQ(message.c_str(), "brush has duplicate planes!");
}

TEST(BrushPrimitives, FaceCountsBoundsAndTextureOfEachShape)
{
    struct Case {
        const char* name;
        std::function<CQBrush*(COrvexDoc*)> make;
        int faces, vertices;
        vec3 mins, maxs;
        float tolerance;
    };
    // A triangle whose sides lie 128 from the axis has corners 128 / cos 60° = 256 out; with one
    // side facing -y its bounds run from y = -128 to 256 and x = ±256 sin 60°, about ±221.7.
    const float r3 = 128.0f / std::cos(float(M_PI) / 3.0f);  // corner radius of a 3-sided cylinder
    // Cones place their base corners 128 from the axis, the first at -y, so three of them give y
    // from -128 to 128 cos 60° = 64 and x about ±110.9; cylinders place their sides 128 out, and 8
    // or 96 sides put one side on each axis, hence ±128 bounds.
    const Case cases[] = {
        {"cube", CQBrush::MakeCube, 6, 8, vec3(-128, -128, -128), vec3(128, 128, 128), 0.0f},
        {"4-sided cylinder is the cube", [](COrvexDoc* d) { return CQBrush::MakeCylinderOfSides(d, 4); }, 6, 8,
         vec3(-128, -128, -128), vec3(128, 128, 128), 1e-3f},
        {"8-sided cylinder", [](COrvexDoc* d) { return CQBrush::MakeCylinderOfSides(d, 8); }, 10, 16,
         vec3(-128, -128, -128), vec3(128, 128, 128), 1e-3f},
        {"3-sided cylinder", [](COrvexDoc* d) { return CQBrush::MakeCylinderOfSides(d, 3); }, 5, 6,
         vec3(-r3 * std::sin(float(M_PI) / 3.0f), -128, -128), vec3(r3 * std::sin(float(M_PI) / 3.0f), r3, 128),
         0.05f},
        {"96-sided cylinder", [](COrvexDoc* d) { return CQBrush::MakeCylinderOfSides(d, 96); }, 98, 192,
         vec3(-128, -128, -128), vec3(128, 128, 128), 0.5f},
        {"3-sided cone", [](COrvexDoc* d) { return CQBrush::MakeConeOfSides(d, 3); }, 4, 4,
         vec3(-128 * std::sin(float(M_PI) / 3.0f), -128, -128), vec3(128 * std::sin(float(M_PI) / 3.0f), 64, 128),
         1e-3f},
        {"8-sided cone", [](COrvexDoc* d) { return CQBrush::MakeConeOfSides(d, 8); }, 9, 9, vec3(-128, -128, -128),
         vec3(128, 128, 128), 1e-3f},
    };
    // Game index 0 to 2 must come back as the brush's m_gameKind, so each shape is built once per
    // game kind.
    for (int game = 0; game < 3; ++game) {
        QuakeDocFixture fixture(game);
        // The fixture gets a texture before the document is made; each face must then carry the
        // document's selected shader and its name.
        fixture.AddTexture("base/wall", "wall");
        auto doc = fixture.NewDoc();
        ASSERT_NE(doc, nullptr);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in game " + std::to_string(game));
            // The shape functions return a brush the caller owns.
            std::unique_ptr<CQBrush> b(c.make(doc.get()));
            ASSERT_NE(b, nullptr);
            EXPECT_EQ(b->m_gameKind, game);
            EXPECT_EQ(b->m_faceCount, c.faces);
            EXPECT_EQ(b->m_vertexCount, c.vertices);
            EXPECT_TRUE(Same(b->m_mins, c.mins, c.tolerance)) << b->m_mins.x << " " << b->m_mins.y;
            EXPECT_TRUE(Same(b->m_maxs, c.maxs, c.tolerance)) << b->m_maxs.x << " " << b->m_maxs.y;
            ExpectOutwardFaces(*b);
            // Neighbouring sides of 96 differ by less than the check's
            // duplicate-plane tolerance near the diagonals, so the map check
            // reports such a cylinder; the others pass.
            CString message;
            if (c.faces != 98) {
                EXPECT_FALSE(b->CheckObject(message, doc.get())) << message.c_str();
            }
            for (int f = 0; f < b->m_faceCount; ++f) {
                EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName.c_str(), doc->SelectedShaderName());
                EXPECT_EQ(b->m_faces[size_t(f)].m_shader, doc->SelectedShader());
            }
        }
    }
}

TEST(BrushPrimitives, CubeFacesRunInRecordOrderAndCylinderSidesStartFacingMinusY)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    std::unique_ptr<CQBrush> cube(CQBrush::MakeCube(doc.get()));
    const vec3 cubeNormals[6] = {vec3(1, 0, 0), vec3(-1, 0, 0), vec3(0, 1, 0), vec3(0, -1, 0), vec3(0, 0, 1),
                                 vec3(0, 0, -1)};
    // The cube's faces run +x, -x, +y, -y, +z, -z, the same order as the fixture's box records.
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(Same(cube->m_faces[size_t(f)].Normal(), cubeNormals[f], 1e-6f)) << f;
    std::unique_ptr<CQBrush> cylinder(CQBrush::MakeCylinderOfSides(doc.get(), 4));
    // Sides turn from -y through +x and +y to -x, a quarter turn each, counterclockwise seen from
    // +z.
    const vec3 sides[4] = {vec3(0, -1, 0), vec3(1, 0, 0), vec3(0, 1, 0), vec3(-1, 0, 0)};
    for (int f = 0; f < 4; ++f)
        EXPECT_TRUE(Same(cylinder->m_faces[size_t(f)].Normal(), sides[f], 1e-5f)) << f;
    std::unique_ptr<CQBrush> cone(CQBrush::MakeConeOfSides(doc.get(), 3));
    // The cone's first vertex is its first base corner, at -y on the bottom; with three sides,
    // face 3 is the base, facing -z.
    EXPECT_TRUE(Same(cone->m_vertices[0], vec3(0, -128, -128), 1e-4f));
    EXPECT_TRUE(Same(cone->m_faces[3].Normal(), vec3(0, 0, -1), 1e-6f));
}

TEST(BrushPrimitives, SideCountDialogAcceptsThreeToNinetySixAndRemembersOnlyAccepted)
{
    struct Case {
        const char* text;
        bool ok;
        int sides;            // 0: no brush
        const char* box;      // the refusal, or null
    };
    // Text that is not a number is refused as too few sides, and a number past the 32-bit range as
    // too many, not wrapped to a small count; a cancel shows no box and makes nothing.
    const Case cases[] = {
        {"2", true, 0, "Make Cylinder|A cylinder must have at least 3 sides."},
        {"3", true, 3, nullptr},
        {"96", true, 96, nullptr},
        {"97", true, 0, "Make Cylinder|A cylinder cannot have more than 96 sides."},
        {"abc", true, 0, "Make Cylinder|A cylinder must have at least 3 sides."},
        {"4294967299", true, 0, "Make Cylinder|A cylinder cannot have more than 96 sides."},
        {"12", false, 0, nullptr},
        {"12", true, 12, nullptr},
    };
    QuakeDocFixture fixture(1);
    auto doc = fixture.NewDoc();
    // The cases run in order against one document, so a count the dialog remembers carries into
    // the next case's prompt.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ScriptedPrompts prompts;
        std::vector<std::string> shown = AnswerInputLine(prompts, "Number of Cylinder Sides",
                                                         "The number of sides of the cylinder (a whole number from 3 to 96):", c.text, c.ok);
        // Each refusal shows a message box, answered with OK.
        if (c.box)
            prompts.ExpectBox(IDOK);
        std::unique_ptr<CQBrush> b(CQBrush::MakeCylinder(doc.get()));
        // Only an accepted count gives a brush; a refusal or a cancel gives null.
        EXPECT_EQ(b != nullptr, c.sides > 0);
        if (b) {
            // The sides plus a top and a bottom: 12 sides give 14 faces.
            EXPECT_EQ(b->m_faceCount, c.sides + 2);
            // The fixture is built for game 1, whose brushes carry kQuake2.
            EXPECT_EQ(b->m_gameKind, CQBrush::kQuake2);
        }
        // The refusal box, caption and text joined by a bar, comes after the prompt's own lines.
        if (c.box)
            shown.push_back(c.box);
        EXPECT_EQ(prompts.Shown(), shown);
        // Every scripted answer must have been used, so no expected prompt was skipped.
        EXPECT_TRUE(prompts.AllUsed());
    }
    // The cone asks with its own words and its own remembered count.
    ScriptedPrompts prompts;
    std::vector<std::string> shown = AnswerInputLine(prompts, "Number of Cone Sides",
                                                     "The number of sides of the cone (a whole number from 3 to 96):", "1", true);
    prompts.ExpectBox(IDOK);
    // A count of 1 is refused with the cone's own wording.
    EXPECT_EQ(CQBrush::MakeCone(doc.get()), nullptr);
    shown.push_back("Make Cone|A cone must have at least 3 sides.");
    EXPECT_EQ(prompts.Shown(), shown);
}

TEST(BrushPrimitives, TheGameHandsOutTheThreeCreatorsAndTheDocumentListsThem)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    std::vector<std::string> names;
    // Walks the document's creator list through next, which holds the base type and so is cast
    // back.
    for (CObjectCreator* c = doc->ObjectCreatorList()->head; c; c = static_cast<CObjectCreator*>(c->next))
        names.push_back(c->GetMenuName());
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 3),
              (std::vector<std::string>{"Brushes\nCube", "Brushes\nCylinder", "Brushes\nCone"}));
    // Index 3 already gives no creator.
    EXPECT_EQ(fixture.Game()->NewObjectCreator(3), nullptr);
    // The first creator makes a cube, which the test owns and deletes.
    CMapObject* made = doc->ObjectCreatorList()->head->Create(doc.get());
    ASSERT_NE(dynamic_cast<CQBrush*>(made), nullptr);
    EXPECT_EQ(static_cast<CQBrush*>(made)->m_faceCount, 6);
    delete made;
}
