// The selection handles' drag arithmetic and the view's smaller input rules,
// on a view over a pbuffer: rotate steps, snapped moves, Shift copies, 3D
// scale limits, the 2D scale boxes, the menu corner, wheel, camera drags,
// the active document and the mouse flags handles receive.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <cmath>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/MouseFlags.h"
#include "editor/views/tests/InputTestSupport.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

class HandleDragTest : public ViewGLTest {
protected:
    void SetUp() override
    {
        ViewGLTest::SetUp();
        m_previous = CSelectionHandleFactory::Install();
        m_doc.SetViews(&m_panes);
    }
    void TearDown() override
    {
        m_doc.ClearSelection();
        m_doc.UpdateSelectionInterface();
        for (auto& v : m_views)
            v.reset();
        m_doc.SetViews(nullptr);
        sysSelectionHandleFactory = m_previous;
        ViewGLTest::TearDown();
    }
    CMapView* View(int kind)
    {
        m_views.push_back(MakeView(kind));
        CMapView* v = m_views.back().get();
        for (CMapView*& p : m_panes.panes)
            if (!p) {
                p = v;
                break;
            }
        return v;
    }
    InputBox* Box(const vec3& mins, const vec3& maxs)
    {
        auto* box = new InputBox(mins, maxs);
        m_doc.AssignUID(box);
        m_doc.AddObjectToSelection(box);
        m_doc.UpdateSelectionInterface();
        return box;
    }
    template <class Handle>
    Handle* Find(const vec3& axis)
    {
        for (CManipulator* h = m_doc.GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next)) {
            auto* a = dynamic_cast<Handle*>(h);
            if (!a)
                continue;
            if constexpr (std::is_same_v<Handle, CSelScale_Manipulator>) {
                if (a->m_vDirection.x == axis.x && a->m_vDirection.y == axis.y && a->m_vDirection.z == axis.z)
                    return a;
            } else if (a->m_vAxis.x == axis.x && a->m_vAxis.y == axis.y && a->m_vAxis.z == axis.z) {
                return a;
            }
        }
        return nullptr;
    }
    int UndoCount() { return m_doc.GetUndoRedoManager()->GetUndoHistoryCount(); }
    std::string UndoTitle()
    {
        CUndoRedoAction* a = m_doc.GetUndoRedoManager()->GetUndoPosition();
        return a && a->GetTitle() ? a->GetTitle() : "";
    }

    InputPanes m_panes;
    RecordingServices m_services;
    std::vector<std::unique_ptr<CMapView>> m_views;
    ISelectionHandleFactory* m_previous = nullptr;
};

TEST_F(HandleDragTest, RotateStepsAreFifteenDegreesUnlessShiftIsHeld)
{
    CMapView* view = View(CMapView::kPerspective);
    InputBox* box = Box(vec3(-8, -8, -8), vec3(8, 8, 8));
    auto* h = Find<CSelDrag3D_Manipulator>(sysAxisZ);
    ASSERT_NE(h, nullptr);
    const struct {
        float travel;
        int flags;
        bool applied;
        float degrees;
    } cases[] = {{14, 0, false, 0}, {15, 0, true, 15}, {29, 0, true, 15}, {14, kMouseShift, true, 14},
                 {-30, 0, true, 30}};
    for (const auto& c : cases) {
        box->turns.clear();
        h->OnMouseDown(view, 0, 0, kMouseControl | kMouseLeft, h);
        vec3 delta = sysAxisZ * c.travel;
        EXPECT_EQ(h->OnDrag(view, c.flags, &delta), c.applied) << c.travel;
        ASSERT_EQ(box->turns.size(), c.applied ? 1u : 0u);
        if (c.applied) {
            const float angle = std::acos(std::fmin(1.0f, box->turns[0][0][0])) * 180.0f / 3.14159265f;
            EXPECT_NEAR(angle, c.degrees, 1e-3) << c.travel;
            EXPECT_EQ(UndoTitle(), "Rotate");
        }
    }
}

