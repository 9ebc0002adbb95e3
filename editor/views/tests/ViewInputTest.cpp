// The map view's mouse and keyboard on a real Qt view under X, with real
// picking: selecting, box rules, handle drags with and without snapping, the
// flat-selection scale, focus lost in a drag, double clicks, the texture
// browser's paint drag and relative motion where the pointer cannot warp.
#include <QApplication>
#include <QFocusEvent>
#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/render/RGL.h"
#include "editor/render/RGLContext.h"
#include "editor/render/RPick.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/tests/InputTestSupport.h"
#include "editor/views/tests/ViewShellTestSupport.h"

namespace {

class ViewInputTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        m_previousFactory = CSelectionHandleFactory::Install();
        m_doc = m_guard.NewDoc();
        ASSERT_NE(m_doc, nullptr);
        m_doc->SetViews(&m_panes);
        CMapViewWidget::SetPointerWarps(false);
    }
    void TearDown() override
    {
        if (m_doc) {
            m_doc->ClearSelection();
            m_doc->UpdateSelectionInterface();
            for (CMapView*& v : m_panes.panes) {
                delete v;
                v = nullptr;
            }
            m_doc->SetViews(nullptr);
            m_doc.reset();
        }
        sysSelectionHandleFactory = m_previousFactory;
        CMapViewWidget::SetPointerWarps(true);
    }

    CMapView* MakeView(int kind, int w = 320, int h = 240)
    {
        auto* view = new CMapView(m_doc.get(), kind, nullptr);
        for (CMapView*& v : m_panes.panes)
            if (!v) {
                v = view;
                break;
            }
        QWidget* widget = view->GetWidget();
        widget->resize(w, h);
        widget->show();
        for (int i = 0; i < 50 && !widget->isVisible(); ++i)
            QApplication::processEvents();
        widget->grab();
        EXPECT_TRUE(view->BindGL());
        EXPECT_FALSE(R_glStartup());
        *view->GetGLState() = r_glCurrent;
        view->UnbindGL();
        view->CalcSize();
        return view;
    }
    CMapView* MakePerspective()
    {
        CMapView* v = MakeView(CMapView::kPerspective);
        v->m_vCamera = vec3(0, -400, 0);
        return v;
    }
    InputBox* AddBox(const vec3& mins, const vec3& maxs, bool selected = false)
    {
        auto* box = new InputBox(mins, maxs);
        m_doc->AssignUID(box);
        if (selected)
            m_doc->AddObjectToSelection(box);
        else
            m_doc->AddObjectToMap(box);
        m_doc->UpdateSelectionInterface();
        return box;
    }
    // The selection handle with this label and axis sign on x, y or z.
    template <class Handle>
    Handle* FindHandle(const char* label, int axis, float sign)
    {
        for (CManipulator* h = m_doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
            if (auto* a = dynamic_cast<Handle*>(h))
                if (a->m_strLabel == CString(label) && a->m_vAxis[axis] * sign > 0.5f)
                    return a;
        return nullptr;
    }
    // A point on the arrow that picking gives as the handle.
    QPoint HandlePoint(CMapView* view, CVec3D_Manipulator* h, float along)
    {
        view->GetWidget()->grab();  // the drag arrow's length is set as it draws
        int x = 0, y = 0;
        ProjectPoint(view, h->Origin() + h->m_vAxis * along, &x, &y);
        EXPECT_EQ(R_PickObject(view, x, y, 10, 10, R_PICK_HANDLES), h) << x << "," << y;
        return QPoint(x, y);
    }
    int UndoCount() { return m_doc->GetUndoRedoManager()->GetUndoHistoryCount(); }
    std::string UndoTitle()
    {
        CUndoRedoAction* a = m_doc->GetUndoRedoManager()->GetUndoPosition();
        return a && a->GetTitle() ? a->GetTitle() : "";
    }
    static void Move(CMapView* view, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseEvent(QTest::MouseMove, view->GetWidget(), Qt::NoButton, mods, p);
    }
    static QPoint Win2D(CMapView* view, float a, float b)
    {
        float x = 0, y = 0;
        view->MapXYToWinXY(a, b, &x, &y);
        return QPoint(int(x), int(y));
    }
    void BoxDrag(CMapView* view, QPoint from, QPoint to, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = view->GetWidget();
        QTest::mousePress(w, Qt::LeftButton, mods, from);
        Move(view, to, mods);
        QTest::mouseRelease(w, Qt::LeftButton, mods, to);
    }

    DocGameGuard m_guard;
    std::unique_ptr<COrvexDoc> m_doc;
    InputPanes m_panes;
    RecordingServices m_services;
    ISelectionHandleFactory* m_previousFactory = nullptr;
};

