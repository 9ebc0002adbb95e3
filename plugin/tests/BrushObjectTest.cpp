// The brush as a map object: render mesh, bounds, copies, face selection, its
// handles in a document, and the texture operations and face properties
// that go through a document.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CObjProp.h"
#include "editor/model/tests/DocTestSupport.h"
#include "foundation/CFile.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushFaceChange.h"
#include "plugin/brush/CQBrushHandle_Manipulator.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CQBrushWeld.h"
#include "plugin/tests/BrushFixtures.h"

using namespace brushtest;

namespace {
class SizedShader : public CShader {
public:
    SizedShader(const char* name, int w, int h) : m_name(name), m_w(w), m_h(h) {}
    RTex_s* GetGLTexture() override { return nullptr; }
    void ReleaseGLTexture() override {}
    bool IsDisplayable() override { return true; }
    const char* GetName() override { return m_name.c_str(); }
    const char* GetDisplayName() override { return m_name.c_str(); }
    void GetSize(int* w, int* h) override
    {
        if (m_w > 0)
            *w = m_w;
        if (m_h > 0)
            *h = m_h;
    }
    int GetNumBytes() override { return 0; }

private:
    std::string m_name;
    int m_w, m_h;
};

// A cube finished the way the primitives finish it.
BrushPtr FinishedCube(int gameKind = CQBrush::kQuake, float half = 32)
{
    BrushPtr brush = Build(Box(vec3(-half, -half, -half), vec3(half, half, half)), gameKind);
    brush->ComputeFacePlanes();
    for (int f = 0; f < brush->m_faceCount; ++f)
        brush->m_faces[size_t(f)].UpdateTexCoords(*brush.p);
    brush->BuildRenderMesh();
    brush->UpdateRenderTexCoords();
    brush->UpdateRenderTangents();
    brush->ComputeBounds();
    return brush;
}

int Count(CLinkedList<CManipulator>* list)
{
    int n = 0;
    for (CManipulator* m = list->head; m; m = static_cast<CManipulator*>(m->next))
        ++n;
    return n;
}

template <class T>
int CountOf(CLinkedList<CManipulator>* list)
{
    int n = 0;
    for (CManipulator* m = list->head; m; m = static_cast<CManipulator*>(m->next))
        if (dynamic_cast<T*>(m))
            ++n;
    return n;
}

std::vector<CRenderMesh::poly_s*> Polys(CQBrush& brush)
{
    std::vector<CRenderMesh::poly_s*> polys;
    for (CRenderMesh::poly_s* p = brush.GetRenderMesh(0, nullptr)->m_polys.head; p; p = static_cast<CRenderMesh::poly_s*>(p->next))
        polys.push_back(p);
    return polys;
}

// A document bound to a test game whose texture list the test fills, made
// the active document for lookups that go through it.
class BrushDoc : public ::testing::Test, public ISysShell {
protected:
    void SetUp() override
    {
        doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        previous = Sys_SetShell(this);
    }
    void TearDown() override { Sys_SetShell(previous); }
    void AppendConsoleText(const char*) override {}
    void RedrawWindows(int) override {}
    COrvexDoc* GetActiveDocument() override { return doc.get(); }

    CShader* AddShader(const char* name, int w = 64, int h = 64)
    {
        CShader* s = new SizedShader(name, w, h);
        guard.game.shaders.AddItem(s);
        return s;
    }

    DocGameGuard guard;
    std::unique_ptr<COrvexDoc> doc;
    ISysShell* previous = nullptr;
};
}  // namespace

TEST(BrushMesh, OneVertexPerCornerOnePolygonPerFacePickedAsTheFace)
{
    BrushPtr brush = FinishedCube();
    brush->m_faces[2].m_selected = true;
    brush->BuildRenderMesh();
    CRenderMesh& mesh = *brush->GetRenderMesh(0, nullptr);
    EXPECT_EQ(mesh.m_vertexCount, 24);
    EXPECT_EQ(mesh.m_primitiveCount, 0);
    EXPECT_EQ(mesh.m_color2DWire, 0xff400040u);
    EXPECT_EQ(mesh.m_color3DShaded, 0xFFFFFFFFu);
    const std::vector<CRenderMesh::poly_s*> polys = Polys(*brush.p);
    ASSERT_EQ(polys.size(), 6u);
    int k = 0;
    for (int f = 0; f < 6; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        EXPECT_EQ(polys[size_t(f)]->m_pickName, &face);
        EXPECT_EQ(polys[size_t(f)]->m_ownColor, f == 2);
        ASSERT_EQ(polys[size_t(f)]->m_indexCount, 4);
        for (int j = 0; j < 4; ++j, ++k) {
            EXPECT_EQ(polys[size_t(f)]->m_indices[j], k);
            const vec3& v = brush->m_vertices[size_t(face.m_points[size_t(j)].m_vertex)];
            EXPECT_EQ(mesh.m_positions[k].x, v.x);
            EXPECT_EQ(mesh.m_normals[k].z, face.m_plane.c);
            EXPECT_EQ(mesh.m_colors[k], 0xFFFFFFFFu);
        }
    }
}

