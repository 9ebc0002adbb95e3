// Brushes in real map views under X, with the plug-in's own view services
// (installed by its root object) inside a small test shell: a face press in
// face mode, vertex drags in vertex mode in a 2D view and along a 3D arrow,
// and the brush menu shown through the shell with its items reaching their
// commands.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/views/CMapView.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/CSelDrag3D_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/tests/ViewShellTestSupport.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"
#include "plugin/brush/CVertDrag3D_Manipulator.h"
#include "plugin/quake/CQuakeGames.h"
#include "plugin/quake/CQuakeViewServices.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/RotateFixtures.h"
#include "tests/support/ScriptedPrompts.h"

namespace {

// Exact equality on all three components.
bool At(const vec3& v, const vec3& p) { return v.x == p.x && v.y == p.y && v.z == p.z; }

class BrushViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A real X display is needed. Without one the test is skipped, no document is made, and
        // TearDown returns at once.
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        doc = fixture.NewDoc();
        ASSERT_NE(doc, nullptr);
        shell = std::make_unique<ViewTestShell>(doc.get());
        // Pointer warping is switched off for each test and back on in TearDown, since the setting
        // is static on CMapViewWidget.
        CMapViewWidget::SetPointerWarps(false);
    }
    void TearDown() override
    {
        if (!doc)
            return;
        // Teardown order: the shell goes first, then the selection is cleared, then the views made
        // by View are deleted, and the document goes last.
        shell.reset();
        doc->ClearSelection();
        doc->UpdateSelectionInterface();
        for (CMapView* v : views)
            delete v;
        doc.reset();
        CMapViewWidget::SetPointerWarps(true);
    }

    // Views made here are kept for deletion in TearDown and added to the shell. 2D views are fixed
    // at scale 1, so one pixel is one map unit.
    CMapView* View(int kind)
    {
        CMapView* view = ShowMapView(doc.get(), kind);
        if (kind != CMapView::kPerspective)
            view->SetScale(1.0f);
        view->CalcSize();
        views.push_back(view);
        shell->AddView(view);
        return view;
    }
    // Window point of a 2D map point, rounded to whole pixels.
    static QPoint At2D(CMapView* view, float a, float b)
    {
        float x = 0, y = 0;
        view->MapXYToWinXY(a, b, &x, &y);
        return QPoint(int(std::lround(x)), int(std::lround(y)));
    }
    // Where a world point lands in a perspective view.
    static QPoint Project(const CMapView* view, const vec3& p)
    {
        const vec3 d = p - view->m_vCamera;
        auto dot = [](const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
        const float z = dot(d, view->m_Camera.m_xAxis);
        const float h = std::tan(view->m_fFOV * 3.14159265f / 360.0f);
        return QPoint(int(std::lround(view->m_fHalfWidth - dot(d, view->m_Camera.m_yAxis) / (z * h) * view->m_fHalfHeight)),
                      int(std::lround(view->m_fHalfHeight - dot(d, view->m_Camera.m_zAxis) / (z * h) * view->m_fHalfHeight)));
    }
    // A move with no button held, as the drags below send between press and release.
    static void Move(CMapView* view, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mouseEvent(QTest::MouseMove, view->GetWidget(), Qt::NoButton, mods, p);
    }
    // Vertex mode needs the mode flag, then the vertex handles of each selected brush, then a
    // selection update, in that order.
    void VertexMode()
    {
        doc->SetEditingVerts(true);
        for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            static_cast<CQBrush*>(o)->CreateVertexManipulators(doc.get());
        doc->UpdateSelectionInterface();
    }
    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }
    // Returns empty text when there is no undo step or the step has no title.
    std::string UndoTitle()
    {
        CUndoRedoAction* a = doc->GetUndoRedoManager()->GetUndoPosition();
        return a && a->GetTitle() ? a->GetTitle() : "";
    }

    QuakeDocFixture fixture{0};
    CQuakeGames root;  // installs the plug-in's view services
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<ViewTestShell> shell;
    std::vector<CMapView*> views;
    // Records the prompts that are shown; the vertex drag test expects none.
    ScriptedPrompts prompts;
};