TEST_F(ViewInputTest, APressOnACubeSelectsItAndMakesItsHandles)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64));
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 120));
    EXPECT_EQ(box->presses, 1);
    EXPECT_TRUE(box->IsSelected());
    EXPECT_NE(FindHandle<CSelDrag3D_Manipulator>("drag/rotate x", 0, 1), nullptr);
    EXPECT_NE(FindHandle<CSelScale3D_Manipulator>("scale this way", 2, -1), nullptr);
    // A press on empty space clears the selection as one undoable step.
    const int before = UndoCount();
    QTest::mouseClick(view->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_FALSE(box->IsSelected());
    EXPECT_EQ(UndoCount(), before + 1);
    EXPECT_EQ(UndoTitle(), "Selection Change");
}

TEST_F(ViewInputTest, BoxesSelectCtrlKeepsAltDeselectsAndZeroWidthDoesNothing)
{
    CMapView* view = MakeView(CMapView::kTop);
    InputBox* a = AddBox(vec3(-100, -20, 0), vec3(-60, 20, 16));
    InputBox* b = AddBox(vec3(60, -20, 0), vec3(100, 20, 16));
    // Over a only, from empty space.
    BoxDrag(view, Win2D(view, -150, 60), Win2D(view, -40, -60));
    EXPECT_TRUE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    // Ctrl: b is added, a stays.
    BoxDrag(view, Win2D(view, 40, 60), Win2D(view, 150, -60), Qt::ControlModifier);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    // Alt, even starting on a: a box that deselects what it covers.
    BoxDrag(view, Win2D(view, -80, 0), Win2D(view, -150, -60), Qt::AltModifier);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(a->presses, 0);
    // A Ctrl box touching the selected b reports only selected objects: a,
    // unselected under the same box, is not added.
    BoxDrag(view, Win2D(view, -150, 60), Win2D(view, 150, -60), Qt::ControlModifier);
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    // A plain press on empty space with no width clears and selects nothing.
    BoxDrag(view, Win2D(view, 0, 60), Win2D(view, 0, -60));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_FALSE(view->m_bBoxSelect);
    EXPECT_FALSE(view->m_bDragBox);
}

TEST_F(ViewInputTest, ShiftOnAnObjectInThePerspectiveViewStartsABoxInsteadOfAPress)
{
    CMapView* view = MakePerspective();
    // a is selected well above b, so that none of its handles covers b.
    InputBox* a = AddBox(vec3(-20, -20, 280), vec3(20, 20, 320), true);
    InputBox* b = AddBox(vec3(-20, -20, -20), vec3(20, 20, 20));
    QWidget* w = view->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(160, 120));
    EXPECT_TRUE(view->m_bBoxSelect);
    EXPECT_FALSE(a->IsSelected());  // the press cleared the selection
    EXPECT_EQ(b->presses, 0);
    Move(view, QPoint(170, 130), Qt::ShiftModifier);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::ShiftModifier, QPoint(170, 130));
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
}

