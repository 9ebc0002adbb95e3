// Entity meshes, the shared menu and the mouse, on a headless document with
// recording view services.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/IMapViewServices.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/RTexture.h"
#include "editor/sdk/TexCache.h"
#include "foundation/CCmdUI.h"
#include "foundation/tests/ImageFixtures.h"

namespace {

// Definitions for the tests. light has a box size, a colour and three keys with defaults.
// bare_light has nothing. torch's icon file is written by SetUp, while lost_icon's is never
// written. bright's colour lies outside 0..1. door has the owner attribute.
const char* const kEntities =
    "light : \"Light\" { $att box size \"-4 -4 -4 4 4 4\" color \"1 0.5 0\" "
    "$key light_size : \"Size\" = \"1 2 4\" : vector "
    "$key function_range : \"Range\" = \"0 32\" : string "
    "$key light_flags : \"Flags\" = \"0\" : integer }\n"
    "bare_light : \"Bare\" { }\n"
    "torch : \"Torch\" { $att icon \"/icons/torch.tga\" = \"16 8\" }\n"
    "lost_icon : \"Lost\" { $att icon \"/icons/none.tga\" = \"16 16\" }\n"
    "bright : \"Bright\" { $att box color \"2 -1 0.5\" }\n"
    "door : \"Door\" { $att owner true }\n";

// Views are plain addresses; each has a kind and an "Icons" toggle.
CMapView* const kTopView = reinterpret_cast<CMapView*>(0x10);
CMapView* const kCameraView = reinterpret_cast<CMapView*>(0x20);

// Installs itself as the map view services for its lifetime and puts the previous ones back when
// destroyed. It answers view kind, the icon toggle and facing axes from fixed values, and records
// drag-selection and release calls as text.
class RecordingViews : public IMapViewServices {
public:
    explicit RecordingViews(COrvexDoc* doc) : m_doc(doc), m_previous(MapView_SetServices(this)) {}
    ~RecordingViews() override { MapView_SetServices(m_previous); }

    // Only kCameraView answers the camera kind; every other view, kTopView included, answers the
    // 2D kind.
    int GetViewKind(CMapView* view) override { return view == kCameraView ? kViewCamera : kViewTopKind; }
    bool GetShowIcons(CMapView*) override { return showIcons; }
    // As a front view's: y across the screen along X, z up it along Z.
    void GetFacingAxes(CMapView*, vec3* y, vec3* z) override
    {
        *y = vec3(1.0f, 0.0f, 0.0f);
        *z = vec3(0.0f, 0.0f, 1.0f);
    }
    COrvexDoc* GetDocument(CMapView*) override { return m_doc; }
    // Each call appends "begin x,y" or "drag x,y", so a test can compare the whole sequence at
    // once.
    void BeginDragSel(CMapView*, int x, int y, int) override { calls.push_back("begin " + Point(x, y)); }
    bool DragSel(CMapView*, int x, int y, int) override
    {
        calls.push_back("drag " + Point(x, y));
        return true;
    }
    // Keeps the menu it was handed so a test can check which menu object was shown.
    void DisplayObjectMenu(CMapView*, int, int, CObjectMenu* menu) override
    {
        calls.push_back("menu");
        shownMenu = menu;
    }
    void ReleaseMouseCapture(CMapView*) override { calls.push_back("release"); }

    static constexpr int kViewCamera = 1;
    static constexpr int kViewTopKind = 32;
    bool showIcons = true;
    std::vector<std::string> calls;
    CObjectMenu* shownMenu = nullptr;

private:
    static std::string Point(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
    COrvexDoc* m_doc;
    IMapViewServices* m_previous;
};

class EntityDisplay : public ::testing::Test {
protected:
    // The torch icon is written into the test folder first; the views are made last because they
    // answer GetDocument with the new document.
    void SetUp() override
    {
        guard.folder.Write("icons/torch.tga", MakeTGA(2, 24, 8, 8, true));
        TC_Init();
        doc = guard.NewDoc();
        ASSERT_NE(nullptr, doc);
        views = std::make_unique<RecordingViews>(doc.get());
    }
    // The views are released first, restoring the previous services while the document still
    // exists; the texture cache is purged after the document is gone.
    void TearDown() override
    {
        views.reset();
        doc.reset();
        TC_PurgeAll();
    }

