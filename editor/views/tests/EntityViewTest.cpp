// Entities in real map views under X: a press selects through the view's
// picking, a 2D drag moves them as one undo step through the shell's drag,
// the Ctrl-click undo rule, the shared menu shown through the shell, and
// the views drawing them from the meshes each entity hands that view.
#include <QApplication>
#include <QImage>
#include <QOpenGLWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "editor/sdk/SysGlobals.h"
#include "editor/model/CEntKey.h"
#include "editor/model/CEntity.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CUndoRedoAction.h"
#include "editor/model/CUndoRedoManager.h"
#include "editor/model/tests/DocTestSupport.h"
#include "editor/sdk/TexCache.h"
#include "editor/views/CMapView.h"
#include "editor/views/CMapViewServices.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/tests/ViewShellTestSupport.h"
#include "foundation/tests/ImageFixtures.h"

namespace {

const char* const kEntities =
    "crate : \"Crate\" { $att box size \"-16 -16 -16 16 16 16\" color \"1 0 0\" }\n"
    "torch : \"Torch\" { $att icon \"/icons/torch.tga\" = \"48 48\" }\n";

class EntityViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        guard.folder.Write("icons/torch.tga", MakeTGA(2, 24, 8, 8, true));
        TC_Init();
        doc = guard.NewDoc();
        ASSERT_NE(doc, nullptr);
        shell = std::make_unique<ViewTestShell>(doc.get());
        CMapViewWidget::SetPointerWarps(false);
    }
    void TearDown() override
    {
        if (!doc)
            return;
        shell.reset();
        for (CMapView* v : views)
            delete v;
        doc.reset();
        TC_PurgeAll();
        CMapViewWidget::SetPointerWarps(true);
    }

    CMapView* View(int kind)
    {
        CMapView* view = ShowMapView(doc.get(), kind);
        view->SetScale(1.0f);
        view->m_bEntityNames = false;
        view->CalcSize();
        views.push_back(view);
        shell->AddView(view);
        return view;
    }
    CEntity* Place(const char* className, const vec3& origin)
    {
        CLinkedList<CEntKey> keys(true);
        auto* key = new CEntKey;
        key->SetName("classname");
        key->SetKeyValue(className);
        keys.AddItem(key);
        auto* e = static_cast<CEntity*>(CEntity::MakeFromKeyList(doc.get(), &keys));
        e->SetObjectWorldPos(origin, doc.get());
        doc->AssignUID(e);
        doc->AddObjectToMap(e);
        return e;
    }
    static QPoint At(CMapView* view, float a, float b)
    {
        float x = 0, y = 0;
        view->MapXYToWinXY(a, b, &x, &y);
        return QPoint(int(x), int(y));
    }
    static void Click(CMapView* view, QPoint p, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QTest::mousePress(view->GetWidget(), Qt::LeftButton, mods, p);
        QTest::mouseRelease(view->GetWidget(), Qt::LeftButton, mods, p);
    }
    // Undo puts copies back: the object of that UID now.
    CMapObject* ByUid(int uid)
    {
        for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
            for (CMapObject* o = list->head; o; o = static_cast<CMapObject*>(o->next))
                if (o->GetUID() == uid)
                    return o;
        return nullptr;
    }
    int UndoCount() { return doc->GetUndoRedoManager()->GetUndoHistoryCount(); }
    std::string UndoTitle()
    {
        CUndoRedoAction* a = doc->GetUndoRedoManager()->GetUndoPosition();
        return a && a->GetTitle() ? a->GetTitle() : "";
    }

    DocGameGuard guard{kEntities};
    std::unique_ptr<COrvexDoc> doc;
    std::unique_ptr<ViewTestShell> shell;
    std::vector<CMapView*> views;
};

