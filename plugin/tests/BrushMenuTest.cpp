// The brush's popup menu and its mouse handling in the views, on a headless
// document with a recording stand-in for the view.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdUI.h"
#include "foundation/C_Tokenizer.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
CMapView* const kView = reinterpret_cast<CMapView*>(0x1);
using Menu = CQBrush::CQBrushParmsMenu;

struct MenuDoc {
    explicit MenuDoc(int game = 0) : fixture(game)
    {
        fixture.AddTexture("base/wall", "wall");
        fixture.AddTexture("base/trim", "trim");
        doc = fixture.NewDoc();
        views = std::make_unique<FakeBrushViews>(doc.get());
        views->menu = &menu;
    }
    QuakeDocFixture fixture;
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<FakeBrushViews> views;
    Menu menu;
    ScriptedPrompts prompts;

    CQBrush* Selected(const vec3& mins, const vec3& maxs)
    {
        CQBrush* b = AddBox(doc.get(), mins, maxs, fixture.Game()->GetGameIndex());
        doc->AddObjectToSelection(b);
        return b;
    }
    void Open(CQBrush* b)
    {
        ASSERT_TRUE(b->OnPopupMenu(kView, 0, 0, 0, &b->m_faces[0]));
    }
    CCmdUI* Update(int id)
    {
        m_ui = std::make_unique<CCmdUI>(unsigned(id));
        menu.OnUpdateCmdUI(id, m_ui.get());
        return m_ui.get();
    }
    std::string Title() { return doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(); }

private:
    std::unique_ptr<CCmdUI> m_ui;
};

// An owner class that repaints what it owns, added to the document's game type.
CEntDef* AddRepaintingClass(COrvexDoc* doc)
{
    const char* text = "func_detail : \"Detail\" { $att owner true $att repaint \"base/trim\" }\n";
    C_Tokenizer t;
    EXPECT_TRUE(t.InitParsing(text, int(strlen(text))));
    auto def = std::make_unique<CEntDef>();
    EXPECT_TRUE(def->Parse(&t, doc->GameDef()));
    doc->GameDef()->EntDefList()->AddItem(def.get());
    return def.release();
}
}  // namespace