TEST(BrushMesh, TextureCoordinatesDividedByTheTextureSize)
{
    BrushPtr brush = FinishedCube();
    SizedShader wide("wide", 64, 32), unsized("unsized", 0, 0);
    brush->m_faces[0].m_shader = &wide;
    brush->m_faces[1].m_shader = &unsized;
    brush->UpdateRenderTexCoords();
    const std::vector<CRenderMesh::poly_s*> polys = Polys(*brush.p);
    EXPECT_EQ(polys[0]->m_shader, &wide);
    EXPECT_EQ(polys[2]->m_shader, nullptr);
    for (int j = 0; j < 4; ++j) {
        const vec2 st0 = brush->m_faces[0].m_points[size_t(j)].m_st;
        EXPECT_FLOAT_EQ(brush->GetRenderMesh(0, nullptr)->m_texCoords[j].x, st0.x / 64.0f);
        EXPECT_FLOAT_EQ(brush->GetRenderMesh(0, nullptr)->m_texCoords[j].y, st0.y / 32.0f);
        const vec2 st1 = brush->m_faces[1].m_points[size_t(j)].m_st;
        EXPECT_FLOAT_EQ(brush->GetRenderMesh(0, nullptr)->m_texCoords[4 + j].x, st1.x / 128.0f);
        const vec2 st2 = brush->m_faces[2].m_points[size_t(j)].m_st;
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_texCoords[8 + j].x, st2.x);  // no texture: raw texels
    }
    brush->UpdateRenderTangents();
    for (int k = 0; k < 24; ++k) {
        EXPECT_NEAR(brush->GetRenderMesh(0, nullptr)->m_tangentS[k].length(), 1.0f, 1e-4);
        EXPECT_NEAR(Dot(brush->GetRenderMesh(0, nullptr)->m_tangentS[k], brush->GetRenderMesh(0, nullptr)->m_normals[k]), 0.0f, 1e-4);
    }
}

TEST(BrushObject, OwnershipChangesClassBitsAndWireColours)
{
    BrushPtr brush = FinishedCube();
    EXPECT_EQ(brush->GetClass(), 1);
    EXPECT_STREQ(brush->GetRootName(), "brush");
    EXPECT_EQ(brush->GetNumRenderMeshes(nullptr), 1);
    EXPECT_EQ(brush->GetFilterState(nullptr, nullptr), 2);
    struct Case {
        int owner, subClass, typeBits;
        uint32_t wire2D, wire3D;
    } cases[] = {{-1, 1, 4, 0xff400040u, 0xffddddddu}, {12, 2, 8, 0xff00ffffu, 0xff00ffffu}, {-1, 1, 4, 0xff400040u, 0xffddddddu}};
    for (const Case& c : cases) {
        brush->SetOwnerUID(c.owner);
        EXPECT_EQ(brush->GetSubClass(), c.subClass);
        EXPECT_EQ(brush->GetObjectTypeBits(), c.typeBits);
        CRenderMesh* mesh = brush->GetRenderMesh(0, nullptr);
        EXPECT_EQ(mesh, brush->GetRenderMesh(0, nullptr));  // the one embedded mesh
        EXPECT_EQ(mesh->m_color2DWire, c.wire2D);
        EXPECT_EQ(mesh->m_color3DWire, c.wire3D);
    }
}

TEST(BrushObject, BoundsOfABrushAndOfAnEmptyOne)
{
    BrushPtr brush = Build(Box(vec3(-8, 0, 16), vec3(24, 64, 48)));
    brush->ComputeBounds();
    vec3 mins, maxs;
    brush->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_EQ(mins.x, -8.0f);
    EXPECT_EQ(maxs.y, 64.0f);
    EXPECT_EQ(brush->GetObjectWorldPos().z, 32.0f);
    brush->GetObjectMinsMaxs(&mins, &maxs);
    EXPECT_EQ(mins.x, -16.0f);
    EXPECT_EQ(maxs.z, 16.0f);

    CQBrush empty(CQBrush::kQuake);
    empty.ComputeBounds();
    EXPECT_EQ(empty.m_mins.x, 999999.0f);
    EXPECT_EQ(empty.m_maxs.z, -999999.0f);
    EXPECT_EQ(empty.m_origin.y, 0.0f);
}

