// The brush's popup menu and its mouse handling in the views, on a headless
// document with a recording stand-in for the view.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CGameDef.h"
#include "editor/model/CLinkUndoRedoAction.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/CCmdUI.h"
#include "foundation/C_Tokenizer.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushFaceChange.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/brush/CUndoRedoLinkRepaint.h"
#include "plugin/quake/CQuake2Map.h"
#include "plugin/quake/CQuake3Map.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/EditGeometry.h"
#include "plugin/tests/FaceLines.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// The same view pointer goes to every mouse and popup call in these tests; nothing here reads
// through it, and what the brush asks of its views is recorded by FakeBrushViews instead.
CMapView* const kView = reinterpret_cast<CMapView*>(0x1);
using Menu = CQBrush::CQBrushParmsMenu;

// A fresh headless document per test: the fixture's game (0 Quake, 1 Quake 2, 2 Quake 3, as the
// format choices below pair them), two textures, the recording views and the menu they hand out.
// Members are destroyed in reverse order of declaration, so the views go before the document they
// were built on, and the document before its fixture.
struct MenuDoc {
    explicit MenuDoc(int game = 0) : fixture(game)
    {
        // base/wall goes in first, and the area-portal undo test asserts it is then the document's
        // selected shader; a document made with no texture added has none selected.
        fixture.AddTexture("base/wall", "wall");
        fixture.AddTexture("base/trim", "trim");
        doc = fixture.NewDoc();
        views = std::make_unique<FakeBrushViews>(doc.get());
        // A popup opened through Open lands in this menu, whose m_brush and m_face then name the
        // brush and the clicked face.
        views->menu = &menu;
    }
    QuakeDocFixture fixture;
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<FakeBrushViews> views;
    Menu menu;
    // Answers for message boxes, queued with ExpectBox; a test checks AllUsed and Shown after the
    // command that should ask.
    ScriptedPrompts prompts;

    // Adds a box brush of the fixture's game type and adds it to the selection, so repeated calls
    // build a selection of several brushes.
    CQBrush* Selected(const vec3& mins, const vec3& maxs)
    {
        CQBrush* b = AddBox(doc.get(), mins, maxs, fixture.Game()->GetGameIndex());
        doc->AddObjectToSelection(b);
        return b;
    }
    // Right-clicks the brush with face 0 as the picked object; OnPopupMenu returns false for an
    // unselected brush, so the brush must be selected first. A failed ASSERT here leaves only this
    // helper, and the calling test goes on.
    void Open(CQBrush* b)
    {
        ASSERT_TRUE(b->OnPopupMenu(kView, 0, 0, 0, &b->m_faces[0]));
    }
    // Asks the menu for the state of one item; each call replaces the previous CCmdUI, so a
    // pointer returned earlier is no longer valid after the next Update.
    CCmdUI* Update(int id)
    {
        m_ui = std::make_unique<CCmdUI>(unsigned(id));
        menu.OnUpdateCmdUI(id, m_ui.get());
        return m_ui.get();
    }
    // Title of the step at the undo position, the one Undo would take back next.
    std::string Title() { return doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(); }

private:
    std::unique_ptr<CCmdUI> m_ui;
};

// An owner class that repaints what it owns, added to the document's game type.
CEntDef* AddRepaintingClass(COrvexDoc* doc)
{
    // One class in game-definition text with owner and repaint attributes; the link test expects
    // brushes linked to it to come out with faces named base/trim.
    const char* text = "func_detail : \"Detail\" { $att owner true $att repaint \"base/trim\" }\n";
    C_Tokenizer t;
    EXPECT_TRUE(t.InitParsing(text, int(strlen(text))));
    auto def = std::make_unique<CEntDef>();
    EXPECT_TRUE(def->Parse(&t, doc->GameDef()));
    // The list keeps the raw pointer; release() stops the unique_ptr from deleting the definition
    // when this function returns.
    doc->GameDef()->EntDefList()->AddItem(def.get());
    return def.release();
}
// Quake 2's area-portal class, which owns brushes, added to the game type.
CEntDef* AddAreaPortalClass(COrvexDoc* doc)
{
    // Only the owner attribute here, with no repaint texture, unlike the detail class above.
    const char* text = "func_areaportal : \"Area portal\" { $att owner true }\n";
    C_Tokenizer t;
    EXPECT_TRUE(t.InitParsing(text, int(strlen(text))));
    auto def = std::make_unique<CEntDef>();
    EXPECT_TRUE(def->Parse(&t, doc->GameDef()));
    doc->GameDef()->EntDefList()->AddItem(def.get());
    return def.release();
}

// Every face of the brush of that UID: its name and Quake 2 numbers, and
// whether it shows them in its properties too.
std::string Faces(COrvexDoc* doc, int uid)
{
    // "gone" when the UID no longer names a brush, so a missing brush can never equal a face list.
    CQBrush* b = dynamic_cast<CQBrush*>(doc->ObjectForUID(uid));
    if (!b)
        return "gone";
    std::string out;
    for (int f = 0; f < b->m_faceCount; ++f) {
        CQBrush::BrushFace_t& face = b->m_faces[size_t(f)];
        // One entry per face in face order: a face base/wall with contents 1, surface flags 4 and
        // value 0 gives "base/wall 1 4 0; ".
        out += CStringFormat("%s %d %d %d", face.m_textureName.c_str(), face.m_contents, face.m_surfaceFlags,
                             face.m_value)
                   .c_str();
        // Only contents and value are checked against the face's properties; a mismatch in surface
        // flags does not show here.
        if (face.m_props.GetInt(CBrushFaceProps::kContentFlags) != face.m_contents ||
            face.m_props.GetInt(CBrushFaceProps::kValue) != face.m_value)
            out += " (shown otherwise)";
        out += "; ";
    }
    return out;
}

// Walks from head through next and returns the first entity, or null when the list holds none.
CEntity* FirstEntity(CLinkedList<CMapObject>* list)
{
    for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o))
            return e;
    return nullptr;
}
}  // namespace