TEST_F(BrushViewTest, TheRootObjectInstallsTheViewServicesForItsLife)
{
    // While the root object lives, the current services are the plug-in's Quake ones.
    EXPECT_NE(dynamic_cast<CQuakeViewServices*>(&CBrushViewServices::Current()), nullptr);
    {
        // Services installed over them stay until they go.
        FakeBrushViews fake(doc.get());
        EXPECT_EQ(&CBrushViewServices::Current(), &fake);
    }
    EXPECT_NE(dynamic_cast<CQuakeViewServices*>(&CBrushViewServices::Current()), nullptr);
    CMapView* top = View(CMapView::kTop);
    CBrushViewServices& services = CBrushViewServices::Current();
    EXPECT_EQ(services.GetDocument(top), doc.get());
    EXPECT_EQ(services.GetViewType(top), CMapView::kTop);
    float mx = 0, my = 0;
    const QPoint p = At2D(top, 40, -24);
    // The point made by At2D maps back to exactly 40, -24, so the services' mapping agrees with
    // the view's.
    services.WinXYToMapXY(top, p.x(), p.y(), &mx, &my);
    EXPECT_FLOAT_EQ(mx, 40.0f);
    EXPECT_FLOAT_EQ(my, -24.0f);
    EXPECT_EQ(services.GetClientHeight(top), 240);
    // The document's brush menu is the game data's, of the brush menu class.
    CQBrush::CQBrushParmsMenu* menu = services.GetBrushMenu(doc.get());
    ASSERT_NE(menu, nullptr);
    EXPECT_NE(menu->GetItems()->head, nullptr) << "filled on first use";
    // A second request returns the same menu, already filled.
    EXPECT_EQ(services.GetBrushMenu(doc.get()), menu);
}

TEST_F(BrushViewTest, A2DPressOnTheCrossSelectsTheBrushAndADragMovesItAsOneUndoStep)
{
    CMapView* top = View(CMapView::kTop);
    CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    QWidget* w = top->GetWidget();
    // Centre of the box in the top view, where its cross is drawn.
    const QPoint cross = At2D(top, 32, 32);
    const int undo = UndoCount();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, cross);
    EXPECT_TRUE(brush->IsSelected());
    EXPECT_EQ(QWidget::mouseGrabber(), w);
    // Two moves of 16 pixels at scale 1 move the brush by 32 units, so x from 0 to 64 becomes 32
    // to 96.
    for (int step = 1; step <= 2; ++step)
        Move(top, cross + QPoint(16 * step, 0));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, cross + QPoint(32, 0));
    vec3 mins, maxs;
    brush->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_FLOAT_EQ(mins.x, 32.0f);
    EXPECT_FLOAT_EQ(maxs.x, 96.0f);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    // Press, moves and release together add one undo step, titled "Drag".
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Drag");
}

TEST_F(BrushViewTest, APressOnAFaceInFaceModeSelectsTheBrushAndThatFace)
{
    CMapView* camera = View(CMapView::kPerspective);
    // The camera stands 300 units out from the box's -y side, at the box's x and z centre, so the
    // click at (160, 120) is expected on that side.
    camera->m_vCamera = vec3(32, -300, 32);
    CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    doc->SetEditingFaces(true);
    QTest::mouseClick(camera->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(160, 120));
    ASSERT_TRUE(brush->IsSelected());
    int selected = 0;
    for (int f = 0; f < brush->m_faceCount; ++f) {
        const CQBrush::BrushFace_t& face = brush->m_faces[size_t(f)];
        if (!face.m_selected)
            continue;
        ++selected;
        // Exactly one face may be selected, and it must be the one whose normal points at the
        // camera.
        EXPECT_LT(face.Normal().y, -0.99f) << "the face toward the camera";
    }
    EXPECT_EQ(selected, 1);
}

TEST_F(BrushViewTest, A2DVertexDragTakesBothCornersUnderThePointAndIsOneUndoStep)
{
    CMapView* top = View(CMapView::kTop);
    CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    doc->AddObjectToSelection(brush);
    VertexMode();
    // Vertex handles must exist for the press to find a corner.
    ASSERT_GT(brush->m_vertexHandleCount, 0);
    const int undo = UndoCount();
    QWidget* w = top->GetWidget();
    const QPoint corner = At2D(top, 64, 64);
    // In the top view the corner at (64, 64) is shared by one top vertex and one bottom vertex.
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, corner);
    // The top and bottom corners lie under one point of the top view.
    int taken = 0;
    for (CManipulator* h = doc->GetSelectedManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
        taken += dynamic_cast<CQBrushVertex_Manipulator*>(h) != nullptr;
    EXPECT_EQ(taken, 2);
    // Within one grid cell nothing changes; then one cell right.
    Move(top, corner + QPoint(3, 0));
    EXPECT_EQ(UndoCount(), undo);
    Move(top, corner + QPoint(10, 0));
    Move(top, corner + QPoint(16, 0));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, corner + QPoint(16, 0));
    // The moves that left the brush alone added no step. The whole drag is one step, with maxs.x
    // one 16-unit cell past 64, on 80.
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Vertex Drag");
    vec3 mins, maxs;
    brush->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_FLOAT_EQ(maxs.x, 80.0f);
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
    EXPECT_TRUE(prompts.Shown().empty()) << "nothing touches: no weld question";
}