TEST(BrushObject, FaceSelectionFollowsIntoThePolygons)
{
    BrushPtr brush = FinishedCube();
    brush->SetFaceSelected(3, true);
    brush->SetFaceSelected(-1, true);
    brush->SetFaceSelected(6, true);
    std::vector<CRenderMesh::poly_s*> polys = Polys(*brush.p);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(brush->m_faces[size_t(f)].m_selected, f == 3);
        EXPECT_EQ(polys[size_t(f)]->m_ownColor, f == 3);
    }
    brush->SelectAllFaces();
    for (int f = 0; f < 6; ++f)
        EXPECT_TRUE(polys[size_t(f)]->m_ownColor);
    brush->DeselectAllFaces();
    for (int f = 0; f < 6; ++f)
        EXPECT_FALSE(brush->m_faces[size_t(f)].m_selected || polys[size_t(f)]->m_ownColor);
}

TEST(BrushObject, CloneIsADeepCopyOfItsOwn)
{
    BrushPtr brush = FinishedCube(CQBrush::kQuake2);
    brush->SetName("brush3");
    brush->SetGroupUID(4);
    brush->m_lockTexture = true;
    brush->SetFaceSelected(1, true);
    brush->m_faces[0].m_props.Get(CBrushFaceProps::kXShift);  // one face with made properties
    BrushPtr copy(static_cast<CQBrush*>(brush->Clone()));
    EXPECT_EQ(copy->m_gameKind, CQBrush::kQuake2);
    EXPECT_TRUE(copy->m_lockTexture);
    EXPECT_EQ(copy->GetGroupUID(), 4);
    EXPECT_EQ(copy->m_pickHandle, nullptr);
    EXPECT_EQ(copy->m_vertexHandleCount, 0);
    ASSERT_EQ(copy->m_faceCount, 6);
    EXPECT_NE(copy->m_vertices.get(), brush->m_vertices.get());
    EXPECT_EQ(copy->m_maxs.x, 32.0f);
    const std::vector<CRenderMesh::poly_s*> polys = Polys(*copy.p);
    ASSERT_EQ(polys.size(), 6u);
    for (int f = 0; f < 6; ++f) {
        const CQBrush::BrushFace_t& a = brush->m_faces[size_t(f)];
        const CQBrush::BrushFace_t& b = copy->m_faces[size_t(f)];
        EXPECT_EQ(b.GetParent(true), copy.p);
        EXPECT_NE(a.m_points.get(), b.m_points.get());
        EXPECT_EQ(a.m_points[2].m_st.x, b.m_points[2].m_st.x);
        EXPECT_EQ(b.m_selected, f == 1);
        EXPECT_EQ(polys[size_t(f)]->m_pickName, &b);
        EXPECT_EQ(polys[size_t(f)]->m_ownColor, f == 1);
    }
    CBrushFaceProps& made = copy->m_faces[0].m_props;
    ASSERT_TRUE(made.AreMade());
    EXPECT_NE(made.Get(CBrushFaceProps::kXShift), brush->m_faces[0].m_props.Get(CBrushFaceProps::kXShift));
    EXPECT_FALSE(copy->m_faces[1].m_props.AreMade());
    copy->m_vertices[0].x = 500;
    EXPECT_NE(brush->m_vertices[0].x, 500.0f);
}

TEST(BrushObject, CopyStateTakesTheFaceSelectionOfTheSnapshot)
{
    BrushPtr brush = FinishedCube();
    BrushPtr snapshot(static_cast<CQBrush*>(brush->Clone()));
    snapshot->SetUID(42);
    snapshot->SetFaceSelected(0, true);
    snapshot->SetFaceSelected(5, true);
    brush->SetFaceSelected(3, true);
    brush->CopyState(snapshot.p, nullptr);
    EXPECT_EQ(brush->GetUID(), 42);
    std::vector<CRenderMesh::poly_s*> polys = Polys(*brush.p);
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(brush->m_faces[size_t(f)].m_selected, f == 0 || f == 5);
        EXPECT_EQ(polys[size_t(f)]->m_ownColor, f == 0 || f == 5);
    }
    // A snapshot with fewer faces changes only the faces both have.
    BrushPtr tetra = Build({Plane(vec3(0, 0, -1), 0), Plane(vec3(-1, 0, 0), 0), Plane(vec3(0, -1, 0), 0),
                            Plane(vec3(0.57735f, 0.57735f, 0.57735f), 30)});
    ASSERT_TRUE(tetra);
    tetra->SelectAllFaces();
    brush->CopyState(tetra.p, nullptr);
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(brush->m_faces[size_t(f)].m_selected, f < 4 || f == 5);
}