TEST(BrushFaceDrag, AVerticalDragChangesTheSelectedFacesByTheModifierUnderOneUndoStep)
{
    // Each case gives the modifier flags and the alignment both selected faces must have after 40
    // pixels of upward drag.
    struct Case {
        const char* name;
        int flags;
        float xShift, yShift, xScale, yScale, rotation;
        const char* prop;
    };
    // The flag the cases pass for Alt, which has no named constant among the kFlag values used
    // here.
    const int alt = int(0x80000000u);
    // For 40 pixels up: a shift moves 40 units, the scale goes from 1 to 1.4, the rotation to 10
    // degrees. With Control and Alt both held, the scale case wins.
    const Case cases[] = {
        {"Control scales", CQBrush::kFlagControl, 0, 0, 1.4f, 1.4f, 0, "x scale"},
        {"Alt rotates", alt, 0, 0, 1, 1, 10, "rotation"},
        {"Shift moves t", CQBrush::kFlagShift, 0, 40, 1, 1, 0, "y shift"},
        {"no key moves s", 0, 40, 0, 1, 1, 0, "x shift"},
        {"Control before Alt", CQBrush::kFlagControl | alt, 0, 0, 1.4f, 1.4f, 0, "x scale"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new document per case, so no case sees another's alignment or undo history.
        MenuDoc t;
        t.views->viewType = CPickObject::kViewPerspective;
        // Height 200 puts the centre at y = 100, where the press is made and where the cursor goes
        // back after each move.
        t.views->clientHeight = 200;
        CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
        t.doc->SetEditingFaces(true);
        b->SetFaceSelected(0, true);
        b->SetFaceSelected(2, true);
        // Undo count before the press, so the check below proves the whole drag adds exactly one
        // step.
        const int undo = t.doc->GetUndoRedoManager()->GetUndoHistoryCount();
        b->OnMouseDown(kView, 50, 100, c.flags, &b->m_faces[0]);
        b->OnMouseMove(kView, 50, 99, c.flags, nullptr);  // starts the drag, changes nothing
        // Once the drag begins the cursor is hidden and the mouse captured.
        EXPECT_EQ(t.views->cursorShown, -1);
        EXPECT_TRUE(t.views->captured);
        b->OnMouseMove(kView, 50, 80, c.flags, nullptr);  // 20 up from the centre
        b->OnMouseMove(kView, 50, 80, c.flags, nullptr);  // the cursor was put back: 20 more
        // Two moves of 100 − 80 = 20 give the 40 pixels the table expects; the release shows the
        // cursor, frees the capture and closes one Manipulate Texture step.
        b->OnMouseUp(kView, 50, 100, c.flags, &b->m_faces[0]);
        EXPECT_EQ(t.views->cursorShown, 0);
        EXPECT_FALSE(t.views->captured);
        EXPECT_EQ(t.doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo + 1);
        EXPECT_EQ(t.Title(), "Manipulate Texture");
        // Only faces 0 and 2 were selected, so only they change; face 1 keeps its zero shift.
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
    // With every face selected first, a plain click on face 3 must drop all the others.
    b->SelectAllFaces();
    b->OnMouseDown(kView, 0, 0, 0, &b->m_faces[3]);
    b->OnMouseUp(kView, 0, 0, 0, &b->m_faces[3]);
    for (int f = 0; f < b->m_faceCount; ++f)
        EXPECT_EQ(b->m_faces[size_t(f)].m_selected, f == 3) << f;
    // Control adds face 1 without dropping face 3; Control on face 3 again takes just that one
    // out.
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
    // In the default 2D view a press, move and release on a selected brush go to the views' rubber
    // band, in that order.
    a->OnMouseDown(kView, 1, 1, 0, a);
    a->OnMouseMove(kView, 2, 2, 0, a);
    a->OnMouseUp(kView, 2, 2, 0, a);
    EXPECT_EQ(t.views->calls, (std::vector<std::string>{"BeginDragSel", "DragSel", "EndDragSel"}));
    // Control-press on the unselected b adds it beside a; after a release, a second Control-press
    // on it takes it out.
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
    // Face 0 gets base/trim with its shader resolved, so the menu can name it by the display name
    // trim given to AddTexture.
    b->m_faces[0].m_textureName = "base/trim";
    b->m_faces[0].ResolveShader(*b, t.doc.get());
    t.Open(b);
    EXPECT_EQ(t.views->calls, std::vector<std::string>{"DisplayObjectMenu"});
    EXPECT_EQ(t.menu.m_brush, b);
    EXPECT_EQ(t.menu.m_face, &b->m_faces[0]);
    // Grab names the clicked face's texture; Apply names the browser's selected shader.
    EXPECT_STREQ(t.Update(Menu::kGrabTexture)->GetText().c_str(), "Grab \"trim\"");
    EXPECT_STREQ(t.Update(Menu::kApplyTexture)->GetText().c_str(),
                 (std::string("Apply \"") + t.doc->SelectedShaderDisplayName() + "\"").c_str());
    // Nothing chosen in the browser: the item names no texture.
    CShader* chosen = t.doc->SelectedShader();
    // With no shader chosen the display name is null and the Apply text shows empty quotes.
    t.doc->SetSelectedShader(nullptr);
    ASSERT_EQ(t.doc->SelectedShaderDisplayName(), nullptr);
    EXPECT_STREQ(t.Update(Menu::kApplyTexture)->GetText().c_str(), "Apply \"\"");
    t.doc->SetSelectedShader(chosen);
    // The same item says Objects or Faces by the editing mode.
    EXPECT_STREQ(t.Update(Menu::kSelectAllWithTexture)->GetText().c_str(), "Select Objects With \"trim\"");
    t.doc->SetEditingFaces(true);
    EXPECT_STREQ(t.Update(Menu::kSelectAllWithTexture)->GetText().c_str(), "Select Faces With \"trim\"");
    EXPECT_EQ(t.Update(Menu::kEditFaces)->GetCheck(), 1);
    EXPECT_EQ(t.Update(Menu::kEditVerts)->GetCheck(), 0);
    // A lone free brush can be carved and linked, but has nothing to unlink from.
    EXPECT_TRUE(t.Update(Menu::kCarve)->IsEnabled());
    EXPECT_TRUE(t.Update(Menu::kLinkToEntity)->IsEnabled());
    EXPECT_FALSE(t.Update(Menu::kUnlinkFromEntity)->IsEnabled());
    // An entity-owned brush in the selection: no carve, no hollow, and no
    // link to a second entity.
    CQBrush* owned = t.Selected(vec3(100, 0, 0), vec3(164, 64, 64));
    // Any owner UID other than -1 counts as owned; no entity with this UID is made for the check.
    owned->SetOwnerUID(12345);
    EXPECT_FALSE(t.Update(Menu::kCarve)->IsEnabled());
    EXPECT_FALSE(t.Update(Menu::kHollow)->IsEnabled());
    // Link items run from kLinkToEntity, one per owner class in the game type; this later one is
    // off as well.
    EXPECT_FALSE(t.Update(Menu::kLinkToEntity + 3)->IsEnabled());
    // Not selected: no menu.
    t.doc->ClearSelection();
    // After ClearSelection the brush no longer opens a popup.
    EXPECT_FALSE(b->OnPopupMenu(kView, 0, 0, 0, nullptr));
}

TEST(BrushMenu, LockTextureEditModesAndSnapToGrid)
{
    MenuDoc t;
    // Corners off the grid on x and y, so the snap below has something to move.
    CQBrush* a = t.Selected(vec3(1, 2, 3), vec3(61, 62, 63));
    CQBrush* b = t.Selected(vec3(101, 2, 3), vec3(161, 62, 63));
    t.Open(a);
    // Lock Texture goes to every selected brush, not only the one under the menu.
    t.menu.OnMenuItem(Menu::kLockTexture);
    EXPECT_TRUE(a->m_lockTexture && b->m_lockTexture);
    EXPECT_EQ(t.Update(Menu::kLockTexture)->GetCheck(), 1);

    t.menu.OnMenuItem(Menu::kEditVerts);
    EXPECT_TRUE(t.doc->IsEditingVerts());
    // A box has 8 corners, so 8 vertex handles while vertex editing is on; turning it off drops
    // them to 0.
    EXPECT_EQ(a->m_vertexHandleCount, 8);
    t.menu.OnMenuItem(Menu::kEditVerts);
    EXPECT_FALSE(t.doc->IsEditingVerts());
    EXPECT_EQ(a->m_vertexHandleCount, 0);
    t.menu.OnMenuItem(Menu::kEditFaces);
    EXPECT_TRUE(t.doc->IsEditingFaces());
    // Face mode selects every face of every selected brush; leaving it clears them.
    EXPECT_TRUE(a->m_faces[0].m_selected && b->m_faces[5].m_selected);
    t.menu.OnMenuItem(Menu::kEditFaces);
    EXPECT_FALSE(t.doc->IsEditingFaces() || a->m_faces[0].m_selected);

    // From the top view: x and y snap, z does not.
    t.menu.OnMenuItem(Menu::kSnapToGrid);
    // Here 1 and 2 become 0, 161 becomes 160, and face 0's plane lands at 64.
    EXPECT_EQ(t.Title(), "Snap Selection To Grid");
    EXPECT_FLOAT_EQ(a->m_mins.x, 0.0f);
    EXPECT_FLOAT_EQ(a->m_mins.y, 0.0f);
    EXPECT_FLOAT_EQ(a->m_mins.z, 3.0f);
    EXPECT_FLOAT_EQ(b->m_maxs.x, 160.0f);
    EXPECT_FLOAT_EQ(a->m_faces[0].m_plane.d, 64.0f);
}

namespace {
// Exact comparison with no tolerance: snapped coordinates and the untouched plank corners must
// match to the bit.
bool Same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }
}  // namespace

// Snap To Grid on brushes thinner than the grid: a side that would meet its
// opposite keeps a grid step, so the export writes every brush; a thin
// brush that is not square to the grid, which the snap would flatten, is
// left as it was and the user is told.
TEST(BrushMenu, SnapToGridKeepsThinBrushesAGridStepAndSaysWhichItCouldNotSnap)
{
    // Run for Quake, Quake 2 and Quake 3 in turn, each with its own map text and format.
    for (int game = 0; game < 3; ++game) {
        SCOPED_TRACE(game);
        MenuDoc t(game);
        // Collects console output, so the export can be checked for a Left out report.
        fixtures::ConsoleRecorder console;
        // Three boxes thinner than the grid of 16: 4 thick in z (2 to 6), 4 in y (0 to 4) and 3 in
        // x (200 to 203). Rounded to 16, both sides of each of the first two would land on 0.
        const int lo[3][3] = {{0, 0, 2}, {100, 0, 0}, {200, 0, 0}}, hi[3][3] = {{64, 64, 6}, {164, 4, 64}, {203, 64, 64}};
        std::string text = "{\n\"classname\" \"worldspawn\"\n";
        for (int i = 0; i < 3; ++i)
            text += BoxBrushText(game, lo[i], hi[i]);
        // A plank 4.2 units thick at 45 degrees.
        const std::string tail = game == 0 ? "WALL 0 0 0 1 1" : game == 1 ? "e1u1/wall 0 0 0 1 1 0 0 0"
                                                                         : "base/wall 0 0 0 1 1 0 0 0";
        const editgeometry::P in{26, 23, 32};
        text += "{\n";
        // The long sides lie on y = x and y = x − 6, so the plank is 6/√2 ≈ 4.24 units thick and
        // slanted, which a snap to the grid would flatten.
        text += editgeometry::Line({0, 0, 0}, {48, 48, 0}, {0, 0, 64}, in, tail);
        text += editgeometry::Line({6, 0, 0}, {54, 48, 0}, {6, 0, 64}, in, tail);
        // End caps on y = −x and y = 96 − x; top at z 64, bottom at z 0.
        text += editgeometry::Line({0, 0, 0}, {3, -3, 0}, {0, 0, 64}, in, tail);
        text += editgeometry::Line({48, 48, 0}, {51, 45, 0}, {48, 48, 64}, in, tail);
        text += editgeometry::Line({0, 0, 64}, {64, 0, 64}, {0, 64, 64}, in, tail);
        text += editgeometry::Line({0, 0, 0}, {64, 0, 0}, {0, 64, 0}, in, tail);
        text += "}\n}\n";
        std::unique_ptr<CQuakeMap> format = game == 2   ? std::make_unique<CQuake3Map>()
                                            : game == 1 ? std::make_unique<CQuake2Map>()
                                                        : std::make_unique<CQuakeMap>();
        ASSERT_TRUE(format->Import(t.fixture.WriteFile("thin.map", text).c_str(), t.doc.get()));
        std::vector<CQBrush*> brushes = BrushesOf(t.doc.get());
        // Sorted by UID so the indexes follow the order of the text, with the plank last; the
        // checks below rely on that order.
        std::sort(brushes.begin(), brushes.end(), [](CQBrush* a, CQBrush* b) { return a->GetUID() < b->GetUID(); });
        ASSERT_EQ(brushes.size(), 4u);
        for (CQBrush* b : brushes)
            t.doc->AddObjectToSelection(b);
        // The plank's corners before the snap, to show afterwards that it was left untouched.
        std::vector<vec3> plank(brushes[3]->m_vertices.get(), brushes[3]->m_vertices.get() + brushes[3]->m_vertexCount);

        // Perspective view with grid 16: unlike the top view in the test above, z is snapped too,
        // as the first box's new height shows.
        t.views->viewType = CPickObject::kViewPerspective;
        t.views->grid = 16;
        t.Open(brushes[0]);
        // One message box is expected, and it is answered OK.
        t.prompts.ExpectBox(IDOK);
        t.menu.OnMenuItem(Menu::kSnapToGrid);
        EXPECT_TRUE(t.prompts.AllUsed());
        EXPECT_EQ(t.prompts.Shown().size(), 1u);
        if (!t.prompts.Shown().empty()) {
            EXPECT_EQ(t.prompts.Shown()[0], "Snap To Grid|1 brush(es) could not be snapped to the grid of 16 "
                                            "without losing a face, and were left as they were.");
        }

        // The thin sides are a grid step apart, on the grid.
        EXPECT_TRUE(Same(brushes[0]->m_mins, vec3(0, 0, 0)) && Same(brushes[0]->m_maxs, vec3(64, 64, 16)));
        // x 100 and 164 go to 96 and 160; y 0 to 4 would close to 0, so the far side stays a step
        // out at 16, as z did for the first box.
        EXPECT_TRUE(Same(brushes[1]->m_mins, vec3(96, 0, 0)) && Same(brushes[1]->m_maxs, vec3(160, 16, 64)));
        // Only the width is checked for the third box: 16, one grid step.
        EXPECT_FLOAT_EQ(brushes[2]->m_maxs.x - brushes[2]->m_mins.x, 16.0f);
        for (int i = 0; i < brushes[3]->m_vertexCount; ++i)
            EXPECT_TRUE(Same(brushes[3]->m_vertices[size_t(i)], plank[size_t(i)]));
        // CheckObject returns false when it finds nothing wrong with a brush; its message is
        // printed otherwise.
        for (CQBrush* b : brushes) {
            CString message;
            EXPECT_FALSE(b->CheckObject(message, t.doc.get())) << message.c_str();
        }

        const std::string path = t.fixture.folder.Native("out.map");
        ASSERT_TRUE(format->Export(path.c_str(), false, t.doc.get()));
        // Four brushes in the written file means none was dropped for having collapsed.
        EXPECT_EQ(facelines::TokensByBrush(QuakeDocFixture::ReadFile(path)).size(), 4u);
        EXPECT_EQ(console.Text().find("Left out"), std::string::npos) << console.Text();
    }
}

TEST(BrushMenu, TextureCommands)
{
    MenuDoc t;
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* other = AddBox(t.doc.get(), vec3(100, 0, 0), vec3(164, 64, 64));
    a->m_faces[2].m_textureName = "base/trim";
    a->m_faces[2].ResolveShader(*a, t.doc.get());
    // other's face gets only the name, with no ResolveShader call, and Select All With Texture
    // still finds it.
    other->m_faces[4].m_textureName = "base/trim";
    ASSERT_TRUE(a->OnPopupMenu(kView, 0, 0, 0, &a->m_faces[2]));
    // Grab makes the face's texture the selected shader and then asks the views to show it.
    t.menu.OnMenuItem(Menu::kGrabTexture);
    EXPECT_STREQ(t.doc->SelectedShaderName(), "base/trim");
    EXPECT_EQ(t.views->calls.back(), "AdjustToViewTexture");

    t.menu.OnMenuItem(Menu::kSelectAllWithTexture);
    EXPECT_TRUE(other->IsSelected());

    // Only a stays selected, so Apply repaints all its faces and nothing else, as one Paint
    // Selection step.
    t.doc->ClearSelection();
    t.doc->AddObjectToSelection(a);
    t.menu.OnMenuItem(Menu::kApplyTexture);
    EXPECT_EQ(t.Title(), "Paint Selection");
    for (int f = 0; f < a->m_faceCount; ++f)
        EXPECT_STREQ(a->m_faces[size_t(f)].m_textureName.c_str(), "base/trim");
}

TEST(BrushMenu, SelectBrushesWithSameContentsOrSurfaceWalksOnce)
{
    // Quake 2 document, where contents and surface flags are face numbers.
    MenuDoc t(1);
    CQBrush* water = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    for (int f = 0; f < water->m_faceCount; ++f)
        water->m_faces[size_t(f)].m_contents = 32;
    water->m_faces[0].m_surfaceFlags = 4;
    CQBrush* alsoWater = AddBox(t.doc.get(), vec3(100, 0, 0), vec3(164, 64, 64), CQBrush::kQuake2);
    // 33 shares the 32 bit, and this brush is picked up by Same Contents.
    alsoWater->m_faces[3].m_contents = 32 | 1;
    CQBrush* sky = AddBox(t.doc.get(), vec3(200, 0, 0), vec3(264, 64, 64), CQBrush::kQuake2);
    sky->m_faces[1].m_surfaceFlags = 4;
    CQBrush* hiddenWater = AddBox(t.doc.get(), vec3(300, 0, 0), vec3(364, 64, 64), CQBrush::kQuake2);
    hiddenWater->m_faces[0].m_contents = 32;
    // Hidden brushes are passed over even when their faces match.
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
    // Neither selection command adds an undo step.
    EXPECT_EQ(t.doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo);
    // A brush with no contents asks for solid: the contents-free ones come too.
    t.doc->ClearSelection();
    t.doc->AddObjectToSelection(plain);
    t.Open(plain);
    t.menu.OnMenuItem(Menu::kSelectSameContents);
    // sky has only a surface flag and no contents, so it matches a contents-free brush; water's 32
    // keeps it out.
    EXPECT_TRUE(sky->IsSelected());
    EXPECT_FALSE(water->IsSelected());
}

TEST(BrushMenu, LinkToEntityRepaintsAndOneUndoGivesTheTexturesBackUnlinkUndoes)
{
    MenuDoc t;
    // The repainting class comes after the game's own classes, so it is the second link item.
    AddRepaintingClass(t.doc.get());
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* b = t.Selected(vec3(100, 0, 0), vec3(164, 64, 64));
    const int aUID = a->GetUID();
    // b's face 1 gets another name, so the repaint shows on the second brush too.
    b->m_faces[1].m_textureName = "base/wall";
    t.Open(a);
    // func_door first, then the repainting class.
    t.menu.OnMenuItem(Menu::kLinkToEntity + 1);
    CEntity* entity = nullptr;
    // The last entity in the selection: the link leaves the new entity selected.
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

    // One undo takes back both the link and the repaint: owner -1 and the names from before.
    t.doc->OnEditUndo();
    // Brushes are looked up by UID after undo and redo, so the checks hold whether or not the same
    // objects come back.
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
    // Found in the whole object list, because the selection was just cleared.
    for (CMapObject* o = t.doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (auto* e = dynamic_cast<CEntity*>(o))
            entity = e;
    ASSERT_NE(entity, nullptr);
    entity->SelectOwnedObjects(t.doc.get());
    EXPECT_TRUE(t.Update(Menu::kUnlinkFromEntity)->IsEnabled());
    t.menu.OnMenuItem(Menu::kUnlinkFromEntity);
    EXPECT_EQ(dynamic_cast<CQBrush*>(t.doc->ObjectForUID(aUID))->GetOwnerUID(), -1);
    // Unlinking frees the brushes and removes the entity as well.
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

// Each undo step of linking a brush to a Quake 2 area portal and unlinking
// it again gives back the faces as they were: names and numbers.
TEST(BrushMenu, UndoAndRedoOfAreaPortalLinksGiveTheFacesBackAsTheyWere)
{
    MenuDoc t(1);
    AddAreaPortalClass(t.doc.get());
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    const int uid = b->GetUID();
    for (int f = 0; f < b->m_faceCount; ++f) {
        // Face 2 already has the selected shader base/wall and the others e1u1/water; all get the
        // same numbers, so any change made by the link shows in Faces.
        b->m_faces[size_t(f)].m_textureName = f == 2 ? "base/wall" : "e1u1/water";
        b->m_faces[size_t(f)].SetQuake2Numbers(1, 32, 300);  // light, water, 300
    }
    ASSERT_STREQ(t.doc->SelectedShaderName(), "base/wall");
    // The faces as free, linked and unlinked: each undo or redo below must give one of these
    // strings back exactly.
    const std::string free = Faces(t.doc.get(), uid);
    t.Open(b);
    // func_door first, then the area portal.
    t.menu.OnMenuItem(Menu::kLinkToEntity + 1);
    ASSERT_NE(b->GetOwnerUID(), -1);
    const std::string linked = Faces(t.doc.get(), uid);
    EXPECT_NE(linked, free);
    // Linking sets face 0's contents to exactly the area-portal value, with no other bit kept.
    EXPECT_EQ(b->m_faces[0].m_contents, CQBrush::kContentsAreaPortal);
    // Two rounds, so an undo after a redo must give the same faces as the first undo.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t.doc->OnEditUndo();
        EXPECT_EQ(Faces(t.doc.get(), uid), free);
        t.doc->OnEditRedo();
        EXPECT_EQ(Faces(t.doc.get(), uid), linked);
    }

    // Unlinked with another texture chosen, which the freed portal takes.
    t.doc->ClearSelection();
    CEntity* portal = FirstEntity(t.doc->GetObjectList());
    ASSERT_NE(portal, nullptr);
    portal->SelectOwnedObjects(t.doc.get());
    // Another shader is chosen before the unlink, and the freed faces take it.
    t.doc->SetSelectedShader(t.doc->ShaderForName("base/trim"));
    t.menu.OnMenuItem(Menu::kUnlinkFromEntity);
    EXPECT_EQ(t.Title(), "Unlink From Entity");
    const std::string unlinked = Faces(t.doc.get(), uid);
    EXPECT_NE(unlinked.find("base/trim"), std::string::npos);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        t.doc->OnEditUndo();
        EXPECT_EQ(Faces(t.doc.get(), uid), linked);
        t.doc->OnEditRedo();
        EXPECT_EQ(Faces(t.doc.get(), uid), unlinked);
    }
    // The history goes into the native file with the faces of each step:
    // after a reopen undo and redo give them back the same.
    auto reread = LoadNative(SaveNative(t.doc.get()));
    ASSERT_NE(reread, nullptr);
    EXPECT_EQ(Faces(reread.get(), uid), unlinked);
    reread->OnEditUndo();
    // Undo on the reopened document restores the ownership too, not only the face text.
    EXPECT_NE(dynamic_cast<CQBrush*>(reread->ObjectForUID(uid))->GetOwnerUID(), -1);
    EXPECT_EQ(Faces(reread.get(), uid), linked);
    reread->OnEditUndo();
    EXPECT_EQ(dynamic_cast<CQBrush*>(reread->ObjectForUID(uid))->GetOwnerUID(), -1);
    EXPECT_EQ(Faces(reread.get(), uid), free);
    // Saved again half-way back, and read once more.
    auto again = LoadNative(SaveNative(reread.get()));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Faces(again.get(), uid), free);
    again->OnEditRedo();
    EXPECT_EQ(Faces(again.get(), uid), linked);
    again->OnEditRedo();
    EXPECT_EQ(Faces(again.get(), uid), unlinked);
    again->OnEditUndo();
    EXPECT_EQ(Faces(again.get(), uid), linked);
}