TEST_F(ViewInputTest, AMoveDragSnapsOrNotAndIsOneUndoStep)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    struct Case {
        bool snap;
        int steps[3];
        float moved;
    };
    const Case cases[] = {
        {true, {7, 0, 0}, 0.0f},    // below half a cell nothing moves
        {true, {8, 0, 0}, 16.0f},   // half a cell goes up to a whole one
        {true, {8, 8, 0}, 32.0f},   // the cursor came back to the centre after each
        {false, {5, 3, 0}, 8.0f},
        {false, {-6, 0, 0}, -6.0f},
    };
    for (const Case& c : cases) {
        view->SetGridSnap(c.snap);
        auto* handle = FindHandle<CSelDrag3D_Manipulator>("drag/rotate x", 0, 1);
        ASSERT_NE(handle, nullptr);
        const QPoint p = HandlePoint(view, handle, 60);
        const float x0 = box->m_mins.x;
        const int undo = UndoCount();
        QWidget* w = view->GetWidget();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
        EXPECT_TRUE(view->m_pCapturedPick == handle);
        EXPECT_LT(m_services.CursorCount(), 0);
        int travel = 0;
        for (int step : c.steps) {
            if (!step)
                break;
            travel += step;
            Move(view, p - QPoint(0, travel));
        }
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, travel));
        EXPECT_FLOAT_EQ(box->m_mins.x - x0, c.moved) << c.snap << " " << c.steps[0];
        EXPECT_FLOAT_EQ(box->m_maxs.x - box->m_mins.x, 128.0f);
        EXPECT_EQ(UndoCount(), undo + (c.moved != 0.0f ? 1 : 0));
        if (c.moved != 0.0f) {
            EXPECT_EQ(UndoTitle(), "Drag");
        }
        EXPECT_EQ(m_services.CursorCount(), 0);
        EXPECT_EQ(view->m_pCapturedPick, nullptr);
    }
}

TEST_F(ViewInputTest, CtrlOnAnArrowTurnsTheSelectionInFifteenDegreeSteps)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    auto* handle = FindHandle<CSelDrag3D_Manipulator>("drag/rotate z", 2, 1);
    ASSERT_NE(handle, nullptr);
    const QPoint p = HandlePoint(view, handle, 70);
    const int undo = UndoCount();
    QWidget* w = view->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::ControlModifier, p);
    Move(view, p - QPoint(0, 14));
    EXPECT_TRUE(box->turns.empty());
    Move(view, p - QPoint(0, 15));
    ASSERT_EQ(box->turns.size(), 1u);
    EXPECT_NEAR(box->turns[0][0][0], std::cos(15.0f * 3.14159265f / 180.0f), 1e-5);
    EXPECT_NEAR(box->turns[0][2][2], 1.0f, 1e-5);  // about z
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, 15));
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Rotate");
}