TEST_F(BrushViewTest, TheVertexArrowOfThe3DViewMovesTheSelectedVerticesAlongItsAxis)
{
    CMapView* camera = View(CMapView::kPerspective);
    camera->m_vCamera = vec3(32, -400, 64);
    CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    doc->AddObjectToSelection(brush);
    VertexMode();
    for (int i = 0; i < brush->m_vertexHandleCount; ++i) {
        // Only the four top vertices are selected, so the arrow sits at their centre, (32, 32,
        // 64).
        CQBrushVertex_Manipulator* h = brush->m_vertexHandles[size_t(i)];
        if (h->m_position->z == 64.0f)
            doc->AddManipulatorToSelection(h);
    }
    doc->UpdateSelectionInterface();
    CVertDrag3D_Manipulator* z = nullptr;
    // The arrow for +z is the one whose axis has a z component above 0.5.
    for (CManipulator* h : doc->GetSelectionHandles())
        if (auto* arrow = dynamic_cast<CVertDrag3D_Manipulator*>(h))
            if (arrow->m_vAxis.z > 0.5f)
                z = arrow;
    ASSERT_NE(z, nullptr);
    EXPECT_TRUE(At(z->Origin(), vec3(32, 32, 64)));
    camera->SetGridSnap(true);
    camera->SetGridSize(16);
    QWidget* w = camera->GetWidget();
    // The press lands 40 units up the arrow, projected into the window.
    const QPoint on = Project(camera, z->Origin() + z->m_vAxis * 40.0f);
    const int undo = UndoCount();
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, on);
    // Upward travel from the centre line along +z; 20 pixels snap to one cell.
    Move(camera, QPoint(on.x(), int(camera->m_fHalfHeight) - 20));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, QPoint(on.x(), int(camera->m_fHalfHeight)));
    vec3 mins, maxs;
    brush->GetWorldMinsMaxs(&mins, &maxs);
    // The top vertices move one cell, from 64 to 80, while the bottom stays on 0.
    EXPECT_FLOAT_EQ(maxs.z, 80.0f);
    EXPECT_FLOAT_EQ(mins.z, 0.0f);
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Vertex Drag");
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
}

TEST_F(BrushViewTest, TheRotateHandleTurnsTouchingBrushesAsOneBody)
{
    // The selection's arrows, as the application makes them.
    struct Handles {
        // Keeping the install in a struct means its destructor puts the previous factory back,
        // even when an ASSERT leaves the test early.
        ISelectionHandleFactory* previous = CSelectionHandleFactory::Install();
        ~Handles() { sysSelectionHandleFactory = previous; }
    } handles;
    CMapView* camera = View(CMapView::kPerspective);
    camera->m_vCamera = vec3(32, -400, 64);
    QWidget* w = camera->GetWidget();
    // Ctrl at the press turns; the travel is the angle, in steps of 15
    // unless Shift is held. A drag of several moves turns about the centre
    // the selection had when it began.
    const struct {
        int degrees;
        int moves;
        Qt::KeyboardModifiers mods;
    } drags[] = {{15, 1, Qt::ControlModifier},
                 {45, 1, Qt::ControlModifier},
                 {17, 1, Qt::ControlModifier | Qt::ShiftModifier},
                 {45, 3, Qt::ControlModifier}};
    // Every touching scene is run with every drag. Each run imports and selects its scene and
    // deletes its selection at the end.
    for (const rotatetest::Scene& scene : rotatetest::TouchingScenes())
        for (const auto& drag : drags) {
            SCOPED_TRACE(std::string(scene.name) + ", " + std::to_string(drag.degrees) + " in " +
                         std::to_string(drag.moves));
            ASSERT_TRUE(rotatetest::ImportAndSelectAll(fixture, doc.get(), scene));
            CSelDrag3D_Manipulator* z = nullptr;
            for (CManipulator* h : doc->GetSelectionHandles())
                if (auto* arrow = dynamic_cast<CSelDrag3D_Manipulator*>(h))
                    if (arrow->m_vAxis.z > 0.5f)
                        z = arrow;
            ASSERT_NE(z, nullptr);
            // Centre and points are recorded before the press, and the turn is checked about this
            // starting centre.
            const vec3 centre = doc->GetSelCenter();
            const std::vector<vec3> before = rotatetest::SelectionPoints(doc.get());
            const QPoint on = Project(camera, z->Origin() + z->m_vAxis * 40.0f);
            const int undo = UndoCount();
            QTest::mousePress(w, Qt::LeftButton, Qt::ControlModifier, on);
            // The view counts the pointer's travel from where it was last
            // put back at the centre; upward travel turns about +z.
            QPoint at = on;
            for (int m = 0; m < drag.moves; ++m) {
                // The travel in pixels is the angle, split evenly; 45 over 3 moves gives 15 pixels
                // each, one step of the 15-degree snap.
                at.ry() -= drag.degrees / drag.moves;
                Move(camera, at, drag.mods);
            }
            QTest::mouseRelease(w, Qt::LeftButton, drag.mods, at);
            EXPECT_EQ(UndoCount(), undo + 1);
            EXPECT_EQ(UndoTitle(), "Rotate");
            // Checks that the points turned rigidly by the dragged angle about the starting
            // centre.
            rotatetest::ExpectRigidTurn(before, rotatetest::SelectionPoints(doc.get()), float(drag.degrees),
                                        &centre);
            doc->DeleteSelection();
            doc->UpdateSelectionInterface();
        }
}