// A history saved with the editor's plain link and unlink steps (as files
// of earlier versions hold them) reads as before: the steps link and
// unlink, and give no faces back.
TEST(BrushMenu, PlainLinkStepsOfEarlierFilesReadAsBefore)
{
    MenuDoc t(1);
    AddAreaPortalClass(t.doc.get());
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    const int uid = b->GetUID();
    t.Open(b);
    // The link records the plug-in's own step, a CUndoRedoLinkRepaint, as the assert below checks.
    t.menu.OnMenuItem(Menu::kLinkToEntity + 1);
    ASSERT_NE(b->GetOwnerUID(), -1);
    CEntity* portal = FirstEntity(t.doc->GetSelectedObjectList());
    ASSERT_NE(portal, nullptr);
    // The same step as the editor's own action, in place of the plug-in's.
    CUndoRedoManager* undo = t.doc->GetUndoRedoManager();
    ASSERT_EQ(undo->GetUndoPosition()->GetClass(), CUndoRedoLinkRepaint::kClassId);
    // The editor's plain link step for the same entity takes its place: the stack is cleared and
    // this one alone is added.
    auto* plain = new CLinkUndoRedoAction;
    plain->InitUndo(portal);
    plain->SetTitle("Link To Entity");
    undo->ClearUndoStack();
    t.doc->AddUndoItem(plain);
    // After the save and load the top step reads back as a plain link, and undo and redo still
    // unlink and relink the brush.
    auto reread = LoadNative(SaveNative(t.doc.get()));
    ASSERT_NE(reread, nullptr);
    ASSERT_NE(reread->GetUndoRedoManager()->GetUndoPosition(), nullptr);
    EXPECT_EQ(reread->GetUndoRedoManager()->GetUndoPosition()->GetClass(), CUndoRedoAction::kLink);
    reread->OnEditUndo();
    EXPECT_EQ(dynamic_cast<CQBrush*>(reread->ObjectForUID(uid))->GetOwnerUID(), -1);
    reread->OnEditRedo();
    EXPECT_NE(dynamic_cast<CQBrush*>(reread->ObjectForUID(uid))->GetOwnerUID(), -1);
}