    // Builds an entity from a key list holding only classname, so any other key it has comes from
    // its class definition. A selected entity goes straight into the selection; any other into the
    // map.
    CEntity* Place(const char* className, const vec3& origin = vec3(), bool selected = false)
    {
        CLinkedList<CEntKey> keys(true);
        auto* key = new CEntKey;
        key->SetName("classname");
        key->SetKeyValue(className);
        keys.AddItem(key);
        auto* e = static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys));
        e->SetObjectWorldPos(origin, doc.get());
        if (selected)
            doc->AddObjectToSelection(e);
        else
            doc->AddObjectToMap(e);
        return e;
    }

    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }

    DocGameGuard guard{kEntities};
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<RecordingViews> views;
};

// A selected light shows three meshes in a 2D view, and in the camera view until view lighting is
// on, then one. An unselected light or a bare one shows one. door shows none. torch shows one
// icon, which vanishes when icons are hidden.
TEST_F(EntityDisplay, MeshCountsFollowTheKindSelectionAndToggles)
{
    CEntity* light = Place("light", vec3(), true);
    CEntity* other = Place("light");
    CEntity* bare = Place("bare_light", vec3(), true);
    CEntity* torch = Place("torch");
    CEntity* door = Place("door");
    EXPECT_EQ(3, light->GetNumRenderMeshes(kTopView));
    EXPECT_EQ(3, light->GetNumRenderMeshes(kCameraView));
    doc->SetViewLightingFlag(true);
    EXPECT_EQ(1, light->GetNumRenderMeshes(kCameraView));
    EXPECT_EQ(3, light->GetNumRenderMeshes(kTopView));
    EXPECT_EQ(1, other->GetNumRenderMeshes(kTopView));
    EXPECT_EQ(1, bare->GetNumRenderMeshes(kTopView));
    EXPECT_EQ(0, door->GetNumRenderMeshes(kTopView));
    EXPECT_EQ(1, torch->GetNumRenderMeshes(kTopView));
    views->showIcons = false;
    EXPECT_EQ(0, torch->GetNumRenderMeshes(kTopView));

    // Selected: the box, the wire box, the solid box; anything else the box.
    EXPECT_EQ(light->GetBoxMesh(), light->GetRenderMesh(0, kTopView));
    EXPECT_EQ(light->GetWireLightBox(), light->GetRenderMesh(1, kTopView));
    EXPECT_EQ(light->GetSolidLightBox(), light->GetRenderMesh(2, kTopView));
    // Index 5 lies past the three meshes, yet it still answers the box.
    EXPECT_EQ(light->GetBoxMesh(), light->GetRenderMesh(5, kTopView));
}

TEST_F(EntityDisplay, LightBoxesSpanTheSizeTimesHalfTheRange)
{
    // Origin x 100 with half the range 16 and light_size 1 2 4: the solid box spans 84..116 on X,
    // 16 x 2 = 32 either way on Y, and 16 x 4 = 64 either way on Z.
    CEntity* light = Place("light", vec3(100.0f, 0.0f, 0.0f), true);
    ASSERT_TRUE(light->LightBoxesValid());
    CRenderMesh* solid = light->GetSolidLightBox();
    CRenderMesh* wire = light->GetWireLightBox();
    ASSERT_EQ(8, solid->m_vertexCount);
    // The extremes over the eight vertices give the box's bounds.
    vec3 lo = solid->m_positions[0], hi = solid->m_positions[0];
    for (int i = 0; i < 8; ++i)
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], solid->m_positions[i][a]);
            hi[a] = std::max(hi[a], solid->m_positions[i][a]);
        }
    // h = 32 / 2; light_size 1 2 4.
    EXPECT_EQ(Vec(vec3(84.0f, -32.0f, -64.0f)), Vec(lo));
    EXPECT_EQ(Vec(vec3(116.0f, 32.0f, 64.0f)), Vec(hi));
    EXPECT_EQ(CRenderMesh::kTriangles, solid->m_kind);
    EXPECT_EQ(CRenderMesh::kLineStrips, wire->m_kind);
    EXPECT_EQ(0x20FFFF00u, solid->m_color2DWire);
    EXPECT_EQ(0xFFFFFFFFu, wire->m_color3DShaded);
    EXPECT_EQ(nullptr, solid->m_pickName);
    EXPECT_TRUE(solid->m_2DVariant);
    EXPECT_FALSE(solid->m_acceptsTint);
    EXPECT_FALSE(wire->m_2DVariant);

    // The loop keeps reading the solid pointer fetched above, so each rebuild by SetPropA must
    // keep that same mesh object. The reach on X follows only the second number of function_range:
    // "0 32" gives 16, "0 8" gives 4, and a missing second number gives 0.
    struct Case {
        const char* key;
        const char* value;
        bool valid;
        uint32_t colour;
        float reachX;
    } const cases[] = {
        {"light_flags", "1", true, 0x2000228Fu, 16.0f},
        {"light_flags", "2", true, 0x20FFFF00u, 16.0f},
        {"function_range", "0 8", true, 0x20FFFF00u, 4.0f},
        // One number: the missing second one reads as 0.
        {"function_range", "40", true, 0x20FFFF00u, 0.0f},
    };
    for (const Case& c : cases) {
        CObjProp change;
        change.SetName(c.key);
        change.SetString(c.value);
        light->SetPropA(doc.get(), &change);
        EXPECT_EQ(c.valid, light->LightBoxesValid()) << c.key << "=" << c.value;
        EXPECT_EQ(c.colour, solid->m_color2DWire) << c.key << "=" << c.value;
        float maxX = -1e9f;
        for (int i = 0; i < solid->m_vertexCount; ++i)
            maxX = std::max(maxX, solid->m_positions[i].x);
        EXPECT_FLOAT_EQ(100.0f + c.reachX, maxX) << c.key << "=" << c.value;
    }

    // The boxes follow the origin.
    light->SetObjectWorldPos(vec3(), doc.get());
    float maxX = -1e9f;
    for (int i = 0; i < solid->m_vertexCount; ++i)
        maxX = std::max(maxX, solid->m_positions[i].x);
    EXPECT_FLOAT_EQ(0.0f, maxX);
}

