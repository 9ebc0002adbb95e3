// Render meshes and orientations: defaults, what FreeMesh and the destructor
// release, and the angle conventions of the orientation.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "editor/model/COrientation.h"
#include "editor/model/CRenderMesh.h"

namespace {

// Checks CRenderMesh and COrientation. A new mesh starts with all three colours at 0xFFFFFFFF,
// every material entry at 1, a line width of 1 and a polygon list that owns its items. AllocMesh
// and FreeMesh change only the geometry arrays and counts. The destructor deletes polygons but
// leaves the arrays to the owner, who must free them with delete[]. Polygons are CountedPoly
// objects whose destructor bumps sPolysDeleted, so each test resets that counter just before the
// step whose deletions it counts. The orientation tests cover the identity default, how set_angles
// wraps and turns the axes, and how current_angles and set_q agree with the matrix and quaternion.
int sPolysDeleted = 0;

// Lets a test count polygon deletions; the count rises only when the list deletes through poly_s's
// virtual destructor.
struct CountedPoly : CRenderMesh::poly_s {
    ~CountedPoly() override { ++sPolysDeleted; }
};

// Appends a polygon whose index array holds exactly corners entries, matching m_indexCount. The
// mesh's polygon list takes it and deletes it when that list owns its items.
void AddPoly(CRenderMesh& mesh, int corners)
{
    auto* poly = new CountedPoly;
    poly->m_indexCount = corners;
    poly->m_indices = new uint16_t[size_t(corners)];
    mesh.m_polys.AddItem(poly);
}

TEST(CRenderMesh, NewMeshDefaults)
{
    CRenderMesh mesh;
    EXPECT_EQ(mesh.m_kind, CRenderMesh::kTriangles);
    // Pins the numeric value of kTriangles as well as its name.
    EXPECT_EQ(mesh.m_kind, 4);
    EXPECT_EQ(mesh.m_vertexCount, 0);
    EXPECT_EQ(mesh.m_primitiveCount, 0);
    EXPECT_EQ(mesh.m_positions, nullptr);
    EXPECT_EQ(mesh.m_indices, nullptr);
    EXPECT_EQ(mesh.m_color2DWire, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.m_color3DShaded, 0xFFFFFFFFu);
    EXPECT_EQ(mesh.m_color3DWire, 0xFFFFFFFFu);
    // Every entry of the material array must default to exactly 1.
    for (float m : mesh.m_material)
        EXPECT_EQ(m, 1.0f);
    EXPECT_EQ(mesh.m_pickName, nullptr);
    EXPECT_TRUE(mesh.m_acceptsTint);
    EXPECT_TRUE(mesh.m_draw3DWire);
    EXPECT_FALSE(mesh.m_2DVariant);
    EXPECT_EQ(mesh.m_lineWidth, 1);
    EXPECT_TRUE(mesh.m_polys.owns);
}

TEST(CRenderMesh, AllocAndFreeKeepTheLook)
{
    CRenderMesh mesh;
    mesh.m_kind = CRenderMesh::kLineStrips;
    mesh.m_color2DWire = 0xFF0000FFu;
    mesh.m_lineWidth = 3;

    // Eight vertices and zero primitives: every per-vertex array is allocated, but the index array
    // stays null.
    mesh.AllocMesh(8, 0);
    EXPECT_EQ(mesh.m_vertexCount, 8);
    EXPECT_NE(mesh.m_positions, nullptr);
    EXPECT_NE(mesh.m_normals, nullptr);
    EXPECT_NE(mesh.m_tangentS, nullptr);
    EXPECT_NE(mesh.m_tangentT, nullptr);
    EXPECT_NE(mesh.m_texCoords, nullptr);
    EXPECT_NE(mesh.m_colors, nullptr);
    EXPECT_EQ(mesh.m_indices, nullptr);
    mesh.m_positions[7] = vec3(1, 2, 3);  // the arrays hold vertexCount entries

    mesh.AllocMesh(4, 2);  // reallocating frees what was there
    ASSERT_NE(mesh.m_indices, nullptr);
    // Six index slots are written for two primitives, so the test relies on at least three per
    // primitive.
    for (int i = 0; i < 6; ++i)
        mesh.m_indices[i] = uint16_t(i);
    // A polygon is attached so that FreeMesh can be seen to delete it.
    AddPoly(mesh, 3);

    // Reset here so that only the deletions done by FreeMesh are counted.
    sPolysDeleted = 0;
    mesh.FreeMesh();
    EXPECT_EQ(sPolysDeleted, 1);
    EXPECT_EQ(mesh.m_vertexCount, 0);
    EXPECT_EQ(mesh.m_primitiveCount, 0);
    EXPECT_EQ(mesh.m_positions, nullptr);
    EXPECT_EQ(mesh.m_colors, nullptr);
    EXPECT_EQ(mesh.m_indices, nullptr);
    EXPECT_EQ(mesh.m_polys.head, nullptr);
    // The look set before allocation (kind, colour, line width) must survive FreeMesh; only the
    // geometry is cleared.
    EXPECT_EQ(mesh.m_kind, CRenderMesh::kLineStrips);
    EXPECT_EQ(mesh.m_color2DWire, 0xFF0000FFu);
    EXPECT_EQ(mesh.m_lineWidth, 3);
}

TEST(CRenderMesh, DestructorDeletesPolygonsButLeavesArraysToTheOwner)
{
    // The owner keeps the arrays it let the mesh allocate; writing to them
    // after the mesh is gone shows they were not freed with it.
    vec3 *positions, *normals, *tangentS, *tangentT;
    vec2* texCoords;
    uint32_t* colors;
    uint16_t* indices;
    sPolysDeleted = 0;
    {
        auto mesh = std::make_unique<CRenderMesh>();
        // Three vertices and one primitive. Index 2 is written later, so both kinds of array must
        // hold at least three entries.
        mesh->AllocMesh(3, 1);
        positions = mesh->m_positions;
        normals = mesh->m_normals;
        tangentS = mesh->m_tangentS;
        tangentT = mesh->m_tangentT;
        texCoords = mesh->m_texCoords;
        colors = mesh->m_colors;
        indices = mesh->m_indices;
        AddPoly(*mesh, 3);
        AddPoly(*mesh, 4);
    }
    // Both polygons go when the unique_ptr destroys the mesh at the end of the scope.
    EXPECT_EQ(sPolysDeleted, 2);
    positions[2] = normals[2] = tangentS[2] = tangentT[2] = vec3(1, 2, 3);
    texCoords[2] = vec2(1, 1);
    colors[2] = 0;
    indices[2] = 7;
    // The test releases the arrays itself, so they must come from new[]; without these lines they
    // would leak.
    delete[] positions;
    delete[] normals;
    delete[] tangentS;
    delete[] tangentT;
    delete[] texCoords;
    delete[] colors;
    delete[] indices;

    // A list that does not own its polygons leaves them alone.
    CountedPoly kept;
    // kept lives on the stack, so the list must never delete it; owns = false guarantees that, and
    // the count stays 0.
    sPolysDeleted = 0;
    {
        CRenderMesh mesh;
        mesh.m_polys.owns = false;
        mesh.m_polys.AddItem(&kept);
    }
    EXPECT_EQ(sPolysDeleted, 0);
}

// Compares each component within 1e-5; the label names the vector in any failure.
void ExpectVec(const vec3& got, const vec3& want, const char* what)
{
    SCOPED_TRACE(what);
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST(COrientation, NewOrientationIsTheIdentity)
{
    COrientation o;
    // A unit quaternion with w = 1 is the no-rotation value.
    EXPECT_EQ(o.m_rotation.w, 1.0f);
    ExpectVec(o.m_xAxis, sysAxisX, "x");
    ExpectVec(o.m_yAxis, sysAxisY, "y");
    ExpectVec(o.m_zAxis, sysAxisZ, "z");
    ExpectVec(o.m_angles, vec3::zero, "angles");
    ExpectVec(o.m_rawAngles, vec3::zero, "raw");
}

TEST(COrientation, SetAnglesAxesAndWrapping)
{
    // Each case gives input degrees, the expected stored angles and the expected axes. Each
    // component turns right-handedly about its own axis: 90 about Z sends X to (0,1,0), and 90
    // about Y sends X to (0,0,-1). The last two cases show a single 360 step of wrapping: 370
    // becomes 10, -10 becomes 350, 720 becomes 360, -400 becomes -40, and 360 stays. Their axis
    // checks are skipped through a NAN x axis.
    struct Case {
        vec3 in;
        vec3 angles;
        vec3 xAxis, yAxis, zAxis;
    } cases[] = {
        {vec3(0, 0, 0), vec3(0, 0, 0), sysAxisX, sysAxisY, sysAxisZ},
        {vec3(0, 0, 90), vec3(0, 0, 90), vec3(0, 1, 0), vec3(-1, 0, 0), sysAxisZ},
        {vec3(90, 0, 0), vec3(90, 0, 0), sysAxisX, vec3(0, 0, 1), vec3(0, -1, 0)},
        {vec3(0, 90, 0), vec3(0, 90, 0), vec3(0, 0, -1), sysAxisY, vec3(1, 0, 0)},
        // X acts first, then Z: X-turn leaves the X axis, Z turns it to Y.
        {vec3(90, 0, 90), vec3(90, 0, 90), vec3(0, 1, 0), vec3(0, 0, 1), vec3(1, 0, 0)},
        {vec3(370, -10, 0), vec3(10, 350, 0), vec3(NAN, NAN, NAN), vec3(), vec3()},
        {vec3(720, -400, 360), vec3(360, -40, 360), vec3(NAN, NAN, NAN), vec3(), vec3()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.in.x << " " << c.in.y << " " << c.in.z);
        COrientation o;
        o.set_angles(c.in);
        ExpectVec(o.m_angles, c.angles, "angles");
        // The raw angles keep the input unwrapped, such as 370 and -10 exactly as given.
        ExpectVec(o.m_rawAngles, c.in, "raw");
        ExpectVec(o.m_angleOffset, vec3::zero, "offset");
        if (!std::isnan(c.xAxis.x)) {
            ExpectVec(o.m_xAxis, c.xAxis, "x axis");
            ExpectVec(o.m_yAxis, c.yAxis, "y axis");
            ExpectVec(o.m_zAxis, c.zAxis, "z axis");
        }
        // The quaternion describes the same rotation as the matrix.
        mat3x3 fromQ;
        // Converting the quaternion back must reproduce the 3×3 matrix, which shows set_angles
        // keeps both in step.
        quaternion_to_matrix(&fromQ, &o.m_rotation);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(fromQ.m[r][k], o.m_matrix.m[r][k], 1e-5f);
    }
}

TEST(COrientation, ZeroAnglesGiveIdentityMatrixAndUnitQuaternion)
{
    COrientation o;
    // Turning first shows that the zero case resets the matrix instead of keeping the previous
    // turn.
    o.set_angles(vec3(0, 0, 90));
    o.set_angles(vec3(0, 0, 0));
    // Exact equality over four entries per row: zero angles must give the identity bit for bit,
    // not just nearly.
    for (int r = 0; r < 3; ++r)
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(o.m_matrix.m[r][k], mat3x3::identity.m[r][k]);
    EXPECT_FLOAT_EQ(o.m_rotation.x, 0.0f);
    EXPECT_FLOAT_EQ(o.m_rotation.y, 0.0f);
    EXPECT_FLOAT_EQ(o.m_rotation.z, 0.0f);
    EXPECT_FLOAT_EQ(o.m_rotation.w, 1.0f);
}

// The angles an orientation answers give, through set_angles, the rotation
// it has now: after set_angles, after a mouse turn (pitch about the left
// axis, yaw about world up, as a perspective view turns), after a turn of a
// rolled camera and after set_q.
TEST(COrientation, CurrentAnglesGiveTheRotationAsItIsNow)
{
    // Turns the way a perspective view does: pitch about the current Y axis, then yaw about world
    // Z, both post-multiplied. The quaternion is rebuilt from the new matrix and the axes are
    // refreshed. The raw angles add pitch to y and yaw to z, so set_angles(0,0,90), turn(7,-21)
    // and turn(-30,200) give (0, -23, 269).
    auto turn = [](COrientation& o, float pitch, float yaw) {
        o.m_matrix = o.m_matrix * (AxisRotation(o.m_yAxis, pitch) * AxisRotation(sysAxisZ, yaw));
        matrix_to_quaternion(&o.m_rotation, &o.m_matrix);
        o.make_vecs();
        o.m_rawAngles += vec3(0.0f, pitch, yaw);
    };
    const float h = std::sqrt(0.5f);
    struct Case {
        const char* what;
        std::function<void(COrientation&)> make;
        vec3 want;  // NAN: only the rotation is checked
    } cases[] = {
        {"set angles", [](COrientation& o) { o.set_angles(vec3(0, 10, 90)); }, vec3(0, 10, 90)},
        {"turned", [&](COrientation& o) { o.set_angles(vec3(0, 0, 90)); turn(o, 7, -21); turn(o, -30, 200); },
         vec3(0, -23, 269)},
        {"rolled, then turned", [&](COrientation& o) { o.set_angles(vec3(30, 5, 60)); turn(o, 12, 40); },
         vec3(NAN, NAN, NAN)},
        {"set from a quaternion", [&](COrientation& o) { o.set_q(quat(0, 0, h, h)); }, vec3(0, 0, 90)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        COrientation o;
        c.make(o);
        const vec3 angles = o.current_angles();
        if (!std::isnan(c.want.x))
            ExpectVec(angles, c.want, "angles");
        // Feeding the answered angles to a fresh orientation must rebuild the same matrix within
        // 1e-4, for every case including set_q.
        COrientation again;
        again.set_angles(angles);
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(again.m_matrix.m[r][k], o.m_matrix.m[r][k], 1e-4f) << r << k;
    }
}

TEST(COrientation, SetQStoresRadiansOfTheMatrix)
{
    // A quarter turn about Z: euler_from_matrix answers (about Y, about Z,
    // about X) in radians.
    const float h = std::sqrt(0.5f);
    COrientation o;
    // Earlier angles are set first, so the checks show that set_q replaces them, raw angles
    // included.
    o.set_angles(vec3(10, 20, 30));
    o.set_q(quat(0, 0, h, h));
    // For this quaternion current_angles answers (0, 0, 90) in degrees. m_angles instead holds
    // radians in the slot order of euler_from_matrix, so the Z quarter turn lands in y as π/2.
    ExpectVec(o.m_angles, vec3(0, 3.1415927f / 2, 0), "angles");
    ExpectVec(o.m_rawAngles, o.m_angles, "raw");
    ExpectVec(o.m_xAxis, vec3(0, 1, 0), "x axis");
    ExpectVec(o.m_angleOffset, vec3::zero, "offset");
}

}  // namespace