// A Ctrl drag up an arrow turns the selection by the right-hand rule about
// the arrow's axis, a drag down the other way: seen from the arrow's tip, up
// is anticlockwise.
TEST_F(ViewInputTest, ARotateDragTurnsAboutTheArrowByTheRightHandRuleUpAndTheOtherWayDown)
{
    const float c = std::cos(15.0f * 3.14159265f / 180.0f), s = std::sin(15.0f * 3.14159265f / 180.0f);
    struct Case {
        const char* label;
        int axis;
        int travel;        // pixels up (negative: down)
        vec3 probe, turned;  // a direction across the axis and where the turn takes it
        vec3 camera, cameraAngles;
    };
    const Case cases[] = {
        {"drag/rotate z", 2, 15, {1, 0, 0}, {c, s, 0}, {0, -400, 0}, {0, 0, 90}},
        {"drag/rotate z", 2, -15, {1, 0, 0}, {c, -s, 0}, {0, -400, 0}, {0, 0, 90}},
        {"drag/rotate x", 0, 15, {0, 1, 0}, {0, c, s}, {0, -400, 0}, {0, 0, 90}},
        {"drag/rotate x", 0, -15, {0, 1, 0}, {0, c, -s}, {0, -400, 0}, {0, 0, 90}},
        // The y arrow points away from a camera on -Y: look along +X instead.
        {"drag/rotate y", 1, 15, {0, 0, 1}, {s, 0, c}, {-400, 0, 0}, {0, 0, 0}},
        {"drag/rotate y", 1, -15, {0, 0, 1}, {-s, 0, c}, {-400, 0, 0}, {0, 0, 0}},
    };
    CMapView* view = MakePerspective();
    QWidget* w = view->GetWidget();
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.label) + " " + std::to_string(k.travel));
        view->m_vCamera = k.camera;
        view->m_Camera.set_angles(k.cameraAngles);
        InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
        auto* handle = FindHandle<CSelDrag3D_Manipulator>(k.label, k.axis, 1);
        ASSERT_NE(handle, nullptr);
        const QPoint p = HandlePoint(view, handle, 70);
        QTest::mousePress(w, Qt::LeftButton, Qt::ControlModifier, p);
        Move(view, p - QPoint(0, k.travel));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, k.travel));
        ASSERT_EQ(box->turns.size(), 1u);
        const vec3 turned = k.probe * box->turns[0];
        EXPECT_NEAR(turned.x, k.turned.x, 1e-5f);
        EXPECT_NEAR(turned.y, k.turned.y, 1e-5f);
        EXPECT_NEAR(turned.z, k.turned.z, 1e-5f);
        m_doc->DeleteSelection();
        m_doc->UpdateSelectionInterface();
    }
}

TEST_F(ViewInputTest, AScaleArrowMovesItsSideAndTheOppositeSideStays)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    struct Case {
        bool snap;
        int travel;
        float mins, maxs;
    };
    const Case cases[] = {
        {true, 16, -64, 80},
        {true, -8, -64, 64},  // a half cell inward rounds to nothing
        {false, 10, -64, 74},
    };
    for (const Case& c : cases) {
        box->m_mins = vec3(-64, -64, -64);
        box->m_maxs = vec3(64, 64, 64);
        box->Fill();
        m_doc->UpdateSelectionInterface();
        view->SetGridSnap(c.snap);
        auto* handle = FindHandle<CSelScale3D_Manipulator>("scale this way", 0, 1);
        ASSERT_NE(handle, nullptr);
        const QPoint p = HandlePoint(view, handle, 40);
        const int undo = UndoCount();
        QWidget* w = view->GetWidget();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
        Move(view, p - QPoint(0, c.travel));
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, c.travel));
        EXPECT_NEAR(box->m_mins.x, c.mins, 1e-3) << c.travel;
        EXPECT_NEAR(box->m_maxs.x, c.maxs, 1e-3) << c.travel;
        EXPECT_NEAR(box->m_maxs.y - box->m_mins.y, 128.0f, 1e-3);
        const bool applied = c.maxs != 64;
        EXPECT_EQ(UndoCount(), undo + (applied ? 1 : 0));
        if (applied) {
            EXPECT_EQ(UndoTitle(), "Scale");
        }
    }
}

TEST_F(ViewInputTest, ATwoDScaleBoxDragMovesOneSideAndIsOneUndoStep)
{
    CMapView* view = MakeView(CMapView::kTop);
    view->SetScale(1);
    view->CalcSize();
    view->SetGridSize(16);
    view->SetGridSnap(true);
    InputBox* box = AddBox(vec3(0, 0, 0), vec3(64, 64, 64), true);
    CSelScale_Manipulator* handle = nullptr;
    for (CManipulator* h = m_doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
        if (auto* s = dynamic_cast<CSelScale_Manipulator*>(h))
            if (s->m_vDirection.x == 1 && s->m_vDirection.y == 0 && s->m_vDirection.z == 1)
                handle = s;
    ASSERT_NE(handle, nullptr);
    const QPoint p = Win2D(view, handle->Origin().x, handle->Origin().y);
    ASSERT_EQ(R_PickObject(view, p.x(), p.y(), 8, 8, R_PICK_HANDLES), handle);
    const int undo = UndoCount();
    QWidget* w = view->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    Move(view, Win2D(view, 90, 32));
    Move(view, Win2D(view, 97, 32));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, Win2D(view, 97, 32));
    EXPECT_NEAR(box->m_mins.x, 0.0f, 1e-3);
    EXPECT_NEAR(box->m_maxs.x, 96.0f, 1e-3);
    EXPECT_NEAR(box->m_maxs.y - box->m_mins.y, 64.0f, 1e-3);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Scale");
    EXPECT_EQ(view->m_pCapturedPick, nullptr);
}