// Deleting function_range alone rebuilds nothing; the light_size change afterwards does. Without
// the range the boxes are invalid, and the selected light falls back to the box mesh alone.
TEST_F(EntityDisplay, ALightWithoutItsKeysHasNoBoxes)
{
    CEntity* light = Place("light", vec3(), true);
    CObjProp* range = CObjProp::FindProp(light->GetKeys(), "function_range");
    ASSERT_NE(nullptr, range);
    light->GetKeys()->DeleteItem(range);
    CObjProp touch;
    touch.SetName("light_size");
    touch.SetString("1 1 1");
    light->SetPropA(doc.get(), &touch);
    EXPECT_FALSE(light->LightBoxesValid());
    EXPECT_EQ(1, light->GetNumRenderMeshes(kTopView));
}

// 0.5 x 255 = 127.5 becomes 127, so the fraction is dropped. Channels outside 0..1 become 255 or 0
// in the word, while the material keeps the unclamped red, 2. A class with no definition gets the
// fixed word shown and red 0.
TEST_F(EntityDisplay, BoxColoursAreBytesOfTheDefinitionColour)
{
    struct Case {
        const char* className;
        uint32_t word;
        float red;
    } const cases[] = {
        {"light", 0xFF007FFFu, 1.0f},   // (1, 0.5, 0): green 127
        {"bright", 0xFF7F00FFu, 2.0f},  // (2, -1, 0.5): clamped to 255 and 0
        {"no_such_class", 0xFFFF0000u, 0.0f},
    };
    for (const Case& c : cases) {
        CEntity* e = Place(c.className, vec3(8.0f, 0.0f, 0.0f));
        CRenderMesh* box = e->GetBoxMesh();
        EXPECT_EQ(c.word, box->m_color2DWire) << c.className;
        EXPECT_EQ(c.word, box->m_color3DShaded) << c.className;
        EXPECT_FLOAT_EQ(c.red, box->m_material[0]) << c.className;
        EXPECT_EQ(e, box->m_pickName) << c.className;
        EXPECT_TRUE(box->m_2DVariant && box->m_acceptsTint && box->m_draw3DWire) << c.className;
    }
}