TEST_F(HandleDragTest, SnappedMovesGoToTheNearestCellWithHalvesUpward)
{
    CMapView* view = View(CMapView::kPerspective);
    view->SetGridSize(16);
    view->SetGridSnap(true);
    InputBox* box = Box(vec3(-8, -8, -8), vec3(8, 8, 8));
    auto* h = Find<CSelDrag3D_Manipulator>(sysAxisX);
    ASSERT_NE(h, nullptr);
    const struct {
        float travel;
        float moved;
    } cases[] = {{7, 0}, {8, 16}, {-8, 0}, {-9, -16}, {23, 16}, {24, 32}};
    for (const auto& c : cases) {
        const float x0 = box->m_mins.x;
        h->OnMouseDown(view, 0, 0, kMouseLeft, h);
        vec3 delta = sysAxisX * c.travel;
        EXPECT_EQ(h->OnDrag(view, 0, &delta), c.moved != 0) << c.travel;
        EXPECT_FLOAT_EQ(box->m_mins.x - x0, c.moved) << c.travel;
        EXPECT_FLOAT_EQ(m_doc.GetSelMins().x, box->m_mins.x);  // bounds rebuilt
    }
}

TEST_F(HandleDragTest, ShiftAtTheFirstMoveMovesCopiesAndLeavesTheOriginals)
{
    CMapView* view = View(CMapView::kPerspective);
    view->SetGridSnap(false);
    InputBox* box = Box(vec3(0, 0, 0), vec3(16, 16, 16));
    auto* h = Find<CSelDrag3D_Manipulator>(sysAxisX);
    ASSERT_NE(h, nullptr);
    const int undo = UndoCount();
    h->OnMouseDown(view, 0, 0, kMouseLeft, h);
    vec3 delta = sysAxisX * 10.0f;
    ASSERT_TRUE(h->OnDrag(view, kMouseShift, &delta));
    delta = sysAxisX * 5.0f;
    ASSERT_TRUE(h->OnDrag(view, kMouseShift, &delta));  // later moves copy nothing more
    EXPECT_FALSE(box->IsSelected());
    EXPECT_FLOAT_EQ(box->m_mins.x, 0.0f);
    CMapObject* copy = m_doc.GetSelectedObjectList()->head;
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->next, nullptr);
    EXPECT_NE(copy->GetUID(), box->GetUID());
    EXPECT_FLOAT_EQ(static_cast<InputBox*>(copy)->m_mins.x, 15.0f);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Clone");
    h->OnMouseUp(view, 0, 0, 0, h);

    // Undo takes the copy away; Redo puts it back where it was dragged, not
    // on top of the original, as often as they alternate.
    const int copyUID = copy->GetUID();
    const int boxUID = box->GetUID();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        m_doc.OnEditUndo();
        EXPECT_EQ(m_doc.ObjectForUID(copyUID), nullptr);
        auto* original = dynamic_cast<InputBox*>(m_doc.ObjectForUID(boxUID));
        ASSERT_NE(original, nullptr);
        EXPECT_FLOAT_EQ(original->m_mins.x, 0.0f);
        EXPECT_TRUE(original->IsSelected());
        m_doc.OnEditRedo();
        auto* again = dynamic_cast<InputBox*>(m_doc.ObjectForUID(copyUID));
        ASSERT_NE(again, nullptr);
        EXPECT_FLOAT_EQ(again->m_mins.x, 15.0f);
        EXPECT_FLOAT_EQ(again->m_maxs.x, 31.0f);
        EXPECT_TRUE(again->IsSelected());
        original = dynamic_cast<InputBox*>(m_doc.ObjectForUID(boxUID));
        ASSERT_NE(original, nullptr);
        EXPECT_FLOAT_EQ(original->m_mins.x, 0.0f);
        EXPECT_FALSE(original->IsSelected());
    }
}