// A brush another entity owns is not linked to a second one: the items are
// off, and the command refuses, so no brush is written twice.
TEST(BrushMenu, LinkToEntityRefusesABrushAnotherEntityOwns)
{
    MenuDoc t;
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    t.Open(b);
    // kLinkToEntity itself is the first owner class, func_door, which takes the brush.
    t.menu.OnMenuItem(Menu::kLinkToEntity);
    CEntity* door = FirstEntity(t.doc->GetSelectedObjectList());
    ASSERT_NE(door, nullptr);
    const int owner = b->GetOwnerUID();
    ASSERT_EQ(owner, door->GetUID());
    // The brush alone in the selection, as a face-mode pick leaves it.
    t.doc->ClearSelection();
    t.doc->AddObjectToSelection(b);
    ASSERT_EQ(t.doc->GetSelectedObjectCount(-1, -1), 1);
    t.Open(b);
    // Another entity owns it, so the item is off; the command is still sent, to show it refuses on
    // its own.
    EXPECT_FALSE(t.Update(Menu::kLinkToEntity)->IsEnabled());
    const int undo = t.doc->GetUndoRedoManager()->GetUndoHistoryCount();
    t.menu.OnMenuItem(Menu::kLinkToEntity);
    EXPECT_EQ(b->GetOwnerUID(), owner);
    EXPECT_EQ(CountClass(t.doc.get(), CMapObject::kClassEntity), 1);
    EXPECT_EQ(door->GetOwnedCount(), 1);
    // Nothing changed: same owner, one entity that owns one brush, and no new undo step.
    EXPECT_EQ(t.doc->GetUndoRedoManager()->GetUndoHistoryCount(), undo);
}