TEST_F(EntityDisplay, TheIconFacesTheViewAndAMissingImageFallsBackToTheBox)
{
    // The torch sits at z 10, which places the icon's corners around (0, 0, 10).
    CEntity* torch = Place("torch", vec3(0.0f, 0.0f, 10.0f));
    ASSERT_NE(-1, torch->GetIconImage());
    CRenderMesh* icon = torch->GetRenderMesh(0, kTopView);
    ASSERT_EQ(torch->GetIconMesh(), icon);
    ASSERT_NE(nullptr, torch->GetIconTexture());
    EXPECT_EQ(torch->GetIconTexture(), icon->m_texture);
    EXPECT_EQ(torch->GetIconImage(), torch->GetIconTexture()->ownerData);
    // The 16 x 8 icon is 16 across and 8 up: a = Z x 4 = (0, 0, 4), b = Y x 8 = (8, 0, 0).
    const V3 corners[4] = {{8, 0, 14}, {-8, 0, 14}, {-8, 0, 6}, {8, 0, 6}};
    // Corners run +b+a, -b+a, -b-a, +b-a from the origin, so (0,0,10) + (8,0,0) + (0,0,4) = (8, 0,
    // 14) comes first. The two triangles share the 0 to 2 diagonal.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(corners[i], Vec(icon->m_positions[i])) << i;
    const uint16_t indices[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(indices[i], icon->m_indices[i]);
    EXPECT_EQ(2, icon->m_primitiveCount);
    // Corner 2, at -b-a, takes texture coordinate (1, 1).
    EXPECT_FLOAT_EQ(1.0f, icon->m_texCoords[2].x);
    EXPECT_FLOAT_EQ(1.0f, icon->m_texCoords[2].y);
    EXPECT_TRUE(icon->m_2DVariant && icon->m_acceptsTint);
    EXPECT_FALSE(icon->m_draw3DWire);
    EXPECT_EQ(torch, icon->m_pickName);
    // With the icon in slot 0, the box follows at index 1.
    EXPECT_EQ(torch->GetBoxMesh(), torch->GetRenderMesh(1, kTopView));

    // Without the missing-texture image nothing loads: the box is drawn.
    CEntity* lost = Place("lost_icon");
    // -1 marks an icon with no loaded image.
    EXPECT_EQ(-1, lost->GetIconImage());
    EXPECT_EQ(lost->GetBoxMesh(), lost->GetRenderMesh(0, kTopView));
}

// Derives from CEntity only so that the protected GenTriMeshTXSpaceVecs can be called from a test.
class TangentProbe : public CEntity {
public:
    using CEntity::GenTriMeshTXSpaceVecs;
};

// A 4 x 4 quad in the XY plane whose s runs along X and whose t runs along Y. Each vertex's S
// tangent must lie along X with unit length, and each T tangent along Y; the sign is not checked.
TEST_F(EntityDisplay, TangentsOfAFlatQuadFollowItsTextureAxes)
{
    CRenderMesh mesh;
    mesh.AllocMesh(4, 2);
    const vec3 p[4] = {vec3(0, 0, 0), vec3(4, 0, 0), vec3(4, 4, 0), vec3(0, 4, 0)};
    const vec2 st[4] = {vec2(0, 0), vec2(1, 0), vec2(1, 1), vec2(0, 1)};
    const uint16_t idx[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 4; ++i) {
        mesh.m_positions[i] = p[i];
        mesh.m_normals[i] = vec3(0, 0, 1);
        mesh.m_texCoords[i] = st[i];
    }
    for (int i = 0; i < 6; ++i)
        mesh.m_indices[i] = idx[i];
    TangentProbe::GenTriMeshTXSpaceVecs(&mesh);
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(1.0f, std::fabs(mesh.m_tangentS[i].x), 1e-5f) << i;
        EXPECT_NEAR(1.0f, std::fabs(mesh.m_tangentT[i].y), 1e-5f) << i;
        EXPECT_NEAR(1.0f, mesh.m_tangentS[i].length(), 1e-5f) << i;
    }
    mesh.FreeMesh();
}

