// The weld: vertices within the distance merge, repeated corners go, faces
// that collapse are removed, and the question decides when it is asked.
#include <gtest/gtest.h>

#include <vector>

#include "foundation/CPromptService.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushWeld.h"
#include "plugin/tests/BrushFixtures.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
int VertexAt(const CQBrush& b, const vec3& p)
{
    for (int i = 0; i < b.m_vertexCount; ++i)
        if (b.m_vertices[size_t(i)].x == p.x && b.m_vertices[size_t(i)].y == p.y && b.m_vertices[size_t(i)].z == p.z)
            return i;
    return -1;
}

int FacesWithCorners(const CQBrush& b, int corners)
{
    int n = 0;
    for (int f = 0; f < b.m_faceCount; ++f)
        n += b.m_faces[size_t(f)].m_pointCount == corners;
    return n;
}

const char* const kWeldBox = "Weld Verts|Would you like to weld the touching vertices and remove any collapsed faces?";
}  // namespace

TEST(BrushWeld, AVertexDraggedOntoItsNeighbourMergesWhenTheUserAgrees)
{
    struct Case {
        const char* name;
        vec3 moveTo;
        bool ask;
        int answer;  // 0: no question expected
        int vertices;
        int triangles;
    };
    const Case cases[] = {
        {"onto the neighbour, Yes", vec3(64.4f, 64, 0.5f), true, IDYES, 7, 2},
        {"onto the neighbour, No", vec3(64.4f, 64, 0.5f), true, IDNO, 8, 0},
        {"onto the neighbour, silently", vec3(63.2f, 63.5f, 0.8f), false, 0, 7, 2},
        {"just outside the distance", vec3(64, 64, 1.0f), true, 0, 8, 0},
        {"left apart", vec3(64, 64, 32), true, 0, 8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuakeDocFixture fixture(0);
        auto doc = fixture.NewDoc();
        ScriptedPrompts prompts;
        if (c.answer)
            prompts.ExpectBox(c.answer);
        brushtest::BrushPtr cube = brushtest::Build(brushtest::Box(vec3(0, 0, 0), vec3(64, 64, 64)));
        ASSERT_TRUE(cube);
        const int corner = VertexAt(*cube.p, vec3(64, 64, 64));
        ASSERT_GE(corner, 0);
        cube->m_vertices[size_t(corner)] = c.moveTo;
        CQBrushWeld::WeldVerts(*cube.p, doc.get(), 0.99f, c.ask);
        EXPECT_EQ(cube->m_vertexCount, c.vertices);
        EXPECT_EQ(cube->m_faceCount, 6);
        EXPECT_EQ(FacesWithCorners(*cube.p, 3), c.triangles);
        EXPECT_EQ(prompts.Shown(), c.answer ? std::vector<std::string>{kWeldBox} : std::vector<std::string>{});
        if (c.vertices == 7) {
            // The first position met stands for the merged ones, and every
            // corner names a vertex of the new array.
            EXPECT_NE(VertexAt(*cube.p, c.moveTo) >= 0, VertexAt(*cube.p, vec3(64, 64, 0)) >= 0);
            for (int f = 0; f < cube->m_faceCount; ++f)
                for (int k = 0; k < cube->m_faces[size_t(f)].m_pointCount; ++k)
                    EXPECT_LT(cube->m_faces[size_t(f)].m_points[size_t(k)].m_vertex, 7);
        }
    }
}

TEST(BrushWeld, FacesThatCollapseAreRemovedUnlessNoSolidIsLeft)
{
    struct Case {
        const char* name;
        std::vector<vec3> pulledDown;  // top corners moved onto the bottom
        int vertices, faces;
    };
    const Case cases[] = {
        // The top edge over x = 64 onto the bottom edge: the +x side loses
        // its area and goes, a wedge of five faces is left.
        {"wedge", {vec3(64, 0, 64), vec3(64, 64, 64)}, 6, 5},
        // The whole top onto the bottom: only two faces would be left, so
        // the weld is refused and the brush stays as it was.
        {"flattened", {vec3(64, 0, 64), vec3(64, 64, 64), vec3(0, 0, 64), vec3(0, 64, 64)}, 8, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuakeDocFixture fixture(0);
        auto doc = fixture.NewDoc();
        brushtest::BrushPtr box = brushtest::Build(brushtest::Box(vec3(0, 0, 0), vec3(64, 64, 64)));
        ASSERT_TRUE(box);
        for (const vec3& from : c.pulledDown) {
            const int v = VertexAt(*box.p, from);
            ASSERT_GE(v, 0);
            box->m_vertices[size_t(v)] = vec3(from.x, from.y, 0.5f);
        }
        CQBrushWeld::WeldVerts(*box.p, doc.get(), 0.9f, false);
        EXPECT_EQ(box->m_vertexCount, c.vertices);
        EXPECT_EQ(box->m_faceCount, c.faces);
        CString message;
        if (c.faces == 5) {
            EXPECT_FALSE(box->CheckObject(message, doc.get())) << message.c_str();
        }
    }
}

TEST(BrushWeld, AVertexWeldedOntoTheDiagonalCornerLeavesNoRepeatedCorner)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    // A pyramid-like brush: one top corner of a cube dragged across the top
    // face onto the diagonal corner makes the top face A B A D.
    brushtest::BrushPtr cube = brushtest::Build(brushtest::Box(vec3(0, 0, 0), vec3(64, 64, 64)));
    ASSERT_TRUE(cube);
    const int moved = VertexAt(*cube.p, vec3(64, 64, 64));
    ASSERT_GE(moved, 0);
    cube->m_vertices[size_t(moved)] = vec3(0.4f, 0.3f, 64);
    CQBrushWeld::WeldVerts(*cube.p, doc.get(), 0.99f, false);
    EXPECT_EQ(cube->m_vertexCount, 7);
    for (int f = 0; f < cube->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = cube->m_faces[size_t(f)];
        for (int a = 0; a < face.m_pointCount; ++a)
            for (int b = a + 1; b < face.m_pointCount; ++b)
                EXPECT_NE(face.m_points[size_t(a)].m_vertex, face.m_points[size_t(b)].m_vertex) << "face " << f;
    }
}