TEST_F(HandleDragTest, ThreeDScaleNeverFlattensMirrorsOrDividesByAFlatSide)
{
    CMapView* view = View(CMapView::kPerspective);
    view->SetGridSize(16);
    const struct {
        bool snap;
        vec3 axis;
        float travel;
        vec3 mins, maxs;        // the box before
        float wantMin, wantMax;  // along the axis after
        bool applied;
    } cases[] = {
        {true, sysAxisX, -24, {0, 0, 0}, {32, 32, 32}, 0, 16, true},       // half the box away
        {true, sysAxisX, -40, {0, 0, 0}, {32, 32, 32}, 0, 32, true},       // below one cell: side kept
        {false, -sysAxisX, -40, {-8, -8, -8}, {8, 8, 8}, 7, 8, true},      // past the far side: one unit left
        {false, sysAxisX, 12, {-8, -8, -8}, {8, 8, 8}, -8, 20, true},
        {false, sysAxisZ, 6, {-8, -8, 0}, {8, 8, 0}, 3, 3, true},          // flat: finite, still flat, moved
        {true, sysAxisX, 7, {0, 0, 0}, {32, 32, 32}, 0, 32, false},        // below half a cell
    };
    for (const auto& c : cases) {
        m_doc.ClearSelection();
        m_doc.DeleteSelection();
        InputBox* box = Box(c.mins, c.maxs);
        view->SetGridSnap(c.snap);
        auto* h = Find<CSelScale3D_Manipulator>(c.axis);
        ASSERT_NE(h, nullptr);
        h->OnMouseDown(view, 0, 0, kMouseLeft, h);
        vec3 delta = c.axis * c.travel;
        EXPECT_EQ(h->OnDrag(view, 0, &delta), c.applied);
        const int i = c.axis.x != 0 ? 0 : (c.axis.y != 0 ? 1 : 2);
        EXPECT_NEAR(box->m_mins[i], c.wantMin, 1e-4) << c.travel;
        EXPECT_NEAR(box->m_maxs[i], c.wantMax, 1e-4) << c.travel;
        for (int k = 0; k < 3; ++k)
            EXPECT_TRUE(std::isfinite(box->m_mins[k]) && std::isfinite(box->m_maxs[k]));
    }
}

TEST_F(HandleDragTest, TwoDScaleBoxesMoveTheirSideAndNeverCrossTheOpposite)
{
    CMapView* view = View(CMapView::kTop);
    view->SetScale(1);
    view->CalcSize();
    view->SetGridSize(16);
    view->SetGridSnap(true);
    const struct {
        vec3 direction;
        float a, b;  // map point the mouse goes to
        vec3 mins, maxs;
        int cursor;
    } cases[] = {
        {{1, 0, 1}, 48, 16, {0, 0, 0}, {48, 32, 32}, 8},
        {{0, 1, 1}, 16, 40, {0, 0, 0}, {32, 48, 32}, 9},  // 40 snaps to 48
        {{-1, -1, 0}, -16, -16, {-16, -16, 0}, {32, 32, 32}, 7},
        {{1, 1, 0}, 64, 64, {0, 0, 0}, {64, 64, 32}, 7},
        {{1, -1, 0}, 48, -16, {0, -16, 0}, {48, 32, 32}, 6},
        {{1, 0, -1}, -64, 16, {0, 0, 0}, {16, 32, 32}, 8},  // held on the far side, one cell kept
    };
    for (const auto& c : cases) {
        m_doc.ClearSelection();
        m_doc.DeleteSelection();
        InputBox* box = Box(vec3(0, 0, 0), vec3(32, 32, 32));
        auto* h = Find<CSelScale_Manipulator>(c.direction);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->CursorFor(view), c.cursor);
        const int undo = UndoCount();
        h->OnMouseDown(view, 0, 0, kMouseLeft, h);
        float x = 0, y = 0;
        view->MapXYToWinXY(c.a, c.b, &x, &y);
        h->OnMouseMove(view, int(std::lround(x)), int(std::lround(y)), kMouseLeft, h);
        h->OnMouseMove(view, int(std::lround(x)), int(std::lround(y)), kMouseLeft, h);  // no change: no step
        h->OnMouseUp(view, 0, 0, kMouseLeft, h);
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(box->m_mins[k], c.mins[k], 1e-3) << c.direction.x << "," << c.direction.y << " " << k;
            EXPECT_NEAR(box->m_maxs[k], c.maxs[k], 1e-3) << c.direction.x << "," << c.direction.y << " " << k;
        }
        EXPECT_EQ(UndoCount(), undo + 1);
        EXPECT_EQ(UndoTitle(), "Scale");
    }
}