TEST(BrushObject, UpdateGeometryKeepsLockedTextureCoordinates)
{
    for (bool locked : {false, true}) {
        BrushPtr brush = FinishedCube();
        brush->m_lockTexture = locked;
        const float before = brush->m_faces[4].m_points[0].m_st.x;  // the top face
        for (int i = 0; i < brush->m_vertexCount; ++i)
            brush->m_vertices[size_t(i)].x += 16;
        brush->UpdateGeometry();
        EXPECT_EQ(brush->m_faces[4].m_points[0].m_st.x, locked ? before : before + 16) << locked;
        EXPECT_EQ(brush->m_maxs.x, 48.0f);
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_positions[16].x, brush->m_vertices[size_t(brush->m_faces[4].m_points[0].m_vertex)].x);
    }
}

TEST_F(BrushDoc, PickHandleLivesWhileTheBrushIsShownInTheMap)
{
    struct Step {
        const char* what;
        void (*act)(COrvexDoc*, CQBrush*);
        int handles;
        bool meshKept;  // a brush not drawn any more lets its render mesh go
    };
    const Step steps[] = {
        {"added to the map", [](COrvexDoc* d, CQBrush* b) { d->AddObjectToMap(b); }, 1, true},
        {"selected", [](COrvexDoc* d, CQBrush* b) { d->AddObjectToSelection(b); }, 1, true},
        {"back to the map", [](COrvexDoc* d, CQBrush* b) { d->AddObjectToMap(b); }, 1, true},
        {"hidden", [](COrvexDoc* d, CQBrush* b) { b->SetVisible(d, false); }, 0, false},
        {"shown", [](COrvexDoc* d, CQBrush* b) { b->SetVisible(d, true); }, 1, true},
        {"hidden again", [](COrvexDoc* d, CQBrush* b) { b->SetVisible(d, false); }, 0, false},
        {"taken out while hidden", [](COrvexDoc* d, CQBrush* b) { d->DetachObject(b); }, 0, false},
        {"added again while hidden", [](COrvexDoc* d, CQBrush* b) { d->AddObjectToMap(b); }, 0, true},
        {"taken out again", [](COrvexDoc* d, CQBrush* b) { d->DetachObject(b); }, 0, false},
    };
    BrushPtr brush = FinishedCube();
    for (const Step& s : steps) {
        brush->GetRenderMesh(0, nullptr);  // drawn before each step
        s.act(doc.get(), brush.p);
        EXPECT_EQ(brush->IsRenderMeshCurrent(), s.meshKept) << s.what;
        EXPECT_EQ(brush->GetRenderMesh(0, nullptr)->m_vertexCount, 24) << s.what;
        EXPECT_EQ(Count(doc->GetManipulatorList()) + Count(doc->GetSelectedManipulatorList()), s.handles) << s.what;
        EXPECT_EQ(brush->m_pickHandle != nullptr, s.handles == 1) << s.what;
        if (brush->m_pickHandle) {
            EXPECT_EQ(brush->m_pickHandle->m_brush, brush.p) << s.what;
            EXPECT_EQ(brush->m_pickHandle->GetViewFlags(), -130);
        }
    }
}

TEST_F(BrushDoc, VertexHandlesStandOnTheVerticesWhileEditingVertices)
{
    BrushPtr brush = FinishedCube();
    doc->AddObjectToMap(brush.p);
    doc->SetEditingVerts(true);
    doc->AddObjectToSelection(brush.p);
    ASSERT_EQ(brush->m_vertexHandleCount, 8);
    EXPECT_EQ(CountOf<CQBrushVertex_Manipulator>(doc->GetManipulatorList()), 8);
    for (int i = 0; i < 8; ++i) {
        CQBrushVertex_Manipulator* h = brush->m_vertexHandles[size_t(i)];
        EXPECT_EQ(h->m_position, &brush->m_vertices[size_t(i)]);
        EXPECT_EQ(h->m_brush, brush.p);
        EXPECT_EQ(h->m_boxSize, 5.0f);
        EXPECT_EQ(h->m_color, 0xff00ff00u);
        EXPECT_EQ(h->m_hoverColor, 0xff4de6f2u);
        EXPECT_EQ(h->GetViewFlags(), -129);
    }
    doc->AddObjectToMap(brush.p);
    EXPECT_EQ(brush->m_vertexHandleCount, 0);
    EXPECT_EQ(CountOf<CQBrushVertex_Manipulator>(doc->GetManipulatorList()), 0);

    doc->AddObjectToSelection(brush.p);
    brush->SetVisible(doc.get(), false);  // hiding takes every handle away
    EXPECT_EQ(Count(doc->GetManipulatorList()) + Count(doc->GetSelectedManipulatorList()), 0);
    doc->DetachObject(brush.p);
    EXPECT_EQ(brush->m_pickHandle, nullptr);
}