TEST_F(EntityDisplay, ClickingSelectsWithTheCtrlUndoRule)
{
    // UndoCount is cumulative over the whole test: only a plain click that replaces a selection,
    // or a Ctrl click that removes one, adds a record.
    CEntity* a = Place("light");
    CEntity* b = Place("light");
    // Nothing selected: a plain click records nothing to deselect.
    a->MouseDown(kTopView, 5, 6, 0, nullptr, true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(a->IsDragging());
    EXPECT_EQ(0, UndoCount());
    a->MouseUp(kTopView, 5, 6, 0, nullptr, true);
    EXPECT_FALSE(a->IsDragging());

    // Ctrl adds without an undo record.
    b->MouseDown(kTopView, 1, 1, CEntity::kMouseCtrl, nullptr, true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(0, UndoCount());

    // A plain click on another replaces the selection and records one.
    CEntity* c = Place("light");
    c->MouseDown(kTopView, 1, 1, 0, nullptr, true);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_EQ(1, UndoCount());

    // Ctrl on a selected entity deselects it, recorded.
    c->MouseDown(kTopView, 1, 1, CEntity::kMouseCtrl, nullptr, true);
    EXPECT_FALSE(c->IsSelected());
    EXPECT_FALSE(c->IsDragging());
    // The Ctrl deselect also leaves the entity not dragging.
    EXPECT_EQ(2, UndoCount());
}

TEST_F(EntityDisplay, DraggingRunsOnlyInTwoDimensionalViews)
{
    // In the camera view the click selects but starts no drag, so the move reaches no view
    // service.
    CEntity* a = Place("light");
    a->MouseDown(kCameraView, 3, 4, 0, nullptr, true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(a->IsDragging());
    a->MouseMove(kCameraView, 9, 9, 0, nullptr, true);
    EXPECT_TRUE(views->calls.empty());

    // Selected, perspective, no Ctrl: deselected and selected again.
    a->MouseDown(kCameraView, 3, 4, 0, nullptr, true);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_EQ(1, UndoCount());

    // Selected, 2D: the drag starts at once and moves with the mouse.
    a->MouseDown(kTopView, 3, 4, 0, nullptr, true);
    a->MouseMove(kTopView, 7, 8, 0, nullptr, true);
    a->MouseUp(kTopView, 7, 8, 0, nullptr, true);
    // Once MouseUp has released the capture, a later move is ignored and adds nothing to calls.
    a->MouseMove(kTopView, 9, 9, 0, nullptr, true);
    const std::vector<std::string> want = {"begin 3,4", "drag 7,8", "release"};
    EXPECT_EQ(want, views->calls);
    // The 2D press, drag and release add no undo record; the one record is the earlier camera
    // click's.
    EXPECT_EQ(1, UndoCount());
}

// An unselected entity gets no menu. Once it is selected, the single static CEntity::m_EntityMenu
// is pointed at that entity and view and then shown.
TEST_F(EntityDisplay, TheSharedMenuShowsOnlyForSelectedEntities)
{
    CEntity* a = Place("light");
    EXPECT_FALSE(a->PopupMenu(kTopView, 1, 2, 0, nullptr, true));
    EXPECT_EQ(nullptr, views->shownMenu);
    doc->AddObjectToSelection(a);
    ASSERT_TRUE(a->IsSelected());
    EXPECT_TRUE(a->PopupMenu(kTopView, 1, 2, 0, nullptr, true));
    EXPECT_EQ(&CEntity::m_EntityMenu, views->shownMenu);
    EXPECT_EQ(a, CEntity::m_EntityMenu.m_entity);
    EXPECT_EQ(kTopView, CEntity::m_EntityMenu.m_view);

    struct Item {
        int id;
        const char* text;
    } const items[] = {
        {33001, "Grab Texture"}, {33002, "Apply Texture"}, {33003, "Select All w/ Texture"},
        {33000, "@SEP@"}, {35070, "Check Selected Objects For Errors..."}, {33000, "@SEP@"},
        {35009, "Hide Selected"}, {35051, "Show All"}, {35067, "Hide All"}, {33000, "@SEP@"},
        {35007, "Make Group"}, {35008, "Make Group and Hide"}, {35010, "Hide All In Group(s)"},
        {35018, "Show All In Group(s)"}, {35011, "Select All In Group(s)"}, {35023, "Remove From Group(s)"},
    };
    CObjectMenuItem* item = CEntity::m_EntityMenu.GetItems()->head;
    // Items are compared one by one from the head of the list, in order.
    for (const Item& want : items) {
        ASSERT_NE(nullptr, item) << want.text;
        EXPECT_EQ(want.id, item->m_id);
        EXPECT_STREQ(want.text, item->m_text.c_str());
        item = static_cast<CObjectMenuItem*>(item->next);
    }
    EXPECT_EQ(nullptr, item) << "the menu is filled once for all entities";

    // Commands 1 to 3, counted from kFirstId, report disabled while this entity is selected.
    for (int id = 1; id <= 3; ++id) {
        CCmdUI ui(unsigned(CObjectMenu::kFirstId + id));
        CEntity::m_EntityMenu.OnUpdateCmdUI(id, &ui);
        EXPECT_FALSE(ui.IsEnabled()) << id;
    }
}

}  // namespace