TEST_F(ViewInputTest, AFlatSelectionScalesWithFiniteFactorsAndStaysWhole)
{
    CMapView* view = MakePerspective();
    view->SetGridSnap(false);
    InputBox* box = AddBox(vec3(-64, -64, 0), vec3(64, 64, 0), true);
    auto* handle = FindHandle<CSelScale3D_Manipulator>("scale this way", 2, 1);
    ASSERT_NE(handle, nullptr);
    const QPoint p = HandlePoint(view, handle, 40);
    QWidget* w = view->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    Move(view, p - QPoint(0, 12));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, 12));
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(std::isfinite(box->m_mins[i]) && std::isfinite(box->m_maxs[i])) << i;
        EXPECT_LE(box->m_mins[i], box->m_maxs[i]);
    }
    EXPECT_FLOAT_EQ(box->m_maxs.x - box->m_mins.x, 128.0f);
    EXPECT_NEAR(box->m_mins.z, 6.0f, 1e-4);  // flat stays flat; half the travel moves it
}

TEST_F(ViewInputTest, LosingFocusEndsAHandleDragOrACameraDragAndShowsTheCursor)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    auto* handle = FindHandle<CSelDrag3D_Manipulator>("drag/rotate x", 0, 1);
    ASSERT_NE(handle, nullptr);
    const QPoint p = HandlePoint(view, handle, 60);
    QWidget* w = view->GetWidget();
    const int undo = UndoCount();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
    Move(view, p - QPoint(0, 8));
    EXPECT_FLOAT_EQ(box->m_mins.x, -48.0f);
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(w, &out);
    EXPECT_EQ(view->m_pCapturedPick, nullptr);
    EXPECT_EQ(m_services.CursorCount(), 0);
    EXPECT_NE(w->cursor().shape(), Qt::BlankCursor);
    EXPECT_EQ(UndoCount(), undo + 1);
    // The drag is over: further moves with the button still down do nothing.
    Move(view, p - QPoint(0, 40));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p - QPoint(0, 40));
    EXPECT_FLOAT_EQ(box->m_mins.x, -48.0f);

    QTest::mousePress(w, Qt::MiddleButton, Qt::NoModifier, QPoint(160, 120));
    EXPECT_TRUE(view->m_bCameraDrag);
    EXPECT_LT(m_services.CursorCount(), 0);
    QApplication::sendEvent(w, &out);
    EXPECT_FALSE(view->m_bCameraDrag);
    EXPECT_EQ(m_services.CursorCount(), 0);
    QTest::mouseRelease(w, Qt::MiddleButton, Qt::NoModifier, QPoint(160, 120));
}