TEST_F(BrushDoc, SpecialTexturesOfQuake2FacesByTheirFlags)
{
    CShader* named = AddShader("e1u1/wall");
    CShader* hint = AddShader("hint");
    CShader* skip = AddShader("skip");
    AddShader("nodraw");
    CShader* clip = AddShader("clip");
    CShader* clipMon = AddShader("clip_mon");
    struct Case {
        int gameKind, surface, contents;
        CShader* shown;
    } cases[] = {
        {CQBrush::kQuake2, 0, 0, named},          {CQBrush::kQuake2, 0x300, 0, hint},
        {CQBrush::kQuake2, 0x200, 0x10000, skip}, {CQBrush::kQuake2, 0, 0x30000, clip},
        {CQBrush::kQuake2, 0, 0x20000, clipMon},  {CQBrush::kQuake, 0x100, 0x10000, named},
        {CQBrush::kQuake3, 0x100, 0, named},
    };
    for (const Case& c : cases) {
        BrushPtr brush = FinishedCube(c.gameKind);
        CQBrush::BrushFace_t& face = brush->m_faces[0];
        face.m_textureName = "e1u1/wall";
        face.SetQuake2Numbers(c.surface, c.contents, 0);
        face.ResolveShader(*brush.p, doc.get());
        EXPECT_EQ(face.m_shader, c.shown) << c.gameKind << " " << c.surface << " " << c.contents;
        EXPECT_EQ(face.m_textureName, "e1u1/wall");
        // A clone resolves its shaders again by the same rule.
        face.m_shader = nullptr;
        BrushPtr copy(static_cast<CQBrush*>(brush->Clone()));
        EXPECT_EQ(copy->m_faces[0].m_shader, c.shown);
    }
}

TEST_F(BrushDoc, PropertyListLinksTheSelectedFacesOwnProperties)
{
    struct Case {
        int gameKind;
        int perFace;
    } cases[] = {{CQBrush::kQuake, 5}, {CQBrush::kQuake2, 8}, {CQBrush::kQuake3, 8}};
    for (const Case& c : cases) {
        BrushPtr brush = FinishedCube(c.gameKind);
        doc->SetEditingFaces(false);
        EXPECT_EQ(brush->GetPropList(doc.get()), nullptr);
        doc->SetEditingFaces(true);
        brush->SetFaceSelected(1, true);
        brush->SetFaceSelected(4, true);
        CLinkedList<CObjProp>* list = brush->GetPropList(doc.get());
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->owns);
        std::vector<CObjProp*> props;
        for (CObjProp* p = list->head; p; p = static_cast<CObjProp*>(p->next))
            props.push_back(p);
        ASSERT_EQ(int(props.size()), 2 * c.perFace);
        for (int i = 0; i < c.perFace; ++i) {
            EXPECT_EQ(props[size_t(i)], brush->m_faces[1].m_props.Get(CBrushFaceProps::Index(i)));
            EXPECT_EQ(props[size_t(c.perFace + i)], brush->m_faces[4].m_props.Get(CBrushFaceProps::Index(i)));
        }
        EXPECT_FALSE(brush->m_faces[0].m_props.AreMade());
        // Asking again rebuilds the list without freeing anything.
        brush->SetFaceSelected(1, false);
        list = brush->GetPropList(doc.get());
        EXPECT_EQ(list->head, brush->m_faces[4].m_props.Get(CBrushFaceProps::kXShift));
    }
}

TEST_F(BrushDoc, EditingFacePropertiesChangesTheSelectedFacesOnly)
{
    CShader* hint = AddShader("hint");
    BrushPtr brush = FinishedCube(CQBrush::kQuake2);
    doc->SetEditingFaces(true);
    brush->SetFaceSelected(4, true);  // the top face
    const CQBrush::BrushFace_t& top = brush->m_faces[4];
    const CQBrush::BrushFace_t& other = brush->m_faces[0];
    const float topS = top.m_points[0].m_st.x, otherS = other.m_points[0].m_st.x;
    CObjProp edit;

    edit.SetName("X Shift");  // names compare without case
    edit.SetInt(16);
    brush->SetPropA(doc.get(), &edit);
    EXPECT_EQ(top.m_xShift, 16.0f);
    EXPECT_EQ(top.m_points[0].m_st.x, topS + 16);
    EXPECT_EQ(other.m_points[0].m_st.x, otherS);
    EXPECT_STREQ(brush->m_faces[4].m_props.Get(CBrushFaceProps::kXShift)->GetString(), "16");

    edit.SetName("x scale");
    edit.SetFloat(2);
    brush->SetPropA(doc.get(), &edit);
    EXPECT_EQ(top.m_xScale, 2.0f);
    EXPECT_FLOAT_EQ(top.m_points[0].m_st.x, brush->m_vertices[size_t(top.m_points[0].m_vertex)].x / 2 + 16);

    edit.SetName("surface flags");
    edit.SetInt(0x100);
    brush->SetPropA(doc.get(), &edit);
    EXPECT_EQ(top.m_surfaceFlags, 0x100);
    EXPECT_EQ(top.m_shader, hint);
    EXPECT_EQ(other.m_surfaceFlags, 0);

    edit.SetName("value");
    edit.SetInt(250);
    brush->SetPropA(doc.get(), &edit);
    EXPECT_EQ(top.m_value, 250);

    edit.SetName("unknown");
    edit.SetInt(9);
    brush->SetPropA(doc.get(), &edit);
    doc->SetEditingFaces(false);
    edit.SetName("value");
    brush->SetPropA(doc.get(), &edit);  // not editing faces: nothing
    EXPECT_EQ(top.m_value, 250);
}