TEST_F(EntityViewTest, TheViewsServicesAnswerForTheView)
{
    CMapView* top = View(CMapView::kTop);
    CMapView* camera = View(CMapView::kPerspective);
    IMapViewServices* services = MapView_Services();
    EXPECT_EQ(services, &CMapViewServices::Instance());
    EXPECT_EQ(services->GetViewKind(top), CMapView::kTop);
    EXPECT_EQ(services->GetViewKind(camera), CMapView::kPerspective);
    EXPECT_EQ(services->GetDocument(top), doc.get());
    top->m_bIcons = false;
    EXPECT_FALSE(services->GetShowIcons(top));
    EXPECT_TRUE(services->GetShowIcons(camera));
    vec3 y, z;
    services->GetFacingAxes(top, &y, &z);
    EXPECT_EQ(Vec(y), Vec(top->m_Axes2D.m_yAxis));
    EXPECT_EQ(Vec(z), Vec(top->m_Axes2D.m_zAxis));
    services->GetFacingAxes(camera, &y, &z);
    EXPECT_EQ(Vec(y), Vec(camera->m_Camera.m_yAxis));
    EXPECT_EQ(Vec(z), Vec(camera->m_Camera.m_zAxis));
    // No view: the stand-in's answers.
    EXPECT_EQ(services->GetViewKind(nullptr), CMapView::kTop);
    EXPECT_EQ(services->GetDocument(nullptr), doc.get());  // the shell's active one
}

TEST_F(EntityViewTest, APressSelectsAndA2DDragMovesTheEntityAsOneUndoStep)
{
    CMapView* top = View(CMapView::kTop);
    CEntity* crate = Place("crate", vec3(0, 0, 0));
    QWidget* w = top->GetWidget();
    const QPoint from = At(top, 0, 0);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, from);
    EXPECT_TRUE(crate->IsSelected());
    EXPECT_EQ(QWidget::mouseGrabber(), w) << "the drag holds the mouse";
    const int undo = UndoCount();
    // Within the 3-pixel square nothing moves; then three grid cells of 16.
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, Qt::NoModifier, from + QPoint(2, 1));
    EXPECT_EQ(Vec(crate->GetObjectWorldPos()), Vec(vec3(0, 0, 0)));
    for (int step = 1; step <= 3; ++step)
        QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, Qt::NoModifier, from + QPoint(16 * step, -16 * step));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, from + QPoint(48, -48));
    EXPECT_EQ(Vec(crate->GetObjectWorldPos()), Vec(vec3(48, 48, 0)));
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr) << "the release lets the mouse go";
    EXPECT_EQ(UndoCount(), undo + 1);
    EXPECT_EQ(UndoTitle(), "Drag");
    const int uid = crate->GetUID();
    doc->OnEditUndo();
    ASSERT_NE(ByUid(uid), nullptr);
    EXPECT_EQ(Vec(ByUid(uid)->GetObjectWorldPos()), Vec(vec3(0, 0, 0)));
}

TEST_F(EntityViewTest, CtrlClicksAddAndRemoveAndOnlyAReplacedSelectionRecordsAStep)
{
    CMapView* top = View(CMapView::kTop);
    CEntity* a = Place("crate", vec3(-64, 0, 0));
    CEntity* b = Place("crate", vec3(64, 0, 0));
    CEntity* c = Place("crate", vec3(0, 64, 0));
    Click(top, At(top, -64, 0));
    ASSERT_TRUE(a->IsSelected());
    int undo = UndoCount();
    // Ctrl adds without a step.
    Click(top, At(top, 64, 0), Qt::ControlModifier);
    EXPECT_TRUE(a->IsSelected());
    EXPECT_TRUE(b->IsSelected());
    EXPECT_EQ(UndoCount(), undo);
    // A plain press on an unselected one replaces the selection: one step.
    Click(top, At(top, 0, 64));
    EXPECT_FALSE(a->IsSelected());
    EXPECT_FALSE(b->IsSelected());
    EXPECT_TRUE(c->IsSelected());
    EXPECT_EQ(UndoCount(), undo + 1);
    // Ctrl on a selected one takes it out, recorded.
    Click(top, At(top, 0, 64), Qt::ControlModifier);
    EXPECT_FALSE(c->IsSelected());
    EXPECT_EQ(UndoCount(), undo + 2);
    const int uid = c->GetUID();
    doc->OnEditUndo();
    ASSERT_NE(ByUid(uid), nullptr);
    EXPECT_TRUE(ByUid(uid)->IsSelected());
}

