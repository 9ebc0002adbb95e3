// The brush handles driven through their own methods on a headless document
// (a recording stand-in for the view), and their boxes picked for real with
// the selection buffer on an offscreen context.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/render/tests/EglContext.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushHandle_Manipulator.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CVertDrag3D_Manipulator.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "tests/support/ScriptedPrompts.h"

namespace {
// The one entry the weld prompt on release is expected to record in ScriptedPrompts, compared
// whole against its Shown() list.
const char* const kWeldBox = "Weld Verts|Would you like to weld the touching vertices and remove any collapsed faces?";

// A non-null pointer passed as the view to every handle call; no view object is built for it.
CMapView* const kView = reinterpret_cast<CMapView*>(0x1);

// Members are built in declaration order: the fixture exists before doc is made from it, and doc
// exists before views wraps it. Reordering these fields would use them before they are
// constructed.
struct VertexDoc {
    QuakeDocFixture fixture{0};
    std::unique_ptr<COrvexDoc> doc = fixture.NewDoc();
    FakeBrushViews views{doc.get()};
    ScriptedPrompts prompts;

    // Boxes added, selected, and the document in vertex mode.
    CQBrush* Select(CQBrush* b)
    {
        doc->AddObjectToSelection(b);
        return b;
    }
    // Call only after Select. Handles are made only for selected objects, and every selected
    // object is cast to CQBrush. UpdateSelectionInterface runs last, after the handles exist.
    void VertexMode()
    {
        doc->SetEditingVerts(true);
        for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            static_cast<CQBrush*>(o)->CreateVertexManipulators(doc.get());
        doc->UpdateSelectionInterface();
    }
    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }
};

// Returns the first handle whose position equals p exactly, or null. Exact float comparison works
// here because every box corner in these tests has whole-number coordinates.
CQBrushVertex_Manipulator* HandleAt(CQBrush* b, const vec3& p)
{
    for (int i = 0; i < b->m_vertexHandleCount; ++i) {
        const vec3& v = *b->m_vertexHandles[size_t(i)]->m_position;
        if (v.x == p.x && v.y == p.y && v.z == p.z)
            return b->m_vertexHandles[size_t(i)];
    }
    return nullptr;
}

// Counts only vertex handles in the selected manipulator list, so other selected manipulators,
// such as the drag arrows, are not counted.
int SelectedHandles(COrvexDoc* doc)
{
    int n = 0;
    for (CManipulator* h = doc->GetSelectedManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
        n += dynamic_cast<CQBrushVertex_Manipulator*>(h) != nullptr;
    return n;
}

bool At(const vec3& v, const vec3& p) { return v.x == p.x && v.y == p.y && v.z == p.z; }
}  // namespace

// Both boxes have a corner at (64, 64, 64), so one press lands on two handles. Without Shift both
// handles join the drag. With Shift only the first entry in picks (hb) does.
TEST(BrushVertexHandles, APressOnASharedCornerTakesBothHandlesAndShiftOnlyTheTopMost)
{
    for (bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "plain");
        VertexDoc t;
        CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
        CQBrush* b = t.Select(AddBox(t.doc.get(), vec3(64, 64, 0), vec3(128, 128, 64)));
        t.VertexMode();
        CQBrushVertex_Manipulator* ha = HandleAt(a, vec3(64, 64, 64));
        CQBrushVertex_Manipulator* hb = HandleAt(b, vec3(64, 64, 64));
        ASSERT_TRUE(ha && hb);
        t.views.picks = {hb, ha};  // b's handle drawn last, so on top
        hb->OnMouseDown(kView, 64, 64, shift ? CQBrush::kFlagShift : 0, hb);
        EXPECT_TRUE(t.views.captured);
        EXPECT_EQ(hb->m_dragCount, shift ? 1 : 2);
        EXPECT_TRUE(hb->m_inDrag);
        EXPECT_EQ(ha->m_inDrag, !shift);
        EXPECT_EQ(SelectedHandles(t.doc.get()), shift ? 1 : 2);

        // Both corners follow the mouse; the brushes stay convex.
        hb->OnMouseMove(kView, 80, 72, 0, nullptr);
        EXPECT_TRUE(At(*hb->m_position, vec3(80, 72, 64)));
        EXPECT_EQ(At(*ha->m_position, vec3(80, 72, 64)), !shift);
        // The first move that changes anything opens a single undo action titled Vertex Drag.
        // Later moves add nothing to it.
        EXPECT_EQ(t.UndoCount(), 1);
        EXPECT_STREQ(t.doc->GetUndoRedoManager()->GetUndoPosition()->GetTitle(), "Vertex Drag");
        hb->OnMouseMove(kView, 90, 72, 0, nullptr);
        EXPECT_EQ(t.UndoCount(), 1);  // one action for the whole drag
        hb->OnMouseUp(kView, 90, 72, 0, nullptr);
        EXPECT_FALSE(t.views.captured);
        // The release shows no prompt here because no two corners of one brush were brought
        // together.
        EXPECT_TRUE(t.prompts.Shown().empty());
    }
}