// In face mode "Select Faces With" leaves exactly the faces with the texture
// selected, on the menu's own brush and the other selected brushes too.
TEST(BrushMenu, SelectFacesWithSelectsExactlyTheMatchingFaces)
{
    MenuDoc t;
    CQBrush* a = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* b = t.Selected(vec3(100, 0, 0), vec3(164, 64, 64));
    // c stays outside the selection, with a single base/trim face.
    CQBrush* c = AddBox(t.doc.get(), vec3(200, 0, 0), vec3(264, 64, 64), 0);  // not selected
    for (CQBrush* brush : {a, b, c})
        for (int f = 0; f < brush->m_faceCount; ++f)
            brush->m_faces[size_t(f)].m_textureName = "base/wall";
    a->m_faces[1].m_textureName = "base/trim";
    a->m_faces[4].m_textureName = "base/trim";
    c->m_faces[2].m_textureName = "base/trim";
    t.Open(a);
    // Entering face mode selects every face of a and b.
    t.menu.OnMenuItem(Menu::kEditFaces);
    ASSERT_TRUE(t.doc->IsEditingFaces());
    // The clicked face is set straight to a's trim face 1, without opening the popup again.
    t.menu.m_face = &a->m_faces[1];
    t.menu.OnMenuItem(Menu::kSelectAllWithTexture);
    const auto selectedFaces = [](CQBrush* brush) {
        std::vector<int> out;
        for (int f = 0; f < brush->m_faceCount; ++f)
            if (brush->m_faces[size_t(f)].m_selected)
                out.push_back(f);
        return out;
    };
    // a keeps exactly its two trim faces, b none, and c joins the selection with its one matching
    // face.
    EXPECT_EQ(selectedFaces(a), (std::vector<int>{1, 4}));
    EXPECT_EQ(selectedFaces(b), std::vector<int>{});
    EXPECT_TRUE(c->IsSelected());
    EXPECT_EQ(selectedFaces(c), std::vector<int>{2});
}