TEST_F(BrushDoc, PaintingRepaintingAndSelectingByTexture)
{
    CShader* stone = AddShader("stone", 32, 32);
    CShader* metal = AddShader("metal");
    BrushPtr brush = FinishedCube(CQBrush::kQuake);
    doc->AddObjectToMap(brush.p);

    brush->SetShaderName("stone", doc.get());  // object mode: every face
    for (int f = 0; f < 6; ++f) {
        EXPECT_EQ(brush->m_faces[size_t(f)].m_textureName, "stone");
        EXPECT_EQ(brush->m_faces[size_t(f)].m_shader, stone);
    }
    EXPECT_FLOAT_EQ(brush->GetRenderMesh(0, nullptr)->m_texCoords[0].x, brush->m_faces[0].m_points[0].m_st.x / 32);

    // Face mode paints the selected faces of every selected brush, once.
    doc->AddObjectToSelection(brush.p);
    doc->SetEditingFaces(true);
    brush->SetFaceSelected(2, true);
    brush->SetShaderName("metal", doc.get());
    brush->SetShaderName("metal", doc.get());
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(brush->m_faces[size_t(f)].m_shader, f == 2 ? metal : stone);

    // Repainting by name finds the texture again for matching faces.
    brush->m_faces[0].m_shader = nullptr;
    brush->m_faces[2].m_shader = nullptr;
    brush->RepaintShader("STONE", doc.get());
    EXPECT_EQ(brush->m_faces[0].m_shader, stone);
    EXPECT_EQ(brush->m_faces[2].m_shader, nullptr);

    // In face mode exactly the matching faces end up selected.
    brush->SelectByShader("Metal", doc.get());
    for (int f = 0; f < 6; ++f)
        EXPECT_EQ(brush->m_faces[size_t(f)].m_selected, f == 2);
    brush->SelectByShader("", doc.get());
    EXPECT_TRUE(brush->m_faces[2].m_selected);
    doc->DetachObject(brush.p);
}

TEST_F(BrushDoc, SelectingByTextureInObjectModeSelectsTheBrushOnce)
{
    AddShader("stone");
    BrushPtr brush = FinishedCube();
    brush->PaintFaces("stone", nullptr);
    doc->AddObjectToMap(brush.p);
    brush->SelectByShader("stone", doc.get());
    EXPECT_TRUE(brush->IsSelected());
    EXPECT_EQ(doc->GetSelectedObjectList()->head, brush.p);
    EXPECT_EQ(doc->GetSelectedObjectList()->tail, brush.p);
    doc->DetachObject(brush.p);
}

TEST_F(BrushDoc, FaceChangeMovesShiftsAndReprojectsOnScale)
{
    BrushPtr brush = FinishedCube();
    brush->SetFaceSelected(4, true);
    CQBrush::BrushFaceChange_t change;
    change.m_xShift = 8;
    change.m_yShift = -2;
    const float s = brush->m_faces[4].m_points[1].m_st.x, t = brush->m_faces[4].m_points[1].m_st.y;
    EXPECT_EQ(CQBrush::ApplyFaceChangeCallback(brush.p, &change, doc.get()), 0);
    EXPECT_EQ(brush->m_faces[4].m_points[1].m_st.x, s + 8);
    EXPECT_EQ(brush->m_faces[4].m_points[1].m_st.y, t - 2);
    EXPECT_EQ(brush->m_faces[4].m_xShift, 8.0f);
    EXPECT_FLOAT_EQ(brush->m_faces[4].m_props.GetFloat(CBrushFaceProps::kXShift), 8.0f);
    EXPECT_EQ(brush->m_faces[0].m_xShift, 0.0f);

    CQBrush::BrushFaceChange_t turn;
    turn.m_rotation = 90;
    CQBrush::ApplyFaceChangeCallback(brush.p, &turn, doc.get());
    const vec3& v = brush->m_vertices[size_t(brush->m_faces[4].m_points[1].m_vertex)];
    EXPECT_EQ(brush->m_faces[4].m_rotation, 90.0f);
    EXPECT_EQ(brush->m_faces[4].m_points[1].m_st.x, v.y + 8);
    EXPECT_EQ(brush->m_faces[4].m_points[1].m_st.y, v.x - 2);

    DocBox box(vec3(0, 0, 0), vec3(1, 1, 1));
    EXPECT_EQ(CQBrush::ApplyFaceChangeCallback(&box, &change, doc.get()), 0);  // not a brush: nothing
}