// With snap on an 8-unit grid, the mouse positions 65, 67, 61, 63, 66 and 62 all fall in the cell
// around 64. The corner never changes, so no undo action is opened.
TEST(BrushVertexHandles, ASnappedDragInsideOneCellRecordsNothingAndOtherSelectedHandlesFollowUnsnapped)
{
    VertexDoc t;
    CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
    t.VertexMode();
    t.views.snap = true;
    t.views.grid = 8;
    CQBrushVertex_Manipulator* dragged = HandleAt(a, vec3(64, 64, 64));
    CQBrushVertex_Manipulator* other = HandleAt(a, vec3(64, 0, 64));
    t.doc->AddManipulatorToSelection(other);
    t.views.picks = {dragged};
    // Control keeps the other handle selected alongside the pressed one, but only the pressed
    // handle counts as dragged.
    dragged->OnMouseDown(kView, 64, 64, CQBrush::kFlagControl, dragged);
    ASSERT_EQ(dragged->m_dragCount, 1);
    EXPECT_EQ(SelectedHandles(t.doc.get()), 2);  // Control kept the other one
    for (auto [x, y] : {std::pair{65, 63}, std::pair{67, 66}, std::pair{61, 62}})
        dragged->OnMouseMove(kView, x, y, 0, nullptr);
    EXPECT_EQ(t.UndoCount(), 0);
    EXPECT_TRUE(At(*dragged->m_position, vec3(64, 64, 64)));
    EXPECT_TRUE(At(*other->m_position, vec3(64, 0, 64)));
    // The next cell moves the dragged corner onto the grid and the other by
    // the same step.
    dragged->OnMouseMove(kView, 69, 60, 0, nullptr);
    EXPECT_TRUE(At(*dragged->m_position, vec3(72, 64, 64)));
    EXPECT_TRUE(At(*other->m_position, vec3(72, 0, 64)));
    EXPECT_EQ(t.UndoCount(), 1);
    // Both corners at x 64 are now at 72, so the box's maximum x grows from 64 to 72.
    EXPECT_FLOAT_EQ(a->m_maxs.x, 72.0f);
    dragged->OnMouseUp(kView, 69, 60, 0, nullptr);
}

TEST(BrushVertexHandles, TheWeldOnReleaseRemakesTheHandlesAndTouchesNoFreedHandle)
{
    // Each answer starts from a fresh document. With Yes the top corner is welded into the bottom
    // one, leaving 7 vertices; with No all 8 stay.
    for (int answer : {IDYES, IDNO}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        VertexDoc t;
        CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
        t.VertexMode();
        CQBrushVertex_Manipulator* dragged = HandleAt(a, vec3(64, 64, 64));
        t.views.picks = {dragged};
        dragged->OnMouseDown(kView, 64, 64, 0, dragged);
        dragged->OnMouseMove(kView, 64, 64, 0, nullptr);
        // The top corner dropped within reach of the bottom one: in the
        // top view the drag moves x and y, so move it by hand on z first.
        dragged->m_position->z = 0.5f;
        a->UpdateGeometry();
        // Moving off and back ends the drag at (64, 64) again, while z stays 0.5 because this view
        // moves only x and y. The corner thus rests just above the bottom corner at (64, 64, 0).
        dragged->OnMouseMove(kView, 64, 63, 0, nullptr);
        dragged->OnMouseMove(kView, 64, 64, 0, nullptr);
        // Queues the answer for the next box shown, which is the weld prompt raised on release.
        t.prompts.ExpectBox(answer);
        // The handle's own release deletes it when the weld happens; nothing
        // of it is used afterwards (run under AddressSanitizer to see).
        dragged->OnMouseUp(kView, 64, 64, 0, nullptr);
        EXPECT_EQ(t.prompts.Shown(), std::vector<std::string>{kWeldBox});
        // After the weld the handles are rebuilt. Each handle must point at the brush vertex of
        // the same index, and the manipulator and selected lists together must hold exactly one
        // handle per vertex.
        const int vertices = answer == IDYES ? 7 : 8;
        EXPECT_EQ(a->m_vertexCount, vertices);
        EXPECT_EQ(a->m_vertexHandleCount, vertices);
        for (int i = 0; i < a->m_vertexHandleCount; ++i)
            EXPECT_EQ(a->m_vertexHandles[size_t(i)]->m_position, &a->m_vertices[size_t(i)]);
        int listed = 0;
        for (CLinkedList<CManipulator>* list : {t.doc->GetManipulatorList(), t.doc->GetSelectedManipulatorList()})
            for (CManipulator* h = list->head; h; h = static_cast<CManipulator*>(h->next))
                listed += dynamic_cast<CQBrushVertex_Manipulator*>(h) != nullptr;
        EXPECT_EQ(listed, vertices);
    }
}