// A face never goes without a name: a freed portal keeps its names when no
// texture is chosen, and a brush made with no texture at all takes the name
// the game gives a missing one, which the export also writes for a face of
// an older file that has none; all of them export and read back.
TEST(BrushTextureNames, NoFaceIsLeftWithoutANameThroughExportAndImport)
{
    enum Made { kPortal, kCube, kNameless };
    struct Case {
        const char* what;
        int game;
        Made made;
        const char* name;  // every face's name before the export and after the import
    } cases[] = {
        {"Quake 2 portal unlinked", 1, kPortal, "e1u1/water"},
        {"Quake cube", 0, kCube, "notexture"},
        {"Quake 2 cube", 1, kCube, "notexture"},
        {"Quake 3 cube", 2, kCube, "noshader"},
        {"Quake 3 faces of an older file without names", 2, kNameless, "noshader"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QuakeDocFixture fixture(c.game);
        // base/wall only for the portal case; the cubes are made with no texture in the document,
        // so no shader is selected.
        if (c.made == kPortal)
            fixture.AddTexture("base/wall", "wall");
        auto doc = fixture.NewDoc();
        FakeBrushViews views(doc.get());
        if (c.made == kNameless) {
            CQBrush* b = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64), c.game);
            // Every name emptied; the export must write the game's missing-texture name for them.
            for (int f = 0; f < b->m_faceCount; ++f)
                b->m_faces[size_t(f)].m_textureName = "";
        } else if (c.made == kPortal) {
            AddAreaPortalClass(doc.get());
            CQBrush* b = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64), c.game);
            for (int f = 0; f < b->m_faceCount; ++f)
                b->m_faces[size_t(f)].m_textureName = c.name;
            doc->AddObjectToSelection(b);
            Menu menu;
            views.menu = &menu;
            ASSERT_TRUE(b->OnPopupMenu(kView, 0, 0, 0, &b->m_faces[0]));
            // Linked to the area portal, the second owner class.
            menu.OnMenuItem(Menu::kLinkToEntity + 1);
            ASSERT_NE(b->GetOwnerUID(), -1);
            // No shader chosen when the portal is freed, so its faces keep e1u1/water.
            doc->SetSelectedShader(nullptr);
            menu.OnMenuItem(Menu::kUnlinkFromEntity);
            ASSERT_EQ(b->GetOwnerUID(), -1);
        } else {
            ASSERT_EQ(doc->SelectedShaderName(), nullptr);
            // MakeCube with no shader chosen names its faces notexture, or noshader in Quake 3.
            CQBrush* cube = CQBrush::MakeCube(doc.get());
            ASSERT_NE(cube, nullptr);
            doc->AssignUID(cube);
            doc->AddObjectToMap(cube);
        }
        // Before the export only the emptied faces have no name.
        for (CQBrush* b : BrushesOf(doc.get()))
            for (int f = 0; f < b->m_faceCount; ++f)
                EXPECT_STREQ(b->m_faces[size_t(f)].m_textureName.c_str(), c.made == kNameless ? "" : c.name);

        std::unique_ptr<CQuakeMap> format;
        if (c.game == 2)
            format = std::make_unique<CQuake3Map>();
        else if (c.game == 1)
            format = std::make_unique<CQuake2Map>();
        else
            format = std::make_unique<CQuakeMap>();
        const std::string path = fixture.folder.Native("out.map");
        ASSERT_TRUE(format->Export(path.c_str(), false, doc.get()));
        auto back = fixture.NewDoc();
        EXPECT_TRUE(format->Import(path.c_str(), back.get()));
        const std::vector<CQBrush*> brushes = BrushesOf(back.get());
        ASSERT_EQ(brushes.size(), 1u);
        for (int f = 0; f < brushes[0]->m_faceCount; ++f)
            EXPECT_STRCASEEQ(brushes[0]->m_faces[size_t(f)].m_textureName.c_str(), c.name);
    }
}