TEST_F(BrushViewTest, TheBrushMenuShowsThroughTheShellAndItsItemsReachTheirCommands)
{
    CMapView* top = View(CMapView::kTop);
    CQBrush* brush = AddBox(doc.get(), vec3(0, 0, 0), vec3(64, 64, 64));
    doc->AddObjectToSelection(brush);
    doc->UpdateSelectionInterface();
    QWidget* w = top->GetWidget();
    // In 2D views a brush is picked by its cross, drawn 16 below the
    // selection centre it stands on.
    const QPoint inside = At2D(top, 32, 16);

    // The shell picks the named item on the next popup.
    shell->ChooseOnNextPopup("Edit Faces");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, inside);
    ASSERT_EQ(shell->popupsShown, 1);
    // The shown menu is the brush parameters menu, bound to this brush and this view.
    auto* menu = dynamic_cast<CQBrush::CQBrushParmsMenu*>(sysObjectMenu);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->m_brush, brush);
    EXPECT_EQ(menu->m_view, top);
    std::vector<std::string> texts;
    for (const ViewTestShell::ShownItem& item : shell->shownItems)
        texts.push_back(item.text);
    // A few of the items that must be among those shown.
    for (const char* want : {"Edit Faces", "Edit Verts", "Hollow...", "Carve", "Flip On X Axis"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), want), texts.end()) << want;
    // The relative item ran the menu's own command.
    EXPECT_TRUE(doc->IsEditingFaces());

    // An absolute item goes to the document's command routing.
    shell->ChooseOnNextPopup("Flip On X Axis");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_EQ(shell->popupsShown, 2);
    // The shell recorded exactly one command id, the one the flip item sent.
    EXPECT_EQ(shell->commands, std::vector<unsigned>{35019});

    // Edit Faces again turns face mode off.
    shell->ChooseOnNextPopup("Edit Faces");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, inside);
    EXPECT_FALSE(doc->IsEditingFaces());

    // In the perspective view the menu is opened on the face under the
    // cursor, whose texture its items name.
    CMapView* camera = View(CMapView::kPerspective);
    camera->m_vCamera = vec3(32, -300, 32);
    shell->ChooseOnNextPopup("");
    QTest::mouseClick(camera->GetWidget(), Qt::RightButton, Qt::NoModifier, QPoint(160, 120));
    // Four popups in all: three in the top view and this one.
    EXPECT_EQ(shell->popupsShown, 4);
    ASSERT_NE(menu->m_face, nullptr);
    // The face under the cursor is the one facing the camera.
    EXPECT_LT(menu->m_face->Normal().y, -0.99f);
    EXPECT_EQ(menu->m_view, camera);
    bool grab = false;
    // One item must name the face's texture, "base".
    for (const ViewTestShell::ShownItem& item : shell->shownItems)
        grab = grab || item.text == "Grab \"base\"";
    EXPECT_TRUE(grab);
}

}  // namespace