// In the perspective view a press only changes the selection. Control toggles the pressed handle;
// a plain press keeps it if it is already selected, and otherwise makes it the only selection.
TEST(BrushVertexHandles, InThePerspectiveViewAClickTogglesWithControl)
{
    VertexDoc t;
    CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
    t.VertexMode();
    t.views.viewType = CPickObject::kViewPerspective;
    CQBrushVertex_Manipulator* h1 = HandleAt(a, vec3(64, 64, 64));
    CQBrushVertex_Manipulator* h2 = HandleAt(a, vec3(0, 0, 0));
    h1->OnMouseDown(kView, 0, 0, 0, h1);
    EXPECT_TRUE(h1->IsSelected());
    h2->OnMouseDown(kView, 0, 0, CQBrush::kFlagControl, h2);
    EXPECT_TRUE(h1->IsSelected() && h2->IsSelected());
    h2->OnMouseDown(kView, 0, 0, 0, h2);  // selected, no Control: stays
    EXPECT_TRUE(h1->IsSelected() && h2->IsSelected());
    h2->OnMouseDown(kView, 0, 0, CQBrush::kFlagControl, h2);
    EXPECT_FALSE(h2->IsSelected());
    // h2 was just deselected, so a plain press makes it the only selection and h1 drops out. No
    // drag starts in this view.
    h2->OnMouseDown(kView, 0, 0, 0, h2);
    EXPECT_TRUE(h2->IsSelected());
    EXPECT_FALSE(h1->IsSelected());
    EXPECT_FALSE(h2->m_dragging);
}

// The arrows are read in the order the document lists its selection handles. Their origin is the
// centre of the selected vertices: (64, 64, 64) and (64, 0, 64) give (64, 32, 64).
TEST(BrushVertexDrag3D, TheGamesArrowsStandAtTheSelectedVerticesAndMoveThem)
{
    VertexDoc t;
    CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
    t.VertexMode();
    CQBrushVertex_Manipulator* h1 = HandleAt(a, vec3(64, 64, 64));
    CQBrushVertex_Manipulator* h2 = HandleAt(a, vec3(64, 0, 64));
    t.doc->AddManipulatorToSelection(h1);
    t.doc->AddManipulatorToSelection(h2);
    t.doc->UpdateSelectionInterface();
    std::vector<CVertDrag3D_Manipulator*> arrows;
    for (CManipulator* h : t.doc->GetSelectionHandles())
        if (auto* arrow = dynamic_cast<CVertDrag3D_Manipulator*>(h))
            arrows.push_back(arrow);
    ASSERT_EQ(arrows.size(), 3u);
    EXPECT_EQ(std::string(arrows[0]->m_strLabel.c_str()) + arrows[1]->m_strLabel.c_str() + arrows[2]->m_strLabel.c_str(),
              "vert drag xvert drag yvert drag z");
    EXPECT_EQ(arrows[0]->m_nColour, 0xff0000ffu);
    EXPECT_EQ(arrows[2]->m_nColour, 0xffff0000u);
    EXPECT_TRUE(At(arrows[0]->m_origin, vec3(64, 32, 64)));
    EXPECT_TRUE(At(arrows[0]->Origin(), vec3(64, 32, 64))) << "the arrow stands on the centre";

    CVertDrag3D_Manipulator* z = arrows[2];
    t.views.snap = true;
    t.views.grid = 8;
    vec3 step(0, 0, 3);
    // OnDrag returns false when the snapped step is zero, and then records nothing. A z step of 3
    // on an 8 grid gives 0.
    EXPECT_FALSE(z->OnDrag(kView, 0, &step));  // snaps to no step
    EXPECT_EQ(t.UndoCount(), 0);
    step = vec3(0, 0, 5);
    // Steps of 5 and 8 each snap to 8, so both vertices rise 16, from z 64 to 80. The two calls
    // share one undo action.
    EXPECT_TRUE(z->OnDrag(kView, 0, &step));
    step = vec3(0, 0, 8);
    EXPECT_TRUE(z->OnDrag(kView, 0, &step));
    EXPECT_EQ(t.UndoCount(), 1);
    EXPECT_TRUE(At(*h1->m_position, vec3(64, 64, 80)));
    EXPECT_TRUE(At(*h2->m_position, vec3(64, 0, 80)));
    EXPECT_FLOAT_EQ(a->m_maxs.z, 80.0f);
    EXPECT_TRUE(At(z->m_origin, vec3(64, 32, 80)));  // the centre follows
    EXPECT_TRUE(At(z->Origin(), vec3(64, 32, 80)));
}