// Alt with the middle button turns the camera: a pitch about its left axis
// and a yaw about world up, never a roll; an orbit keeps looking at its pivot.
TEST_F(ViewInputTest, AltMiddleDragsPitchAndYawTheCameraWithoutRollAndOrbitsAboutThePivot)
{
    CMapView* view = MakePerspective();
    QWidget* w = view->GetWidget();
    const QPoint centre(160, 120);
    auto near = [](const vec3& a, const vec3& b) {
        return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f && std::fabs(a.z - b.z) < 1e-4f;
    };
    auto text = [](const vec3& v) {
        return std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z);
    };
    const float rad = 3.14159265f / 180.0f, c7 = std::cos(7 * rad), s7 = std::sin(7 * rad);

    // Nothing selected: the camera turns in place. 20 pixels down pitch it
    // 7 degrees down, 20 pixels right then yaw it 7 degrees to the right.
    QTest::mousePress(w, Qt::MiddleButton, Qt::AltModifier, centre);
    ASSERT_TRUE(view->m_bCameraDrag);
    Move(view, centre + QPoint(0, 20), Qt::AltModifier);
    EXPECT_TRUE(near(view->m_vCamera, vec3(0, -400, 0))) << text(view->m_vCamera);
    EXPECT_TRUE(near(view->m_Camera.m_xAxis, vec3(0, c7, -s7))) << text(view->m_Camera.m_xAxis);
    EXPECT_TRUE(near(view->m_Camera.m_yAxis, vec3(-1, 0, 0))) << "rolled: " << text(view->m_Camera.m_yAxis);
    Move(view, centre + QPoint(20, 20), Qt::AltModifier);  // travel counts from the last point
    EXPECT_TRUE(near(view->m_Camera.m_xAxis, vec3(c7 * s7, c7 * c7, -s7))) << text(view->m_Camera.m_xAxis);
    EXPECT_TRUE(near(view->m_Camera.m_yAxis, vec3(-c7, s7, 0))) << text(view->m_Camera.m_yAxis);
    EXPECT_TRUE(near(view->m_Camera.m_zAxis, vec3(s7 * s7, s7 * c7, c7))) << text(view->m_Camera.m_zAxis);
    QTest::mouseRelease(w, Qt::MiddleButton, Qt::AltModifier, centre);

    // With a selection the camera orbits its centre: after drags both ways
    // it is as far from it and still looks straight at it, with a level left.
    view->m_Camera.set_angles(vec3(0, 0, 90));
    view->m_vCamera = vec3(0, -400, 0);
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    const vec3 pivot = m_doc->GetSelCenter();
    QTest::mousePress(w, Qt::MiddleButton, Qt::AltModifier, centre);
    for (const QPoint travel : {QPoint(30, 25), QPoint(-10, 40), QPoint(45, -15)}) {
        Move(view, centre + travel, Qt::AltModifier);
        vec3 toPivot = pivot - view->m_vCamera;
        EXPECT_NEAR(toPivot.length(), 400.0f, 1e-2f);
        toPivot.normalize();
        EXPECT_TRUE(near(view->m_Camera.m_xAxis, toPivot))
            << "looks along " << text(view->m_Camera.m_xAxis) << ", the pivot is along " << text(toPivot);
        EXPECT_NEAR(view->m_Camera.m_yAxis.z, 0.0f, 1e-5f);
    }
    EXPECT_FALSE(near(view->m_vCamera, vec3(0, -400, 0)));
    QTest::mouseRelease(w, Qt::MiddleButton, Qt::AltModifier, centre);
}

TEST_F(ViewInputTest, TwoClicksWithinEightHundredMillisecondsSelectTheTreeItem)
{
    CMapView* view = MakePerspective();
    InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64));
    QWidget* w = view->GetWidget();
    // On the box, clear of the handles its selection brings.
    const QPoint kOnBox(150, 130);
    const struct {
        uint32_t gap;
        bool item;
    } cases[] = {{799, true}, {800, false}, {0, true}};
    uint32_t t = 100000;
    for (const auto& c : cases) {
        m_services.treeItems.clear();
        t += 10000;
        m_services.now = t;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, kOnBox);
        m_services.now = t + c.gap;
        QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, kOnBox);
        if (c.item) {
            ASSERT_EQ(m_services.treeItems.size(), 1u) << c.gap;
            EXPECT_EQ(m_services.treeItems[0], box->GetUID());
            EXPECT_EQ(view->m_nLastClickTime, 0u);
        } else {
            EXPECT_TRUE(m_services.treeItems.empty()) << c.gap;
        }
    }
    // A grouped object's group item is selected instead.
    box->SetGroupUID(777);
    m_services.treeItems.clear();
    m_services.now = t + 20000;
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, kOnBox);
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, kOnBox);
    ASSERT_EQ(m_services.treeItems.size(), 1u);
    EXPECT_EQ(m_services.treeItems[0], 777);
    box->SetGroupUID(-1);
}