namespace {
// What a brush's mesh shows, as values; each polygon names its face by index.
struct MeshValues {
    struct Poly {
        int face;
        std::vector<uint16_t> indices;
        CShader* shader;
        bool ownColor;
        uint32_t color;
    };
    std::vector<vec3> positions, normals, tangentS, tangentT;
    std::vector<vec2> texCoords;
    std::vector<uint32_t> colors;
    std::vector<Poly> polys;
    uint32_t wire2D, wire3D, shaded;
};

MeshValues ValuesOf(CQBrush& brush)
{
    const CRenderMesh& mesh = *brush.GetRenderMesh(0, nullptr);
    MeshValues v;
    const int n = mesh.m_vertexCount;
    v.positions.assign(mesh.m_positions, mesh.m_positions + n);
    v.normals.assign(mesh.m_normals, mesh.m_normals + n);
    v.tangentS.assign(mesh.m_tangentS, mesh.m_tangentS + n);
    v.tangentT.assign(mesh.m_tangentT, mesh.m_tangentT + n);
    v.texCoords.assign(mesh.m_texCoords, mesh.m_texCoords + n);
    v.colors.assign(mesh.m_colors, mesh.m_colors + n);
    for (CRenderMesh::poly_s* p = mesh.m_polys.head; p; p = static_cast<CRenderMesh::poly_s*>(p->next)) {
        int face = -1;
        for (int f = 0; f < brush.m_faceCount; ++f)
            if (p->m_pickName == &brush.m_faces[size_t(f)])
                face = f;
        v.polys.push_back({face, std::vector<uint16_t>(p->m_indices, p->m_indices + p->m_indexCount), p->m_shader,
                           p->m_ownColor, p->m_color});
    }
    v.wire2D = mesh.m_color2DWire;
    v.wire3D = mesh.m_color3DWire;
    v.shaded = mesh.m_color3DShaded;
    return v;
}

bool Same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
bool Same(const vec2& a, const vec2& b) { return a.x == b.x && a.y == b.y; }
bool Same(uint32_t a, uint32_t b) { return a == b; }

template <class T>
std::string ArrayDifference(const char* what, const std::vector<T>& a, const std::vector<T>& b)
{
    if (a.size() != b.size())
        return std::string(what) + " count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (size_t k = 0; k < a.size(); ++k)
        if (!Same(a[k], b[k]))
            return std::string(what) + " of vertex " + std::to_string(k);
    return "";
}

// Empty when the two meshes show the same, else the first thing that differs.
std::string FirstDifference(const MeshValues& a, const MeshValues& b)
{
    for (const std::string& d :
         {ArrayDifference("position", a.positions, b.positions), ArrayDifference("normal", a.normals, b.normals),
          ArrayDifference("s tangent", a.tangentS, b.tangentS), ArrayDifference("t tangent", a.tangentT, b.tangentT),
          ArrayDifference("texture coordinate", a.texCoords, b.texCoords),
          ArrayDifference("colour", a.colors, b.colors)})
        if (!d.empty())
            return d;
    if (a.polys.size() != b.polys.size())
        return "polygon count";
    for (size_t i = 0; i < a.polys.size(); ++i) {
        const MeshValues::Poly &p = a.polys[i], &q = b.polys[i];
        if (p.face != q.face || p.face < 0)
            return "face of polygon " + std::to_string(i);
        if (p.indices != q.indices)
            return "indices of polygon " + std::to_string(i);
        if (p.shader != q.shader || p.ownColor != q.ownColor || p.color != q.color)
            return "texture or colour of polygon " + std::to_string(i);
    }
    if (a.wire2D != b.wire2D || a.wire3D != b.wire3D || a.shaded != b.shaded)
        return "mesh colours";
    return "";
}

// The copy an undo restore or an animation snapshot takes back.
struct CopyAccess : CQBrush {
    using CQBrush::CopyObject;
};
}  // namespace