// With b already selected, a Control press on the unselected brush a adds it, and the release
// keeps both.
TEST(BrushPickHandle, PressSelectsAndDragsReleaseMakesTheOnlySelectionControlDeselects)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    FakeBrushViews views(doc.get());
    CQBrush* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    CQBrush* b = AddBox(doc.get(), vec3(100, 0, 0), vec3(164, 64, 64));
    ASSERT_NE(a->m_pickHandle, nullptr);
    doc->AddObjectToSelection(b);
    CQBrushHandle_Manipulator* handle = a->m_pickHandle;

    handle->OnMouseDown(kView, 32, 32, CQBrush::kFlagControl, handle);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());
    handle->OnMouseUp(kView, 32, 32, CQBrush::kFlagControl, handle);
    EXPECT_TRUE(a->IsSelected() && b->IsSelected());

    // The call log is cleared so that the later check sees only the calls made by the following
    // presses.
    views.calls.clear();
    // A Control press on a selected brush removes it and starts no drag selection, so the view
    // gets no calls.
    handle->OnMouseDown(kView, 32, 32, CQBrush::kFlagControl, handle);  // selected + Control: out
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(views.calls.empty());

    // A plain press, move and release run a drag selection through the view. The release leaves a
    // as the only selected brush, so b is deselected.
    handle->OnMouseDown(kView, 32, 32, 0, handle);
    handle->OnMouseMove(kView, 33, 32, 0, handle);
    handle->OnMouseUp(kView, 33, 32, 0, handle);  // a click that did not move
    EXPECT_EQ(views.calls, (std::vector<std::string>{"BeginDragSel", "DragSel", "EndDragSel"}));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
}

TEST(BrushPickHandle, TheCrossMovesOffTheSelectionCentreAgainstTheVerticalAxis)
{
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    FakeBrushViews views(doc.get());
    // With inverse scale 0.5 in a front view, the selected brush's cross sits 16 units below its
    // centre (32, 32, 32) along z. Its arm ends lie 2 units off on x and z, giving (34, 32, 18)
    // and (30, 32, 14).
    views.inverseScale = 0.5f;
    views.horizontal = sysAxisX;
    views.vertical = sysAxisZ;  // a front view
    CQBrush* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    // far is not selected, so its cross stays on its own centre (232, 32, 32). Hovered, its arm
    // end is 4 units off instead of 2: (236, 32, 36).
    CQBrush* far = AddBox(doc.get(), vec3(200, 0, 0), vec3(264, 64, 64));
    doc->AddObjectToSelection(a);
    doc->UpdateSelectionInterface();
    vec3 ends[4];
    a->m_pickHandle->CrossGeometry(kView, ends);
    EXPECT_TRUE(At(ends[0], vec3(34, 32, 32 - 16 + 2)));
    EXPECT_TRUE(At(ends[1], vec3(30, 32, 32 - 16 - 2)));
    far->m_pickHandle->m_hover = true;  // hovered: twice the size, in place
    far->m_pickHandle->CrossGeometry(kView, ends);
    EXPECT_TRUE(At(ends[0], vec3(236, 32, 36)));
}