TEST(BrushFaceDrag, AVerticalDragChangesTheSelectedFacesByTheModifierUnderOneUndoStep)
{
    struct Case {
        const char* name;
        int flags;
        float xShift, yShift, xScale, yScale, rotation;
        const char* prop;
    };
    const int alt = int(0x80000000u);
    const Case cases[] = {
        {"Control scales", CQBrush::kFlagControl, 0, 0, 1.4f, 1.4f, 0, "x scale"},
        {"Alt rotates", alt, 0, 0, 1, 1, 10, "rotation"},
        {"Shift moves t", CQBrush::kFlagShift, 0, 40, 1, 1, 0, "y shift"},
        {"no key moves s", 0, 40, 0, 1, 1, 0, "x shift"},
        {"Control before Alt", CQBrush::kFlagControl | alt, 0, 0, 1.4f, 1.4f, 0, "x scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MenuDoc t;
        t.views->viewType = CPickObject::kViewPerspective;
        t.views->clientHeight = 200;
        CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
        t.doc->SetEditingFaces(true);
        b->SetFaceSelected(0, true);
        b->SetFaceSelected(2, true);
        const int undo = t.doc->GetUndoRedoManager()->GetUndoHistoryCount();
        b->OnMouseDown(kView, 50, 100, c.flags, &b->m_faces[0]);
        b->OnMouseMove(kView, 50, 99, c.flags, nullptr);  // starts the drag, changes nothing
        EXPECT_EQ(t.views->cursorShown, -1);
        EXPECT_TRUE(t.views->captured);
        b->OnMouseMove(kView, 50, 80, c.flags, nullptr);  // 20 up from the centre
        b->OnMouseMove(kView, 50, 80, c.flags, nullptr);  // the cursor was put back: 20 more
        b->OnMouseUp(kView, 50, 100, c.flags, &b->m_faces[0]);
        EXPECT_EQ(t.views->cursorShown, 0);
        EXPECT_FALSE(t.views->captured);
        EXPECT_EQ(t.doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo + 1);
        EXPECT_EQ(t.Title(), "Manipulate Texture");
        for (int f : {0, 2}) {
            const CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
            EXPECT_FLOAT_EQ(face.m_xShift, c.xShift);
            EXPECT_FLOAT_EQ(face.m_yShift, c.yShift);
            EXPECT_NEAR(face.m_xScale, c.xScale, 1e-5);
            EXPECT_NEAR(face.m_yScale, c.yScale, 1e-5);
            EXPECT_FLOAT_EQ(face.m_rotation, c.rotation);
        }
        EXPECT_FLOAT_EQ(b->m_faces[1].m_xShift, 0.0f);
        EXPECT_TRUE(b->m_faces[0].m_selected && b->m_faces[2].m_selected);  // a drag keeps the face selection
    }
}

TEST(BrushFaceDrag, APlainClickSelectsOnlyTheFaceAndControlClickTakesItOut)
{
    MenuDoc t;
    t.views->viewType = CPickObject::kViewPerspective;
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    t.doc->SetEditingFaces(true);
    b->SelectAllFaces();
    b->OnMouseDown(kView, 0, 0, 0, &b->m_faces[3]);
    b->OnMouseUp(kView, 0, 0, 0, &b->m_faces[3]);
    for (int f = 0; f < b->m_faceCount; ++f)
        EXPECT_EQ(b->m_faces[size_t(f)].m_selected, f == 3) << f;
    b->OnMouseDown(kView, 0, 0, CQBrush::kFlagControl, &b->m_faces[1]);
    b->OnMouseUp(kView, 0, 0, CQBrush::kFlagControl, &b->m_faces[1]);
    EXPECT_TRUE(b->m_faces[1].m_selected && b->m_faces[3].m_selected);
    b->OnMouseDown(kView, 0, 0, CQBrush::kFlagControl, &b->m_faces[3]);
    b->OnMouseUp(kView, 0, 0, CQBrush::kFlagControl, &b->m_faces[3]);
    EXPECT_TRUE(b->m_faces[1].m_selected);
    EXPECT_FALSE(b->m_faces[3].m_selected);
}

TEST(BrushMouse, In2DViewsAPressOnASelectedBrushStartsTheRubberBand)
{
    MenuDoc t;
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* b = AddBox(t.doc.get(), vec3(100, 0, 0), vec3(164, 64, 64));
    a->OnMouseDown(kView, 1, 1, 0, a);
    a->OnMouseMove(kView, 2, 2, 0, a);
    a->OnMouseUp(kView, 2, 2, 0, a);
    EXPECT_EQ(t.views->calls, (std::vector<std::string>{"BeginDragSel", "DragSel", "EndDragSel"}));
    b->OnMouseDown(kView, 1, 1, CQBrush::kFlagControl, b);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    b->OnMouseUp(kView, 1, 1, 0, b);
    b->OnMouseDown(kView, 1, 1, CQBrush::kFlagControl, b);
    EXPECT_FALSE(b->IsSelected());
}

TEST(BrushMenu, ItemStatesAndTexts)
{
    MenuDoc t;
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    b->m_faces[0].m_textureName = "base/trim";
    b->m_faces[0].ResolveShader(*b, t.doc.get());
    t.Open(b);
    EXPECT_EQ(t.views->calls, std::vector<std::string>{"DisplayObjectMenu"});
    EXPECT_EQ(t.menu.m_brush, b);
    EXPECT_EQ(t.menu.m_face, &b->m_faces[0]);
    EXPECT_STREQ(t.Update(Menu::kGrabTexture)->GetText().c_str(), "Grab \"trim\"");
    EXPECT_STREQ(t.Update(Menu::kApplyTexture)->GetText().c_str(),
                 (std::string("Apply \"") + t.doc->SelectedShaderDisplayName() + "\"").c_str());
    // Nothing chosen in the browser: the item names no texture.
    CShader* chosen = t.doc->SelectedShader();
    t.doc->SetSelectedShader(nullptr);
    ASSERT_EQ(t.doc->SelectedShaderDisplayName(), nullptr);
    EXPECT_STREQ(t.Update(Menu::kApplyTexture)->GetText().c_str(), "Apply \"\"");
    t.doc->SetSelectedShader(chosen);
    EXPECT_STREQ(t.Update(Menu::kSelectAllWithTexture)->GetText().c_str(), "Select Objects With \"trim\"");
    t.doc->SetEditingFaces(true);
    EXPECT_STREQ(t.Update(Menu::kSelectAllWithTexture)->GetText().c_str(), "Select Faces With \"trim\"");
    EXPECT_EQ(t.Update(Menu::kEditFaces)->GetCheck(), 1);
    EXPECT_EQ(t.Update(Menu::kEditVerts)->GetCheck(), 0);
    EXPECT_TRUE(t.Update(Menu::kCarve)->IsEnabled());
    EXPECT_TRUE(t.Update(Menu::kLinkToEntity)->IsEnabled());
    EXPECT_FALSE(t.Update(Menu::kUnlinkFromEntity)->IsEnabled());
    // An entity-owned brush in the selection: no carve, no hollow.
    CQBrush* owned = t.Selected(vec3(100, 0, 0), vec3(164, 64, 64));
    owned->SetOwnerUID(12345);
    EXPECT_FALSE(t.Update(Menu::kCarve)->IsEnabled());
    EXPECT_FALSE(t.Update(Menu::kHollow)->IsEnabled());
    EXPECT_TRUE(t.Update(Menu::kLinkToEntity + 3)->IsEnabled());
    // Not selected: no menu.
    t.doc->ClearSelection();
    EXPECT_FALSE(b->OnPopupMenu(kView, 0, 0, 0, nullptr));
}

TEST(BrushMenu, LockTextureEditModesAndSnapToGrid)
{
    MenuDoc t;
    CQBrush* a = t.Selected(vec3(1, 2, 3), vec3(61, 62, 63));
    CQBrush* b = t.Selected(vec3(101, 2, 3), vec3(161, 62, 63));
    t.Open(a);
    t.menu.OnMenuItem(Menu::kLockTexture);
    EXPECT_TRUE(a->m_lockTexture && b->m_lockTexture);
    EXPECT_EQ(t.Update(Menu::kLockTexture)->GetCheck(), 1);

    t.menu.OnMenuItem(Menu::kEditVerts);
    EXPECT_TRUE(t.doc->IsEditingVerts());
    EXPECT_EQ(a->m_vertexHandleCount, 8);
    t.menu.OnMenuItem(Menu::kEditVerts);
    EXPECT_FALSE(t.doc->IsEditingVerts());
    EXPECT_EQ(a->m_vertexHandleCount, 0);
    t.menu.OnMenuItem(Menu::kEditFaces);
    EXPECT_TRUE(t.doc->IsEditingFaces());
    EXPECT_TRUE(a->m_faces[0].m_selected && b->m_faces[5].m_selected);
    t.menu.OnMenuItem(Menu::kEditFaces);
    EXPECT_FALSE(t.doc->IsEditingFaces() || a->m_faces[0].m_selected);

    // From the top view: x and y snap, z does not.
    t.menu.OnMenuItem(Menu::kSnapToGrid);
    EXPECT_EQ(t.Title(), "Snap Selection To Grid");
    EXPECT_FLOAT_EQ(a->m_mins.x, 0.0f);
    EXPECT_FLOAT_EQ(a->m_mins.y, 0.0f);
    EXPECT_FLOAT_EQ(a->m_mins.z, 3.0f);
    EXPECT_FLOAT_EQ(b->m_maxs.x, 160.0f);
    EXPECT_FLOAT_EQ(a->m_faces[0].m_plane.d, 64.0f);
}

TEST(BrushMenu, TextureCommands)
{
    MenuDoc t;
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* other = AddBox(t.doc.get(), vec3(100, 0, 0), vec3(164, 64, 64));
    a->m_faces[2].m_textureName = "base/trim";
    a->m_faces[2].ResolveShader(*a, t.doc.get());
    other->m_faces[4].m_textureName = "base/trim";
    ASSERT_TRUE(a->OnPopupMenu(kView, 0, 0, 0, &a->m_faces[2]));
    t.menu.OnMenuItem(Menu::kGrabTexture);
    EXPECT_STREQ(t.doc->SelectedShaderName(), "base/trim");
    EXPECT_EQ(t.views->calls.back(), "AdjustToViewTexture");

    t.menu.OnMenuItem(Menu::kSelectAllWithTexture);
    EXPECT_TRUE(other->IsSelected());

    t.doc->ClearSelection();
    t.doc->AddObjectToSelection(a);
    t.menu.OnMenuItem(Menu::kApplyTexture);
    EXPECT_EQ(t.Title(), "Paint Selection");
    for (int f = 0; f < a->m_faceCount; ++f)
        EXPECT_STREQ(a->m_faces[size_t(f)].m_textureName.c_str(), "base/trim");
}

TEST(BrushMenu, SelectBrushesWithSameContentsOrSurfaceWalksOnce)
{
    MenuDoc t(1);
    CQBrush* water = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    for (int f = 0; f < water->m_faceCount; ++f)
        water->m_faces[size_t(f)].m_contents = 32;
    water->m_faces[0].m_surfaceFlags = 4;
    CQBrush* alsoWater = AddBox(t.doc.get(), vec3(100, 0, 0), vec3(164, 64, 64), CQBrush::kQuake2);
    alsoWater->m_faces[3].m_contents = 32 | 1;
    CQBrush* sky = AddBox(t.doc.get(), vec3(200, 0, 0), vec3(264, 64, 64), CQBrush::kQuake2);
    sky->m_faces[1].m_surfaceFlags = 4;
    CQBrush* hiddenWater = AddBox(t.doc.get(), vec3(300, 0, 0), vec3(364, 64, 64), CQBrush::kQuake2);
    hiddenWater->m_faces[0].m_contents = 32;
    hiddenWater->SetVisible(t.doc.get(), false);
    CQBrush* plain = AddBox(t.doc.get(), vec3(400, 0, 0), vec3(464, 64, 64), CQBrush::kQuake2);
    t.Open(water);
    const int undo = t.doc->GetUndoRedoManager()->GetUndoHistoryCount();
    t.menu.OnMenuItem(Menu::kSelectSameContents);
    EXPECT_TRUE(alsoWater->IsSelected());
    EXPECT_FALSE(sky->IsSelected() || hiddenWater->IsSelected() || plain->IsSelected());
    t.menu.OnMenuItem(Menu::kSelectSameSurface);
    EXPECT_TRUE(sky->IsSelected());
    EXPECT_FALSE(plain->IsSelected());
    EXPECT_EQ(t.doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo);
    // A brush with no contents asks for solid: the contents-free ones come too.
    t.doc->ClearSelection();
    t.doc->AddObjectToSelection(plain);
    t.Open(plain);
    t.menu.OnMenuItem(Menu::kSelectSameContents);
    EXPECT_TRUE(sky->IsSelected());
    EXPECT_FALSE(water->IsSelected());
}

TEST(BrushMenu, LinkToEntityRepaintsAndOneUndoGivesTheTexturesBackUnlinkUndoes)
{
    MenuDoc t;
    AddRepaintingClass(t.doc.get());
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* b = t.Selected(vec3(100, 0, 0), vec3(164, 64, 64));
    const int aUID = a->GetUID();
    b->m_faces[1].m_textureName = "base/wall";
    t.Open(a);
    // func_door first, then the repainting class.
    t.menu.OnMenuItem(Menu::kLinkToEntity + 1);
    CEntity* entity = nullptr;
    for (CMapObject* o = t.doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o))
            entity = e;
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(entity->GetClassname(), "func_detail");
    EXPECT_EQ(entity->GetOwnedCount(), 2);
    EXPECT_EQ(a->GetOwnerUID(), entity->GetUID());
    EXPECT_STREQ(a->m_faces[0].m_textureName.c_str(), "base/trim");
    EXPECT_STREQ(b->m_faces[1].m_textureName.c_str(), "base/trim");
    EXPECT_EQ(t.Title(), "Link To Entity");

    t.doc->OnEditUndo();
    CQBrush* back = dynamic_cast<CQBrush*>(t.doc->ObjectForUID(aUID));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetOwnerUID(), -1);
    EXPECT_STREQ(back->m_faces[0].m_textureName.c_str(), "base");
    EXPECT_STREQ(dynamic_cast<CQBrush*>(t.doc->ObjectForUID(b->GetUID()))->m_faces[1].m_textureName.c_str(),
                 "base/wall");
    t.doc->OnEditRedo();
    EXPECT_STREQ(dynamic_cast<CQBrush*>(t.doc->ObjectForUID(aUID))->m_faces[0].m_textureName.c_str(), "base/trim");
    EXPECT_NE(dynamic_cast<CQBrush*>(t.doc->ObjectForUID(aUID))->GetOwnerUID(), -1);

    // Unlink: the brushes go free and the entity goes, undoably.
    t.doc->ClearSelection();
    entity = nullptr;
    for (CMapObject* o = t.doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o))
            entity = e;
    ASSERT_NE(entity, nullptr);
    entity->SelectOwnedObjects(t.doc.get());
    EXPECT_TRUE(t.Update(Menu::kUnlinkFromEntity)->IsEnabled());
    t.menu.OnMenuItem(Menu::kUnlinkFromEntity);
    EXPECT_EQ(dynamic_cast<CQBrush*>(t.doc->ObjectForUID(aUID))->GetOwnerUID(), -1);
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 0);
}

TEST(BrushOwnerContents, AnAreaPortalKeepsItsContentsOnlyWhileAnAreaPortalOwnsIt)
{
    MenuDoc t(1);
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    b->m_faces[0].m_contents = 1;
    b->SetAreaportalContents();
    b->UpdateOwnerContents(t.doc.get());  // free with portal contents: repainted
    EXPECT_EQ(b->GetContents() & CQBrush::kContentsAreaPortal, 0);
    EXPECT_STREQ(b->m_faces[0].m_textureName.c_str(), t.doc->SelectedShaderName());
    // Quake brushes are left alone.
    MenuDoc q;
    CQBrush* qb = q.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    qb->SetAreaportalContents();
    qb->UpdateOwnerContents(q.doc.get());
    EXPECT_NE(qb->GetContents() & CQBrush::kContentsAreaPortal, 0);
}