TEST_F(ViewInputTest, APaintDragFromAGapInTheBrowserIsOneUndoableStep)
{
    for (const char* name : {"rock", "sand", "water"})
        m_guard.game.shaders.AddItem(new DocShader(name, true));
    CMapView* view = MakeView(CMapView::kTexture);
    InputBox* box = AddBox(vec3(0, 0, 0), vec3(16, 16, 16), true);
    box->shader = "old";
    const int uid = box->GetUID();
    QPoint gap(-1, -1), first(-1, -1), second(-1, -1);
    CShader* firstShader = nullptr;
    for (int y = 1; y < 200 && (gap.x() < 0 || second.x() < 0); y += 3)
        for (int x = 1; x < 320; x += 3) {
            CShader* s = R_PickShader(view, x, y);
            if (!s && gap.x() < 0)
                gap = QPoint(x, y);
            else if (s && !firstShader) {
                firstShader = s;
                first = QPoint(x, y);
            } else if (s && s != firstShader && second.x() < 0)
                second = QPoint(x, y);
        }
    ASSERT_GE(gap.x(), 0);
    ASSERT_GE(second.x(), 0);
    const int undo = UndoCount();
    QWidget* w = view->GetWidget();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, gap);
    EXPECT_EQ(UndoCount(), undo);
    Move(view, first);
    EXPECT_EQ(box->shader, firstShader->GetName());
    Move(view, second);
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, second);
    EXPECT_NE(box->shader, "old");
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Paint Selection");
    m_doc->OnEditUndo();
    auto* restored = dynamic_cast<InputBox*>(m_doc->ObjectForUID(uid));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->shader, "old");
}

TEST_F(ViewInputTest, DragsRunOnRelativeMotionWhereThePointerCannotWarp)
{
    for (const bool warps : {false, true}) {
        CMapViewWidget::SetPointerWarps(warps);
        CMapView* view = MakePerspective();
        InputBox* box = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
        auto* handle = FindHandle<CSelDrag3D_Manipulator>("drag/rotate x", 0, 1);
        ASSERT_NE(handle, nullptr);
        const QPoint p = HandlePoint(view, handle, 60);
        QWidget* w = view->GetWidget();
        QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, p);
        // Where the pointer warps, positions are the view's own and travel
        // counts from the centre; otherwise it is the pointer's travel since
        // the last re-centre.
        const QPoint origin = warps ? QPoint(160, 120) : p;
        Move(view, origin - QPoint(0, 8));
        EXPECT_FLOAT_EQ(box->m_mins.x, -48.0f) << warps;
        Move(view, warps ? origin - QPoint(0, 8) : origin - QPoint(0, 16));
        EXPECT_FLOAT_EQ(box->m_mins.x, -32.0f) << warps;
        QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, p);
        m_doc->ClearSelection();
        m_doc->DeleteSelection();
        m_doc->UpdateSelectionInterface();
        (void)box;
    }
}

TEST_F(ViewInputTest, TheMKeyTogglesTheTextureBrowser)
{
    CMapView* view = MakeView(CMapView::kFront);
    QTest::keyClick(view->GetWidget(), Qt::Key_M, Qt::NoModifier);
    EXPECT_EQ(view->GetViewType(), CMapView::kTexture);
    EXPECT_EQ(view->GetLastViewType(), CMapView::kFront);
    QTest::keyClick(view->GetWidget(), Qt::Key_M, Qt::ShiftModifier);
    EXPECT_EQ(view->GetViewType(), CMapView::kFront);
}

}  // namespace