TEST_F(EntityViewTest, InThePerspectiveViewAPressSelectsButDoesNotDrag)
{
    CMapView* camera = View(CMapView::kPerspective);
    camera->m_vCamera = vec3(0, -300, 0);
    CEntity* crate = Place("crate", vec3(0, 0, 0));
    QWidget* w = camera->GetWidget();
    const QPoint centre(160, 120);
    QTest::mousePress(w, Qt::LeftButton, Qt::NoModifier, centre);
    EXPECT_TRUE(crate->IsSelected());
    QTest::mouseEvent(QTest::MouseMove, w, Qt::NoButton, Qt::NoModifier, centre + QPoint(40, 0));
    QTest::mouseRelease(w, Qt::LeftButton, Qt::NoModifier, centre + QPoint(40, 0));
    EXPECT_EQ(Vec(crate->GetObjectWorldPos()), Vec(vec3(0, 0, 0)));
}

TEST_F(EntityViewTest, ARightClickOnASelectedEntityShowsTheSharedMenuThroughTheShell)
{
    CMapView* top = View(CMapView::kTop);
    CEntity* a = Place("crate", vec3(0, 0, 0));
    Place("crate", vec3(96, 0, 0));
    QWidget* w = top->GetWidget();
    // Unselected: no menu.
    shell->ChooseOnNextPopup("");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, At(top, 96, 0));
    QApplication::processEvents();
    EXPECT_EQ(shell->popupsShown, 0);
    Click(top, At(top, 0, 0));
    ASSERT_TRUE(a->IsSelected());
    shell->ChooseOnNextPopup("Make Group");
    QTest::mouseClick(w, Qt::RightButton, Qt::NoModifier, At(top, 0, 0));
    EXPECT_EQ(shell->popupsShown, 1);
    EXPECT_EQ(sysObjectMenu, &CEntity::m_EntityMenu);
    EXPECT_EQ(CEntity::m_EntityMenu.m_entity, a);
    EXPECT_EQ(CEntity::m_EntityMenu.m_view, top);
    const std::vector<std::pair<std::string, bool>> want = {
        {"Grab Texture", false},
        {"Apply Texture", false},
        {"Select All w/ Texture", false},
        {"Check Selected Objects For Errors...", true},
        {"Hide Selected", true},
        {"Show All", true},
        {"Hide All", true},
        {"Make Group", true},
        {"Make Group and Hide", true},
        {"Hide All In Group(s)", true},
        {"Show All In Group(s)", true},
        {"Select All In Group(s)", true},
        {"Remove From Group(s)", true},
    };
    std::vector<std::pair<std::string, bool>> shown;
    for (const ViewTestShell::ShownItem& item : shell->shownItems)
        shown.emplace_back(item.text, item.enabled);
    EXPECT_EQ(shown, want);
    // The chosen absolute item reached the command routing as itself.
    EXPECT_EQ(shell->commands, std::vector<unsigned>{35007});
}

// Window pixel of the view's last frame (the framebuffer grab).
QRgb PixelAt(CMapView* view, QPoint p)
{
    const QImage image = static_cast<QOpenGLWidget*>(view->GetWidget())->grabFramebuffer();
    return image.pixel(p);
}

TEST_F(EntityViewTest, ViewsDrawEntitiesFromTheMeshesEachHandsThem)
{
    CMapView* top = View(CMapView::kTop);
    top->m_bGridVisible = false;
    Place("crate", vec3(-64, 0, 0));
    Place("torch", vec3(64, 0, 0));
    const QRgb background = PixelAt(top, QPoint(5, 230));
    // The crate's box in its colour; the torch's icon image (grey-ish, not
    // the background).
    const QRgb crate = PixelAt(top, At(top, -64 + 4, 4));
    EXPECT_GT(qRed(crate), 200);
    EXPECT_LT(qGreen(crate), 60);
    EXPECT_LT(qBlue(crate), 60);
    EXPECT_NE(PixelAt(top, At(top, 64 + 4, 4)), background);
    // With "Icons" off the torch hands this view no mesh at all.
    top->m_bIcons = false;
    EXPECT_EQ(PixelAt(top, At(top, 64 + 4, 4)), background);
    EXPECT_GT(qRed(PixelAt(top, At(top, -64 + 4, 4))), 200);
}

}  // namespace