TEST_F(BrushDoc, MeshAfterAChangeIsTheMeshOfAFreshBrushOfTheSameFaces)
{
    CShader* stone = AddShader("stone", 32, 16);
    AddShader("metal", 64, 64);
    COrvexDoc* d = doc.get();
    auto selectTop = [d](CQBrush& b) {
        d->SetEditingFaces(true);
        b.SetFaceSelected(4, true);
    };
    auto moveAll = [](CQBrush& b) {
        for (int i = 0; i < b.m_vertexCount; ++i)
            b.m_vertices[size_t(i)] += vec3(16, 0, 8);
        b.UpdateGeometry();
    };
    struct Case {
        const char* what;
        std::function<void(CQBrush&)> change;
    } cases[] = {
        {"moved", moveAll},
        {"moved with the texture locked",
         [&](CQBrush& b) {
             b.m_lockTexture = true;
             moveAll(b);
         }},
        {"one vertex dragged",
         [](CQBrush& b) {
             b.m_vertices[0].z += 5;
             b.UpdateGeometry();
         }},
        {"every face painted", [d](CQBrush& b) { b.SetShaderName("metal", d); }},
        {"one face given a texture",
         [&](CQBrush& b) {
             selectTop(b);
             CQBrush::BrushFaceChange_t change;
             change.m_textureName = "metal";
             CQBrush::ApplyFaceChangeCallback(&b, &change, d);
         }},
        {"one face turned",
         [&](CQBrush& b) {
             selectTop(b);
             CQBrush::BrushFaceChange_t change;
             change.m_rotation = 30;
             CQBrush::ApplyFaceChangeCallback(&b, &change, d);
         }},
        {"x scale of a face edited",
         [&](CQBrush& b) {
             selectTop(b);
             CObjProp edit;
             edit.SetName("x scale");
             edit.SetFloat(2);
             b.SetPropA(d, &edit);
         }},
        {"one face lost its texture", [](CQBrush& b) {
             b.m_faces[1].m_textureName = "missing";
             b.m_faces[1].m_shader = nullptr;
             b.UpdateRenderTexCoords();
         }},
        {"faces selected",
         [](CQBrush& b) {
             b.SelectAllFaces();
             b.SetFaceSelected(1, false);
         }},
        {"owned by an entity", [](CQBrush& b) { b.SetOwnerUID(7); }},
        {"welded after a vertex met its neighbour",
         [](CQBrush& b) {
             const CQBrush::BrushFace_t& face = b.m_faces[0];
             b.m_vertices[size_t(face.m_points[0].m_vertex)] = b.m_vertices[size_t(face.m_points[1].m_vertex)];
             CQBrushWeld::WeldVerts(b, nullptr, 0.1f, false);
         }},
        {"copied back from a larger cube",
         [&](CQBrush& b) {
             BrushPtr larger = FinishedCube(CQBrush::kQuake, 48);
             larger->PaintFaces("stone", stone);
             void (CQBrush::*copy)(CMapObject*, COrvexDoc*) = &CopyAccess::CopyObject;
             (b.*copy)(larger.p, d);
         }},
        {"read from a record of another brush",
         [](CQBrush& b) {
             BrushPtr tetra = Build({Plane(vec3(0, 0, -1), 0), Plane(vec3(-1, 0, 0), 0), Plane(vec3(0, -1, 0), 0),
                                     Plane(vec3(0.57735f, 0.57735f, 0.57735f), 30)});
             tetra->ComputeFacePlanes();
             for (int f = 0; f < tetra->m_faceCount; ++f)
                 tetra->m_faces[size_t(f)].UpdateTexCoords(*tetra.p);
             CMemFile file;
             tetra->WriteToFile(&file, nullptr, 1);
             file.Seek(0);
             ASSERT_TRUE(b.ReadFromFile(&file, nullptr, 1));
         }},
    };
    for (const Case& c : cases) {
        BrushPtr brush = FinishedCube();
        // Nothing is drawn yet, so nothing is made.
        EXPECT_FALSE(brush->IsRenderMeshCurrent()) << c.what;
        brush->PaintFaces("stone", stone);
        const MeshValues before = ValuesOf(*brush.p);
        EXPECT_TRUE(brush->IsRenderMeshCurrent()) << c.what;
        c.change(*brush.p);
        d->SetEditingFaces(false);
        const MeshValues after = ValuesOf(*brush.p);
        BrushPtr fresh(static_cast<CQBrush*>(brush->Clone()));
        fresh->SetOwnerUID(brush->GetOwnerUID());  // copies start free
        EXPECT_FALSE(fresh->IsRenderMeshCurrent()) << c.what;
        EXPECT_EQ(FirstDifference(after, ValuesOf(*fresh.p)), "") << c.what;
        EXPECT_NE(FirstDifference(before, after), "") << c.what << ": the change shows";
    }
}