TEST_F(HandleDragTest, AnArrowDrawsALineAndAFourSidedHeadAndItsLabelWhenHovered)
{
    CMapView* view = View(CMapView::kPerspective);
    CSelDrag3D_Manipulator h;
    h.m_vAxis = sysAxisX;
    h.m_fLength = 96;
    h.m_strLabel = "drag/rotate x";
    const vec3 origin(0, 0, 0);
    h.m_pOriginX = h.m_pOriginY = h.m_pOriginZ = &origin;
    // One-pixel glyphs in the names font's lists, for the label's letters.
    static const GLubyte kPixel = 0x80;
    for (const char* c = "drag/rotate x"; *c; ++c) {
        glNewList(GLuint(512 + GLubyte(*c)), GL_COMPILE);
        glBitmap(1, 1, 0, 0, 8, 0, &kPixel);
        glEndList();
    }
    const struct {
        bool hover;
        bool label;
    } cases[] = {{false, false}, {true, true}};
    for (const auto& c : cases) {
        h.m_bHover = c.hover;
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(-200, 200, -200, 200, -200, 200);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        std::vector<GLfloat> buffer(4096);
        glFeedbackBuffer(GLsizei(buffer.size()), GL_3D, buffer.data());
        glRenderMode(GL_FEEDBACK);
        h.CVec3D_Manipulator::OnDraw(view);
        const int n = glRenderMode(GL_RENDER);
        int lines = 0, polygons = 0, bitmaps = 0;
        for (int i = 0; i < n;) {
            const int token = int(buffer[size_t(i)]);
            if (token == GL_LINE_TOKEN || token == GL_LINE_RESET_TOKEN) {
                ++lines;
                i += 1 + 2 * 3;
            } else if (token == GL_POLYGON_TOKEN) {
                ++polygons;
                i += 2 + int(buffer[size_t(i + 1)]) * 3;
            } else if (token == GL_BITMAP_TOKEN) {
                ++bitmaps;
                i += 1 + 3;
            } else {
                i += 1;
            }
        }
        EXPECT_EQ(lines, 1);
        EXPECT_EQ(polygons, 4);
        EXPECT_EQ(bitmaps > 0, c.label);
    }
    glDeleteLists(512, 256);
    EXPECT_NEAR(CVec3D_Manipulator::Perpendicular(sysAxisX).y, 1.0f, 1e-6);
}

// A handle that records the flags it is given.
class FlagHandle : public ViewHandle {
public:
    using ViewHandle::ViewHandle;
    void OnMouseDown(CMapView*, int, int, int flags, CPickObject*) override { down = flags; }
    void OnMouseUp(CMapView*, int, int, int flags, CPickObject*) override { up = flags; }
    void OnMouseMove(CMapView*, int, int, int flags, CPickObject*) override { move = flags; }
    void OnMouseEnter(CMapView*, int, int, int flags, CPickObject*) override
    {
        enter = flags;
        ++enters;
    }
    void OnMouseLeave(CMapView*, int, int, int flags, CPickObject*) override
    {
        leave = flags;
        ++leaves;
    }
    int down = -1, up = -1, move = -1, enter = -1, leave = -1, enters = 0, leaves = 0;
};

TEST_F(HandleDragTest, HandlesGetTheMouseFlagsWithTheLeftButtonAndTheAltBit)
{
    CMapView* view = View(CMapView::kTop);
    auto* h = new FlagHandle(vec3(0, 0, 0), 8, CPickObject::kViewTop);
    m_doc.AddManipulatorToMap(h);
    const int cx = int(view->m_fHalfWidth), cy = int(view->m_fHalfHeight);
    view->OnMouseMove(kMouseAlt, cx, cy);
    EXPECT_EQ(h->enter, kMouseAlt);
    view->OnMouseMove(kMouseShift, cx, cy);
    EXPECT_EQ(h->enters, 2);  // an enter on every move over it
    view->OnMouseMove(0, 2, 2);
    EXPECT_EQ(h->leaves, 1);
    EXPECT_EQ(view->m_pHoveredPick, nullptr);
    view->OnLButtonDown(kMouseControl, cx, cy);
    EXPECT_EQ(h->down, kMouseControl | kMouseLeft);
    view->OnMouseMove(kMouseControl | kMouseLeft, cx + 3, cy);
    EXPECT_EQ(h->move, kMouseControl | kMouseLeft);
    view->OnLButtonUp(0, cx + 3, cy);
    EXPECT_EQ(h->up, kMouseLeft);
    // Alt on a handle starts a deselecting box instead.
    h->down = -1;
    view->OnLButtonDown(kMouseAlt, cx, cy);
    EXPECT_EQ(h->down, -1);
    EXPECT_TRUE(view->m_bBoxSelect && view->m_bBoxDeselect);
    view->OnLButtonUp(kMouseAlt, cx, cy);
    m_doc.DetachManipulator(h);
    delete h;
}