// Lock Texture: a locked brush moved keeps its picture, and its faces'
// shifts move with it, so that the numbers, a repaint and the export all
// give that picture; the command marks the document modified.
TEST(BrushMenu, ALockedBrushMovedCarriesItsShiftsIntoTheExportAndARepaint)
{
    MenuDoc t(2);
    CQBrush* b = t.Selected(vec3(0, 0, 0), vec3(64, 64, 64));
    // One face turned and scaled, as real maps have them.
    b->m_faces[0].SetAlignment(3.25f, -1.5f, 0.5f, 0.25f, 30.0f);
    for (int f = 0; f < b->m_faceCount; ++f)
        b->m_faces[size_t(f)].UpdateTexCoords(*b);
    t.Open(b);
    // Cleared first, so IsModified below shows that the command set it.
    t.doc->SetModifiedFlag(false);
    t.menu.OnMenuItem(Menu::kLockTexture);
    ASSERT_TRUE(b->m_lockTexture);
    EXPECT_TRUE(t.doc->IsModified());

    // Every corner's st, face by face and corner by corner; the comparisons rely on a brush
    // keeping that order.
    const auto st = [](const CQBrush* brush) {
        std::vector<vec2> out;
        for (int f = 0; f < brush->m_faceCount; ++f)
            for (int p = 0; p < brush->m_faces[size_t(f)].m_pointCount; ++p)
                out.push_back(brush->m_faces[size_t(f)].m_points[size_t(p)].m_st);
        return out;
    };
    const auto expectSame = [](const std::vector<vec2>& want, const std::vector<vec2>& got, const char* what) {
        ASSERT_EQ(want.size(), got.size()) << what;
        for (size_t i = 0; i < want.size(); ++i) {
            EXPECT_NEAR(got[i].x, want[i].x, 1e-3) << what << " corner " << i;
            EXPECT_NEAR(got[i].y, want[i].y, 1e-3) << what << " corner " << i;
        }
    };
    const std::vector<vec2> before = st(b);
    // Moved 8 along each axis while locked: every corner must keep its st.
    b->SetObjectWorldPos(b->GetObjectWorldPos() + vec3(8, 8, 8), t.doc.get());
    expectSame(before, st(b), "moved");
    // The top face's shifts as a move by whole units gives them, exactly.
    double held = 0;
    // Face 4's x shift comes out as exactly -8.0, the whole-unit move, with no rounding drift.
    ASSERT_TRUE(b->m_faces[4].HeldAlignment(CQBrush::BrushFace_t::kXShiftNumber, &held));
    EXPECT_EQ(held, -8.0);

    // Projected again from its numbers, the picture is the same.
    {
        // A copy projected again from its stored numbers must give the same picture, so the shifts
        // held are the ones that picture needs.
        CQBrush copy(*b);
        for (int f = 0; f < copy.m_faceCount; ++f)
            copy.m_faces[size_t(f)].UpdateTexCoords(copy);
        expectSame(before, st(&copy), "projected from the numbers");
    }
    // A repaint with a null shader keeps the picture too.
    b->RepaintShader(nullptr, t.doc.get());
    expectSame(before, st(b), "repainted");
    // A turn dragged on one face leaves the other faces' alignment alone,
    // also where a locked face's alignment is not its projection (as after
    // a turn of the brush).
    {
        CQBrush dragged(*b);
        // Faces 1 onward get their st shifted by (5, 7), so their st is no longer their
        // projection.
        for (int f = 1; f < dragged.m_faceCount; ++f)
            for (int p = 0; p < dragged.m_faces[size_t(f)].m_pointCount; ++p)
                dragged.m_faces[size_t(f)].m_points[size_t(p)].m_st = dragged.m_faces[size_t(f)].m_points[size_t(p)].m_st + vec2(5, 7);
        const std::vector<vec2> kept = st(&dragged);
        dragged.DeselectAllFaces();
        dragged.SetFaceSelected(0, true);
        CQBrush::BrushFaceChange_t change;
        change.m_rotation = 10;
        // Only face 0 is turned, by 10 degrees, through the callback a drag uses.
        CQBrush::ApplyFaceChangeCallback(&dragged, &change, t.doc.get());
        std::vector<vec2> others = st(&dragged), want = kept;
        // Face 0's corners come first in st's order, so dropping them leaves the other faces to
        // compare.
        const int first = dragged.m_faces[0].m_pointCount;
        others.erase(others.begin(), others.begin() + first);
        want.erase(want.begin(), want.begin() + first);
        expectSame(want, others, "the other faces after a drag on one");
    }

    // Exported and read back, the faces show the picture they had.
    const std::string path = t.fixture.folder.Native("locked.map");
    // Exported as Quake 3 and read into a new document.
    CQuake3Map format;
    ASSERT_TRUE(format.Export(path.c_str(), false, t.doc.get()));
    auto back = t.fixture.NewDoc();
    ASSERT_TRUE(format.Import(path.c_str(), back.get()));
    const std::vector<CQBrush*> brushes = BrushesOf(back.get());
    ASSERT_EQ(brushes.size(), 1u);
    ASSERT_EQ(brushes[0]->m_faceCount, b->m_faceCount);
    for (int f = 0; f < b->m_faceCount; ++f) {
        SCOPED_TRACE(f);
        const CQBrush::BrushFace_t& mine = b->m_faces[size_t(f)];
        // The read face on the same plane.
        const CQBrush::BrushFace_t* read = nullptr;
        // Faces are matched by normal: a dot product above 0.999 means the normals are within
        // about 2.6 degrees.
        for (int g = 0; g < brushes[0]->m_faceCount; ++g)
            if (const vec3& n = brushes[0]->m_faces[size_t(g)].Normal(), &m = mine.Normal();
                n.x * m.x + n.y * m.y + n.z * m.z > 0.999f)
                read = &brushes[0]->m_faces[size_t(g)];
        ASSERT_NE(read, nullptr);
        // Each corner's st, by the corner's position.
        for (int p = 0; p < mine.m_pointCount; ++p) {
            const vec3& v = b->m_vertices[size_t(mine.m_points[size_t(p)].m_vertex)];
            for (int q = 0; q < read->m_pointCount; ++q) {
                const vec3& w = brushes[0]->m_vertices[size_t(read->m_points[size_t(q)].m_vertex)];
                // Corners are matched by position, the sum of axis differences within 0.001, since
                // the read brush may order them differently.
                if (std::fabs(v.x - w.x) + std::fabs(v.y - w.y) + std::fabs(v.z - w.z) > 1e-3f)
                    continue;
                EXPECT_NEAR(read->m_points[size_t(q)].m_st.x, mine.m_points[size_t(p)].m_st.x, 1e-3);
                EXPECT_NEAR(read->m_points[size_t(q)].m_st.y, mine.m_points[size_t(p)].m_st.y, 1e-3);
            }
        }
    }
}