TEST(BrushVertexHandlesGL, BoxesAtASharedCornerAreBothPickedAndAFarOneIsNot)
{
    EglContext context(64, 64);
    // The test is skipped, not failed, when no offscreen context can be made current.
    if (!context.IsValid() || !context.MakeCurrent())
        GTEST_SKIP() << "no offscreen GL context";
    QuakeDocFixture fixture(0);
    auto doc = fixture.NewDoc();
    FakeBrushViews views(doc.get());
    views.inverseScale = 1.0f;
    CQBrush* a = AddBox(doc.get(), vec3(0, 0, 0), vec3(32, 32, 32));
    // The boxes share the vertical edge at x 32, y 32, so each brush has two corners over that
    // point in the top view.
    CQBrush* b = AddBox(doc.get(), vec3(32, 32, 0), vec3(60, 60, 32));
    doc->AddObjectToSelection(a);
    doc->AddObjectToSelection(b);
    doc->SetEditingVerts(true);
    a->CreateVertexManipulators(doc.get());
    b->CreateVertexManipulators(doc.get());
    std::vector<CQBrushVertex_Manipulator*> handles;
    for (CQBrush* brush : {a, b})
        for (int i = 0; i < brush->m_vertexHandleCount; ++i)
            handles.push_back(brush->m_vertexHandles[size_t(i)]);

    // Top view, one map unit a pixel; a 1 by 1 pick at the shared corner.
    auto pick = [&](float x, float y) {
        // There are 16 handles with one name each; at four words per hit record, they use at most
        // 64 entries.
        GLuint buffer[512];
        glSelectBuffer(512, buffer);
        glRenderMode(GL_SELECT);
        glInitNames();
        glPushName(0);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(x - 0.5, x + 0.5, y - 0.5, y + 0.5, -1000, 1000);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        for (size_t i = 0; i < handles.size(); ++i) {
            // Names start at 1 so that a record's name can be mapped back with name minus 1.
            glLoadName(GLuint(i + 1));
            handles[i]->OnDraw(kView);
        }
        const GLint hits = glRenderMode(GL_RENDER);
        std::vector<CQBrushVertex_Manipulator*> picked;
        // Each hit record holds a name count, two depth values, then the names. The first name
        // therefore sits at at + 3, and the next record starts after all of them.
        for (GLint h = 0, at = 0; h < hits; ++h) {
            const GLuint names = buffer[at];
            if (names > 0)
                picked.push_back(handles[buffer[at + 3] - 1]);
            at += 3 + int(names);
        }
        return picked;
    };
    const std::vector<CQBrushVertex_Manipulator*> corner = pick(32, 32);
    // Two corners of each brush lie over (32, 32) in the top view, at z 0 and 32.
    EXPECT_EQ(corner.size(), 4u);
    EXPECT_EQ(std::count_if(corner.begin(), corner.end(), [&](auto* h) { return h->m_brush == a; }), 2);
    // A pick at 34 still overlaps boxes centred at 32; one at 36 overlaps none. At (16, 16) no
    // corner is near, since the corners lie at 0, 32 and 60.
    EXPECT_TRUE(pick(34.0f, 34.0f).size() == 4u);  // inside the 5-pixel boxes
    EXPECT_TRUE(pick(36.0f, 36.0f).empty());
    EXPECT_TRUE(pick(16, 16).empty());
    context.DoneCurrent();
}

TEST(BrushVertexHandles, UndoOfAVertexDragGivesTheBrushNewHandlesOnItsRestoredVertices)
{
    VertexDoc t;
    CQBrush* a = t.Select(AddBox(t.doc.get(), vec3(0, 0, 0), vec3(64, 64, 64)));
    const int uid = a->GetUID();
    t.VertexMode();
    CQBrushVertex_Manipulator* dragged = HandleAt(a, vec3(64, 64, 64));
    t.views.picks = {dragged};
    dragged->OnMouseDown(kView, 64, 64, 0, dragged);
    dragged->OnMouseMove(kView, 70, 60, 0, nullptr);
    dragged->OnMouseUp(kView, 70, 60, 0, nullptr);
    t.doc->OnEditUndo();
    // The brush is looked up again by its UID after undo rather than reusing a.
    CQBrush* back = dynamic_cast<CQBrush*>(t.doc->ObjectForUID(uid));
    ASSERT_NE(back, nullptr);
    ASSERT_TRUE(back->IsSelected());
    EXPECT_FLOAT_EQ(back->m_maxs.x, 64.0f);
    // Undo leaves the restored brush selected with its original bounds. It has one new handle per
    // vertex, each pointing into the brush's own vertex array, including the handle at the corner
    // that had been dragged.
    ASSERT_EQ(back->m_vertexHandleCount, back->m_vertexCount);
    for (int i = 0; i < back->m_vertexHandleCount; ++i)
        EXPECT_EQ(back->m_vertexHandles[size_t(i)]->m_position, &back->m_vertices[size_t(i)]);
    EXPECT_NE(HandleAt(back, vec3(64, 64, 64)), nullptr);
}