TEST_F(HandleDragTest, TheMenuCornerAltCreationAndPopups)
{
    CMapView* view = View(CMapView::kTop);
    const struct {
        int x, y, flags;
        size_t menus, creates;
    } cases[] = {{99, 29, 0, 1, 0}, {100, 29, 0, 0, 0}, {99, 30, 0, 0, 0}, {50, 60, kMouseAlt, 0, 1}};
    for (const auto& c : cases) {
        m_services.menus.clear();
        m_services.creates.clear();
        view->OnRButtonDown(c.flags, c.x, c.y);
        EXPECT_EQ(m_services.menus.size(), c.menus) << c.x << "," << c.y;
        EXPECT_EQ(m_services.creates.size(), c.creates) << c.x << "," << c.y;
    }
}

TEST_F(HandleDragTest, WheelStepsPerViewKind)
{
    CMapView* tex = View(CMapView::kTexture);
    tex->m_fThumbnailSize = 2048;
    const int repaints = m_host.repaints;
    tex->OnMouseWheel(0, 120, 10, 10);
    EXPECT_EQ(tex->m_fThumbnailSize, 2048.0f);
    EXPECT_EQ(m_host.repaints, repaints);  // nothing changed: no repaint
    tex->OnMouseWheel(0, -120, 10, 10);
    EXPECT_EQ(tex->m_fThumbnailSize, 1024.0f);
    EXPECT_EQ(m_host.repaints, repaints + 1);

    CMapView* top = View(CMapView::kTop);
    top->SetScale(1);
    top->OnMouseWheel(0, 120, 10, 10);
    EXPECT_FLOAT_EQ(top->m_fScale, 1.5f);
    top->OnMouseWheel(0, -120, 10, 10);
    EXPECT_FLOAT_EQ(top->m_fScale, 1.125f);

    CMapView* persp = View(CMapView::kPerspective);
    persp->m_vCamera = vec3(0, -1000, 0);
    const vec3 fwd = persp->m_Camera.m_xAxis;
    const struct {
        bool selection;
        vec3 at;
        int delta;
        float step;
    } cases[] = {{false, {}, 120, 128}, {true, {0, -800, 0}, 120, 16}, {true, {0, 0, 0}, 120, 500},
                 {true, {0, 0, 0}, -120, -500}, {true, {5000, -1000, 0}, 120, 128}};
    for (const auto& c : cases) {
        m_doc.ClearSelection();
        m_doc.DeleteSelection();
        if (c.selection)
            Box(c.at - 8.0f, c.at + 8.0f);
        persp->m_vCamera = vec3(0, -1000, 0);
        persp->OnMouseWheel(0, c.delta, 10, 10);
        const vec3 moved = persp->m_vCamera - vec3(0, -1000, 0);
        EXPECT_NEAR(moved.x * fwd.x + moved.y * fwd.y + moved.z * fwd.z, c.step, 1e-2) << c.at.y;
    }
}

TEST_F(HandleDragTest, CameraDragsPanAndDollyAndAKindZeroViewIgnoresThem)
{
    CMapView* top = View(CMapView::kTop);
    top->SetScale(1);
    top->CalcSize();
    const int cx = int(top->m_fHalfWidth), cy = int(top->m_fHalfHeight);
    top->OnMButtonDown(0, cx, cy);
    EXPECT_TRUE(top->m_bCameraDrag);
    EXPECT_LT(m_services.CursorCount(), 0);
    EXPECT_EQ(m_host.cursorX, cx);
    top->OnMouseMove(kMouseMiddle, cx + 10, cy - 5);
    EXPECT_FLOAT_EQ(top->m_fCenterX, -20.0f);  // the left axis is -x
    EXPECT_FLOAT_EQ(top->m_fCenterY, -10.0f);
    top->OnMButtonUp(0, cx, cy);
    EXPECT_FALSE(top->m_bCameraDrag);
    EXPECT_EQ(m_services.CursorCount(), 0);

    CMapView* persp = View(CMapView::kPerspective);
    const vec3 start = persp->m_vCamera;
    persp->OnMButtonDown(0, cx, cy);
    persp->OnMouseMove(kMouseControl | kMouseMiddle, cx, cy + 10);
    const vec3 d = persp->m_vCamera - start;
    EXPECT_NEAR(d.x * persp->m_Camera.m_xAxis.x + d.y * persp->m_Camera.m_xAxis.y, -20.0f, 1e-3);
    persp->OnMButtonUp(0, cx, cy);

    CMapView* none = View(0);
    none->OnMButtonDown(0, cx, cy);
    EXPECT_FALSE(none->m_bCameraDrag);
    EXPECT_EQ(m_services.CursorCount(), 0);
}

TEST_F(HandleDragTest, MovesOverAnotherDocumentsViewAreIgnoredAndTheStatusShowsSnappedPoints)
{
    CMapView* top = View(CMapView::kTop);
    top->SetScale(1);
    top->CalcSize();
    COrvexDoc other;
    m_services.activeDoc = &other;
    top->OnMouseMove(0, 33, 44);
    EXPECT_NE(top->m_nLastX, 33);
    EXPECT_TRUE(m_services.coords.empty());
    m_services.activeDoc = &m_doc;
    top->SetGridSnap(true);
    top->SetGridSize(16);
    top->OnMouseMove(0, int(top->m_fHalfWidth) - 7, int(top->m_fHalfHeight) - 9);
    EXPECT_EQ(top->m_nLastX, int(top->m_fHalfWidth) - 7);
    EXPECT_EQ(m_services.coords, "top, X: 0.00, Y: 16.00, Z: 0.00");
}

}  // namespace

namespace {

class ModeTest : public HandleDragTest {
protected:
    CMapView* Perspective()
    {
        CMapView* v = View(CMapView::kPerspective);
        v->m_vCamera = vec3(0, -300, 0);
        return v;
    }
    InputBox* Unselected(const vec3& mins, const vec3& maxs)
    {
        auto* box = new InputBox(mins, maxs);
        m_doc.AssignUID(box);
        m_doc.AddObjectToMap(box);
        return box;
    }
};

TEST_F(ModeTest, VertexEditPressesReachObjectsUntilTheyAreSelected)
{
    CMapView* view = Perspective();
    InputBox* box = Unselected(vec3(-64, -64, -64), vec3(64, 64, 64));
    m_doc.SetEditingVerts(true);
    const int cx = int(view->m_fHalfWidth), cy = int(view->m_fHalfHeight);
    view->OnLButtonDown(0, cx, cy);
    EXPECT_EQ(box->presses, 1);
    EXPECT_FALSE(view->m_bBoxSelect);
    view->OnLButtonUp(0, cx, cy);
    ASSERT_TRUE(box->IsSelected());
    // Selected now: a press boxes vertices instead, and keeps the selection.
    view->OnLButtonDown(0, cx, cy);
    EXPECT_EQ(box->presses, 1);
    EXPECT_TRUE(view->m_bBoxSelect);
    view->OnLButtonUp(0, cx, cy);
    // Nothing under the press: a box, the selection left as it is.
    view->OnLButtonDown(0, 2, 2);
    EXPECT_TRUE(view->m_bBoxSelect);
    EXPECT_TRUE(box->IsSelected());
    view->OnLButtonUp(0, 2, 2);
    m_doc.SetEditingVerts(false);
}

TEST_F(ModeTest, TrackAnimationPressesSelectWithoutUndoAndTheBrowserRefusesToPaint)
{
    CMapView* view = Perspective();
    InputBox* box = Unselected(vec3(-64, -64, -64), vec3(64, 64, 64));
    InputBox* other = Unselected(vec3(500, 0, 0), vec3(520, 20, 20));
    m_doc.AddObjectToSelection(other);
    m_doc.StartTrackAnimationMode();
    const int undo = UndoCount();
    const int cx = int(view->m_fHalfWidth), cy = int(view->m_fHalfHeight);
    view->OnLButtonDown(0, cx, cy);
    EXPECT_EQ(box->presses, 0);
    EXPECT_TRUE(box->IsSelected());
    EXPECT_FALSE(other->IsSelected());
    EXPECT_EQ(view->m_pCapturedPick, nullptr);
    view->OnLButtonUp(0, cx, cy);
    view->OnLButtonDown(kMouseControl, cx, cy);
    EXPECT_FALSE(box->IsSelected());
    view->OnLButtonUp(kMouseControl, cx, cy);
    EXPECT_EQ(UndoCount(), undo);

    CMapView* browser = View(CMapView::kTexture);
    ScriptedPrompts prompts;
    prompts.ExpectBox(IDOK);
    browser->OnLButtonDown(0, 10, 10);
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Error!|You cannot texture in animation mode!");
    m_doc.SetInTrackAnimationMode(false);
}

}  // namespace
