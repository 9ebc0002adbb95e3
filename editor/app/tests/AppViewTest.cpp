// The running editor on the real game plug-in: a start with a generated
// Quake map (and with the native file saved from it) opens one document
// whose four map views draw it, read back pixel by pixel, a click in a
// real child frame's view selects a brush, and a compile of a map opened
// from the game's maps folder asks for its build options and leaves that
// map alone unless the user says otherwise.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QImage>
#include <QMenu>
#include <QMdiArea>
#include <QMenuBar>
#include <QPushButton>
#include <QOpenGLWidget>
#include <QSettings>
#include <QSlider>
#include <QTabBar>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editor/app/CChildFrame.h"
#include "editor/app/CMainFrame.h"
#include "editor/app/CMapViewPane.h"
#include "editor/app/COrvexApp.h"
#include "editor/dialogs/CTrackAnimDialog.h"
#include "editor/dialogs/tests/ModalDriver.h"
#include "editor/sdk/SysServices.h"
#include "editor/model/CEntDef.h"
#include "editor/model/CEntity.h"
#include "editor/model/CMapObject.h"
#include "editor/model/COrvexDoc.h"
#include "editor/model/CSplineTrack.h"
#include "editor/render/RGLContext.h"
#include "editor/sdk/TexCache.h"
#include "editor/app/CConsoleDialog.h"
#include "editor/views/CMapView.h"
#include "foundation/CMenu.h"
#include "foundation/CCommandRouter.h"
#include "foundation/tests/TestFolder.h"
#include "tests/support/FakeTool.h"
#include "tests/support/ScriptedPrompts.h"
#include "tests/support/XcbApplication.h"

namespace {

// Handles everything queued so far, the window system's answers included.
void Settle() { DrainEvents(); }

std::string P(int x, int y, int z)
{
    return "( " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(z) + " )";
}

// A Quake map: the worldspawn with one axis-aligned box from -h to h.
std::string BoxMap(int h)
{
    const char* t = " BASE_FLOOR 0 0 0 1 1\n";
    std::string m = "{\n\"classname\" \"worldspawn\"\n{\n";
    m += P(-h, -h, h) + " " + P(-h, h, h) + " " + P(h, -h, h) + t;
    m += P(-h, -h, -h) + " " + P(h, -h, -h) + " " + P(-h, h, -h) + t;
    m += P(-h, -h, -h) + " " + P(-h, -h, h) + " " + P(h, -h, -h) + t;
    m += P(-h, h, -h) + " " + P(h, h, -h) + " " + P(-h, h, h) + t;
    m += P(-h, -h, -h) + " " + P(-h, h, -h) + " " + P(-h, -h, h) + t;
    m += P(h, -h, -h) + " " + P(h, -h, h) + " " + P(h, h, -h) + t;
    m += "}\n}\n";
    return m;
}

constexpr int kHalf = 100;

int CountObjects(COrvexDoc* doc)
{
    int n = 0;
    for (CLinkedList<CMapObject>* list : {doc->GetObjectList(), doc->GetSelectedObjectList()})
        for (CLLObject* o = list->head; o; o = o->next)
            ++n;
    return n;
}

bool IsBackground(QRgb c, int grey) { return std::abs(qRed(c) - grey) <= 2 && std::abs(qGreen(c) - grey) <= 2 && std::abs(qBlue(c) - grey) <= 2; }

// Not one of the greys of a 2D view's background and grid.
bool IsColoured(QRgb c)
{
    const int hi = std::max({qRed(c), qGreen(c), qBlue(c)}), lo = std::min({qRed(c), qGreen(c), qBlue(c)});
    return hi - lo > 16;
}

// Whether some pixel within one of x, y is coloured.
bool DrawnNear(const QImage& image, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (image.rect().contains(p) && IsColoured(image.pixel(p)))
                return true;
        }
    return false;
}

// The window point of the box's right-hand edge (map h = kHalf) at map v in
// a 2D view.
QPoint EdgePoint(CMapView* view, float v)
{
    float x = 0, y = 0;
    view->MapXYToWinXY(float(kHalf), v, &x, &y);
    return QPoint(int(x + 0.5f), int(y + 0.5f));
}

// The texts of a menu's items, separators as "-".
std::vector<std::string> MenuTexts(CMenu* menu)
{
    std::vector<std::string> texts;
    for (int i = 0; menu && i < menu->GetMenuItemCount(); ++i) {
        CString text;
        menu->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        texts.push_back(menu->ActionAt(i) && menu->ActionAt(i)->isSeparator() ? "-" : text.c_str());
    }
    return texts;
}

CMenu* Popup(CMenu* bar, const char* caption)
{
    for (int i = 0; bar && i < bar->GetMenuItemCount(); ++i) {
        CString text;
        bar->GetMenuString(unsigned(i), text, MF_BYPOSITION);
        if (text == caption)
            return bar->GetSubMenu(i);
    }
    return nullptr;
}

// An uncompressed 24-bit TGA of one colour, w x h.
std::string SolidTGA(int w, int h, unsigned char r, unsigned char g, unsigned char b)
{
    std::string tga(18, '\0');
    tga[2] = 2;
    tga[12] = char(w & 255), tga[13] = char(w >> 8), tga[14] = char(h & 255), tga[15] = char(h >> 8);
    tga[16] = 24;
    for (int i = 0; i < w * h; ++i)
        tga += {char(b), char(g), char(r)};
    return tga;
}

// The smallest rectangle holding every pixel that passes.
template <typename F>
QRect Extent(const QImage& image, F passes)
{
    QRect r;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (passes(image.pixel(x, y)))
                r |= QRect(x, y, 1, 1);
    return r;
}

class AppViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasXDisplay())
            GTEST_SKIP() << "no X display";
        ASSERT_TRUE(EnsureXcbApplication());
        // The run tree's game files and plug-in, in a folder of the test's own
        // (the editor writes its settings there).
        for (const char* part : {"base", "editor", "textures"})
            std::filesystem::copy(std::string(ORVEX_RUN_TREE) + "/" + part, run.Native(part),
                                  std::filesystem::copy_options::recursive);
        run.MakeFolder("config");
        run.MakeFolder("maps");
        setenv("XDG_CONFIG_HOME", run.Native("config").c_str(), 1);
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, run.Native("config").c_str());
        options.programFolder = run.Path().c_str();
        options.fileChooser = [this](bool, const char*, const char*, const char*) {
            EXPECT_FALSE(chosen.empty()) << "unscripted file dialog";
            CString path = chosen.empty() ? CString() : CString(chosen.c_str());
            chosen.clear();
            return path;
        };
        options.gameTypeChooser = [this](const char*, const char*, CString* type) {
            ++gameChoices;
            *type = gameType.c_str();
            return true;
        };
    }

    void TearDown() override
    {
        app.reset();
        Settle();
    }

    bool Start(std::vector<CString> args)
    {
        app = std::make_unique<COrvexApp>();
        const bool ok = app->InitInstance(args, options);
        Settle();
        // Every view has drawn once its window is up, and a stored layout
        // is applied once the event loop has nothing left to do.
        for (CChildFrame* child : ok && Frame() ? Frame()->ChildFrames() : std::vector<CChildFrame*>{})
            EXPECT_TRUE(WaitFor([child] {
                if (child->IsRestorePending())
                    return false;
                for (int i = 0; i < 4; ++i) {
                    auto* pane = dynamic_cast<CMapViewPane*>(child->Pane(i));
                    if (pane && pane->PaintCount() == 0)
                        return false;
                }
                return true;
            }));
        return ok;
    }

    void Stop()
    {
        if (app)
            app->ExitInstance();
        app.reset();
        Settle();
    }

    CMainFrame* Frame() { return app ? app->MainFrame() : nullptr; }

    // Gives pane i of child the keyboard focus, as a click into it does.
    void FocusPane(CChildFrame* child, int i)
    {
        Frame()->activateWindow();
        QWidget* pane = child->Pane(i)->Widget();
        pane->setFocus();
        // The focus follows the window's activation, which the server answers.
        ASSERT_TRUE(WaitFor([&] { return QApplication::focusWidget() == pane; })) << "pane " << i;
    }

    // The server's own pointer moves to point in view: what the view is told
    // is what a user's mouse makes it told.
    void PointerTo(CMapView* view, QPoint point)
    {
        QCursor::setPos(view->GetWidget()->mapToGlobal(point));
        ASSERT_TRUE(WaitFor([&] { return view->m_nLastX == point.x() && view->m_nLastY == point.y(); }));
    }

    // The game-type files of base are these, made in this order.
    void WriteGameTypes(const std::vector<std::pair<std::string, std::string>>& files)
    {
        for (const auto& entry : std::filesystem::directory_iterator(run.Native("base")))
            if (entry.path().extension() == ".txt")
                std::filesystem::remove(entry.path());
        for (const auto& [name, text] : files)
            run.Write("base/" + name, text);
    }

    // The Edit menu's Configure items, in their order.
    std::vector<std::string> ConfigureItems()
    {
        std::vector<std::string> items;
        for (const std::string& text : MenuTexts(Popup(Frame()->PlainMenuBar(), "&Edit")))
            if (text.rfind("Configure ", 0) == 0)
                items.push_back(text);
        return items;
    }

    // The four views of the one open document draw the box: the 2D views its
    // outline over their greys, the perspective view its faces over the
    // cleared background, the texture browser at all.
    void ExpectTheViewsDrawTheBox()
    {
        ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
        CChildFrame* child = Frame()->ChildFrames().front();
        EXPECT_EQ(CountObjects(child->GetDocument()), 1);
        const int kinds[4] = {CMapView::kFront, CMapView::kTop, CMapView::kTexture, CMapView::kPerspective};
        for (int i = 0; i < 4; ++i) {
            auto* pane = dynamic_cast<CMapViewPane*>(child->Pane(i));
            ASSERT_NE(pane, nullptr);
            CMapView* view = pane->View();
            ASSERT_EQ(view->GetViewType(), kinds[i]);
            EXPECT_GT(pane->PaintCount(), 0) << "view " << i << " never drew";
            auto* widget = qobject_cast<QOpenGLWidget*>(view->GetWidget());
            ASSERT_NE(widget, nullptr);
            const QImage image = widget->grabFramebuffer();
            ASSERT_FALSE(image.isNull());
            const int w = image.width(), h = image.height();
            if (CMapView::Is2DKind(kinds[i])) {
                // The background and the grid are greys; the box's outline
                // is in colour on its edge and nowhere a little beside it.
                const QPoint edge = EdgePoint(view, 20.0f);
                EXPECT_TRUE(DrawnNear(image, edge.x(), edge.y())) << "view " << i << " at " << edge.x() << "," << edge.y();
                EXPECT_FALSE(DrawnNear(image, edge.x() + 5, edge.y())) << "view " << i;
                EXPECT_FALSE(DrawnNear(image, edge.x() - 5, edge.y())) << "view " << i;
            } else if (kinds[i] == CMapView::kPerspective) {
                EXPECT_FALSE(IsBackground(image.pixel(w / 2, h / 2), 0)) << "the box is not in front of the camera";
                EXPECT_TRUE(IsBackground(image.pixel(2, h - 3), 0));
            }
        }
    }

    PrefixGuard prefixes;
    TestFolder run;
    ScriptedPrompts prompts;
    COrvexApp::Options options;
    std::unique_ptr<COrvexApp> app;
    std::string chosen;
    int gameChoices = 0;
    std::string gameType = "Quake";
};

TEST_F(AppViewTest, AStartWithAMapAndWithItsNativeFileOpensOneDocumentWhoseFourViewsDrawIt)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    EXPECT_EQ(gameChoices, 1);
    ExpectTheViewsDrawTheBox();
    // Saved as the native file beside it, then opened from that.
    ASSERT_TRUE(Frame()->SaveDocument(Frame()->ActiveChildFrame(), false));
    Stop();
    ASSERT_TRUE(std::filesystem::exists(run.Native("maps/box.ovx")));
    gameChoices = 0;
    ASSERT_TRUE(Start({run.Native("maps/box.ovx").c_str()}));
    EXPECT_EQ(gameChoices, 0);
    ExpectTheViewsDrawTheBox();
}

TEST_F(AppViewTest, TheNativeFileKeepsEachViewsStateAndTheReopenedViewsDrawWithIt)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    CChildFrame* child = Frame()->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    // The front view becomes a zoomed-in left view, the top view moves, the
    // perspective view's clipping distance shrinks and its field of view
    // widens.
    CMapView* first = child->GetMapView(0);
    first->SetViewType(CMapView::kLeft);
    first->SetScale(1.0f);
    first->SetGridSize(32.0f);
    CMapView* top = child->GetMapView(1);
    top->m_fCenterX = 48.0f;
    top->m_fCenterY = -16.0f;
    top->CalcSize();
    child->GetMapView(3)->SetClipDistance(4000.0f);
    child->GetMapView(3)->SetFieldOfView(95.5f);
    // A click on another map's tab and back keeps the field of view.
    run.Write("maps/other.map", BoxMap(kHalf));
    ASSERT_NE(Frame()->OpenDocumentFile(run.Native("maps/other.map").c_str()), nullptr);
    ASSERT_EQ(Frame()->ChildFrames().size(), 2u);
    auto* tabs = Frame()->MdiArea()->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 2);
    for (int tab : {0, 1, 0}) {
        QTest::mouseClick(tabs, Qt::LeftButton, Qt::NoModifier, tabs->tabRect(tab).center());
        ASSERT_TRUE(WaitFor([&] { return Frame()->ActiveChildFrame() == Frame()->ChildFrames()[size_t(tab)]; }))
            << "tab " << tab;
        EXPECT_FLOAT_EQ(child->GetMapView(3)->GetFieldOfView(), 95.5f) << "after a click on tab " << tab;
    }
    ASSERT_EQ(Frame()->ActiveChildFrame(), child);
    ASSERT_TRUE(Frame()->SaveDocument(child, false));
    Stop();

    ASSERT_TRUE(Start({run.Native("maps/box.ovx").c_str()}));
    child = Frame()->ActiveChildFrame();
    ASSERT_NE(child, nullptr);
    first = child->GetMapView(0);
    top = child->GetMapView(1);
    EXPECT_EQ(first->GetViewType(), CMapView::kLeft);
    EXPECT_FLOAT_EQ(first->m_fScale, 1.0f);
    EXPECT_FLOAT_EQ(first->GetGridSize(), 32.0f);
    EXPECT_FLOAT_EQ(top->m_fCenterX, 48.0f);
    EXPECT_FLOAT_EQ(top->m_fCenterY, -16.0f);
    EXPECT_FLOAT_EQ(child->GetMapView(3)->GetClipDistance(), 4000.0f);
    EXPECT_FLOAT_EQ(child->GetMapView(3)->GetFieldOfView(), 95.5f);
    // Both 2D views draw the box where their own state puts it.
    for (CMapView* view : {first, top}) {
        const QImage image = qobject_cast<QOpenGLWidget*>(view->GetWidget())->grabFramebuffer();
        const QPoint edge = EdgePoint(view, 20.0f);
        EXPECT_TRUE(DrawnNear(image, edge.x(), edge.y())) << view->GetViewTypeString();
    }
}

// The widget sizes of the four panes.
std::vector<QSize> PaneSizes(CChildFrame* child)
{
    std::vector<QSize> sizes;
    for (int i = 0; i < CChildFrame::kPaneCount; ++i)
        sizes.push_back(child->Pane(i)->Widget()->size());
    return sizes;
}

// A map saved while one view fills the frame keeps the four views' layout:
// reopened, the four views share the frame and draw the map, and W and W
// again give them back as they were.
TEST_F(AppViewTest, AMapSavedWithAViewExpandedReopensWithTheFourViewsWhichWAndWGiveBack)
{
    for (int expanded = 0; expanded < CChildFrame::kPaneCount; ++expanded) {
        SCOPED_TRACE("pane " + std::to_string(expanded) + " expanded");
        const std::string name = "maps/box" + std::to_string(expanded);
        run.Write(name + ".map", BoxMap(kHalf));
        ASSERT_TRUE(Start({run.Native(name + ".map").c_str()}));
        CChildFrame* child = Frame()->ActiveChildFrame();
        ASSERT_NE(child, nullptr);
        FocusPane(child, expanded);
        QTest::keyClick(child->Pane(expanded)->Widget(), Qt::Key_W);
        ASSERT_TRUE(child->IsCollapsed());
        // Pane i + 1 is in the other column, which has no width.
        ASSERT_EQ(PaneSizes(child)[size_t((expanded + 1) % 4)].width(), 0);
        ASSERT_TRUE(Frame()->SaveDocument(child, false));
        Stop();

        ASSERT_TRUE(Start({run.Native(name + ".ovx").c_str()}));
        child = Frame()->ActiveChildFrame();
        ASSERT_NE(child, nullptr);
        EXPECT_FALSE(child->IsCollapsed());
        // Four equal shares of the frame (within a splitter handle), each
        // drawing the box.
        const QSize client = child->widget()->size();
        const std::vector<QSize> reopened = PaneSizes(child);
        for (int i = 0; i < CChildFrame::kPaneCount; ++i) {
            EXPECT_NEAR(reopened[size_t(i)].width(), client.width() / 2, 8) << "pane " << i;
            EXPECT_NEAR(reopened[size_t(i)].height(), client.height() / 2, 8) << "pane " << i;
        }
        ExpectTheViewsDrawTheBox();

        FocusPane(child, expanded);
        QTest::keyClick(child->Pane(expanded)->Widget(), Qt::Key_W);
        ASSERT_TRUE(child->IsCollapsed());
        EXPECT_GT(PaneSizes(child)[size_t(expanded)].width(), client.width() - 8);
        QTest::keyClick(child->Pane(expanded)->Widget(), Qt::Key_W);
        EXPECT_FALSE(child->IsCollapsed());
        const std::vector<QSize> back = PaneSizes(child);
        for (int i = 0; i < CChildFrame::kPaneCount; ++i) {
            EXPECT_NEAR(back[size_t(i)].width(), reopened[size_t(i)].width(), 2) << "pane " << i;
            EXPECT_NEAR(back[size_t(i)].height(), reopened[size_t(i)].height(), 2) << "pane " << i;
        }
        ExpectTheViewsDrawTheBox();
        Stop();
    }
}

TEST_F(AppViewTest, AClickOnABrushsEdgeInAChildFramesViewSelectsIt)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
    CChildFrame* child = Frame()->ChildFrames().front();
    COrvexDoc* doc = child->GetDocument();
    CMapView* top = child->GetMapView(1);
    ASSERT_NE(top, nullptr);
    ASSERT_EQ(top->GetViewType(), CMapView::kTop);
    EXPECT_EQ(doc->GetSelectedObjectList()->head, nullptr);

    // Inside the box, off its outline: a 2D view hits outlines only on their lines.
    float x = 0, y = 0;
    top->MapXYToWinXY(0.0f, 20.0f, &x, &y);
    QTest::mouseMove(top->GetWidget(), QPoint(int(x), int(y)));
    QTest::mouseClick(top->GetWidget(), Qt::LeftButton, Qt::NoModifier, QPoint(int(x), int(y)));
    Settle();
    EXPECT_EQ(doc->GetSelectedObjectList()->head, nullptr);

    const QPoint edge = EdgePoint(top, 20.0f);
    QTest::mouseMove(top->GetWidget(), edge);
    QTest::mouseClick(top->GetWidget(), Qt::LeftButton, Qt::NoModifier, edge);
    Settle();
    ASSERT_NE(doc->GetSelectedObjectList()->head, nullptr);
    EXPECT_EQ(doc->GetObjectList()->head, nullptr);
    // The frame's active view follows the mouse.
    EXPECT_EQ(child->ActivePaneIndex(), 1);

    // A pick the document drops is forgotten by every view that tracks it.
    CPickObject* brush = doc->GetSelectedObjectList()->head;
    top->m_pHoveredPick = brush;
    child->GetMapView(3)->m_pCapturedPick = brush;
    doc->GetViews()->KillTrackPicks(brush);
    EXPECT_EQ(top->m_pHoveredPick, nullptr);
    EXPECT_EQ(child->GetMapView(3)->m_pCapturedPick, nullptr);
}

// Edit > Paste with nothing selected puts the copies under the point where
// the mouse last was in the view, whether it comes from the menu or from
// the toolbar (the cursor then on those).
TEST_F(AppViewTest, PasteFromTheEditMenuOrTheToolbarPutsTheCopiesWhereTheMouseLastWasInTheView)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    CChildFrame* child = Frame()->ActiveChildFrame();
    COrvexDoc* doc = child->GetDocument();
    CMapView* top = child->GetMapView(1);
    ASSERT_EQ(top->GetViewType(), CMapView::kTop);
    CMapObject* brush = doc->GetObjectList()->head;
    ASSERT_NE(brush, nullptr);
    brush->Select(doc, nullptr, true);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_COPY));

    auto* bar = qobject_cast<QMenuBar*>(Frame()->DocumentMenuBar()->GetSafeHmenu());
    ASSERT_NE(bar, nullptr);
    QAction* editItem = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == "&Edit")
            editItem = a;
    ASSERT_TRUE(editItem && editItem->menu());
    QMenu* edit = editItem->menu();
    QAction* paste = nullptr;
    for (QAction* a : edit->actions())
        if (a->text().startsWith("&Paste"))
            paste = a;
    ASSERT_NE(paste, nullptr);

    // Clicks at a point of widget with the server's pointer there.
    auto clickAt = [](QWidget* widget, QPoint point) {
        QCursor::setPos(widget->mapToGlobal(point));
        ASSERT_TRUE(WaitFor([&] { return widget->underMouse(); }));
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, point);
    };
    const struct {
        const char* from;
        std::function<void()> choose;
    } ways[] = {
        {"the Edit menu",
         [&] {
             clickAt(bar, bar->actionGeometry(editItem).center());
             ASSERT_TRUE(WaitFor([&] { return edit->isVisible(); }));
             clickAt(edit, edit->actionGeometry(paste).center());
         }},
        {"the toolbar",
         [&] {
             QAction* button = nullptr;
             for (QAction* a : Frame()->ToolBar()->actions())
                 if (a->text() == "Paste")
                     button = a;
             ASSERT_NE(button, nullptr);
             QWidget* widget = Frame()->ToolBar()->widgetForAction(button);
             ASSERT_NE(widget, nullptr);
             // A press while the Edit menu of the case before is still
             // closing goes to that menu, not to the button.
             ASSERT_TRUE(WaitFor([&] { return !QApplication::activePopupWidget() && widget->isEnabled(); }));
             clickAt(widget, widget->rect().center());
         }},
    };
    const QSize size = top->GetWidget()->size();
    const QPoint points[] = {QPoint(size.width() * 3 / 4, size.height() / 4),
                             QPoint(size.width() / 4, size.height() * 2 / 3)};
    for (size_t i = 0; i < std::size(ways); ++i) {
        SCOPED_TRACE(ways[i].from);
        ASSERT_TRUE(CCommandRouter::Instance().Execute(35017));  // Deselect
        ASSERT_EQ(doc->GetSelectedObjectList()->head, nullptr);
        const int before = CountObjects(doc);
        PointerTo(top, points[i]);
        ways[i].choose();
        ASSERT_TRUE(WaitFor([&] { return CountObjects(doc) == before + 1; })) << "nothing pasted";
        // The copy is selected, its centre under the view's last pointer.
        CMapObject* copy = doc->GetSelectedObjectList()->head;
        ASSERT_NE(copy, nullptr);
        vec3 mins, maxs;
        copy->GetWorldMinsMaxs(&mins, &maxs);
        float x = 0, y = 0;
        top->MapXYToWinXY((mins.x + maxs.x) / 2, (mins.y + maxs.y) / 2, &x, &y);
        EXPECT_NEAR(x, float(points[i].x()), 1.5f);
        EXPECT_NEAR(y, float(points[i].y()), 1.5f);
        EXPECT_NEAR(maxs.x - mins.x, 2.0f * kHalf, 1e-3f);
    }
}

// Whether some pixel within a few of x, y is the blue of a hovered handle.
// Paste goes to the view the pointer was last over, whichever pane a
// keyboard focus change made active since; and it refuses, naming the
// textures view, only with the pointer over that view.
TEST_F(AppViewTest, PasteGoesToTheViewThePointerWasLastOverNotToTheOneTheFocusMovedTo)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    CChildFrame* child = Frame()->ActiveChildFrame();
    COrvexDoc* doc = child->GetDocument();
    CMapView* top = child->GetMapView(1);
    CMapView* textures = child->GetMapView(2);
    ASSERT_EQ(top->GetViewType(), CMapView::kTop);
    ASSERT_EQ(textures->GetViewType(), CMapView::kTexture);
    CMapObject* brush = doc->GetObjectList()->head;
    ASSERT_NE(brush, nullptr);
    brush->Select(doc, nullptr, true);
    doc->UpdateSelectionInterface();
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_COPY));
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35017));  // Deselect

    // The pointer over the top view, then the focus to the textures view.
    const QSize size = top->GetWidget()->size();
    const QPoint point(size.width() * 3 / 4, size.height() / 4);
    PointerTo(top, point);
    FocusPane(child, 2);
    ASSERT_EQ(child->ActivePaneIndex(), 2);
    const int before = CountObjects(doc);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_PASTE));
    EXPECT_TRUE(prompts.Shown().empty()) << prompts.Shown().front();
    ASSERT_EQ(CountObjects(doc), before + 1) << "nothing pasted";
    CMapObject* copy = doc->GetSelectedObjectList()->head;
    ASSERT_NE(copy, nullptr);
    vec3 mins, maxs;
    copy->GetWorldMinsMaxs(&mins, &maxs);
    float x = 0, y = 0;
    top->MapXYToWinXY((mins.x + maxs.x) / 2, (mins.y + maxs.y) / 2, &x, &y);
    EXPECT_NEAR(x, float(point.x()), 1.5f);
    EXPECT_NEAR(y, float(point.y()), 1.5f);

    // The pointer over the textures view, then the focus to the top view:
    // the paste is refused, and the refusal names the view the pointer is
    // over.
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35017));  // Deselect
    PointerTo(textures, QPoint(textures->GetWidget()->width() / 2, textures->GetWidget()->height() / 2));
    FocusPane(child, 1);
    ASSERT_EQ(child->ActivePaneIndex(), 1);
    prompts.ExpectBox(IDOK);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(CMainFrame::ID_EDIT_PASTE));
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0], "Cannot Paste Objects|Your mouse cursor is over the textures view. Move your "
                                  "cursor over a valid view to paste objects.");
    EXPECT_EQ(CountObjects(doc), before + 1);
}

bool BlueNear(const QImage& image, int x, int y)
{
    for (int dy = -6; dy <= 6; ++dy)
        for (int dx = -6; dx <= 6; ++dx) {
            const QPoint p(x + dx, y + dy);
            if (!image.rect().contains(p))
                continue;
            const QRgb c = image.pixel(p);
            if (qBlue(c) > 200 && qRed(c) < 60 && qGreen(c) < 60)
                return true;
        }
    return false;
}

// The cross at a selected brush's centre grows and turns blue under the pointer; when
// the pointer leaves the pane straight from it, into the pane beside or onto
// the status bar, the hover ends and the cross is drawn as before.
TEST_F(AppViewTest, AHoveredCentreCrossLosesItsHoverWhenThePointerLeavesThePaneFromIt)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    CChildFrame* child = Frame()->ChildFrames().front();
    CMapView* top = child->GetMapView(1);
    ASSERT_EQ(top->GetViewType(), CMapView::kTop);
    QWidget* pane = top->GetWidget();
    auto* widget = qobject_cast<QOpenGLWidget*>(pane);
    ASSERT_NE(widget, nullptr);
    // Selected, the brush has its handles; its cross sits the cross's offset
    // below the centre, clear of the selection's own.
    COrvexDoc* doc = child->GetDocument();
    CMapObject* brush = doc->GetObjectList()->head;
    ASSERT_NE(brush, nullptr);
    brush->Select(doc, nullptr, true);
    doc->UpdateSelectionInterface();
    float x = 0, y = 0;
    top->MapXYToWinXY(0.0f, -16.0f, &x, &y);
    const QPoint cross(int(x + 0.5f), int(y + 0.5f));
    const struct {
        const char* what;
        QWidget* to;
    } leaves[] = {
        {"into the pane beside", child->GetMapView(0)->GetWidget()},
        {"onto the status bar", Frame()->statusBar()},
    };
    for (const auto& leave : leaves) {
        SCOPED_TRACE(leave.what);
        // The server's own pointer, so that what it reports is what a user's
        // pointer makes it report.
        QCursor::setPos(pane->mapToGlobal(cross));
        ASSERT_TRUE(WaitFor([&] { return top->m_pHoveredPick != nullptr; })) << "the cross is not under the pointer";
        ASSERT_TRUE(BlueNear(widget->grabFramebuffer(), cross.x(), cross.y())) << "the hovered cross is not blue";
        QCursor::setPos(leave.to->mapToGlobal(QPoint(leave.to->width() / 2, leave.to->height() / 2)));
        EXPECT_TRUE(WaitFor([&] { return leave.to->underMouse(); }));
        Settle();
        EXPECT_EQ(top->m_pHoveredPick, nullptr);
        EXPECT_FALSE(BlueNear(widget->grabFramebuffer(), cross.x(), cross.y())) << "the cross stays blue";
    }
}

// Entity icon names come from game-type files a user may edit: a name too
// long for the texture cache, and names past the cache's last record, show
// the missing texture with a console line naming the name and the file,
// and the map opens with every entity.
TEST_F(AppViewTest, AMapWhoseGameTypeHasAnOverlongIconNameOrTooManyIconsOpensWithTheMissingTexture)
{
    const std::string longName = "/icons/" + std::string(289, 'x') + ".tga";
    ASSERT_EQ(longName.size(), 300u);
    std::string many = "ManyIcons Quake\n@worldspawn : \"World\" { }\n";
    std::string manyMap = "{\n\"classname\" \"worldspawn\"\n}\n";
    constexpr int kMany = 2100;
    for (int i = 0; i < kMany; ++i) {
        const std::string n = std::to_string(i);
        many += "thing" + n + " { $att icon \"/icons/thing" + n + ".tga\" = \"8 8\" }\n";
        manyMap += "{\n\"classname\" \"thing" + n + "\"\n\"origin\" \"" + std::to_string(i * 16) + " 0 0\"\n}\n";
    }
    run.Write("base/long.txt", "LongIcon Quake\n@worldspawn : \"World\" { }\nlong_icon { $att icon \"" + longName +
                                   "\" = \"8 8\" }\n");
    run.Write("base/many.txt", many);
    run.Write("maps/long.map",
              "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"long_icon\"\n\"origin\" \"0 0 0\"\n}\n");
    run.Write("maps/many.map", manyMap);
    std::string colonName = longName;
    std::replace(colonName.begin(), colonName.end(), '/', ':');
    const struct {
        const char* type;
        const char* map;
        int entities;
        std::string line;  // its start; the line goes on with the file
        std::string end;
    } cases[] = {
        {"LongIcon", "maps/long.map", 1, "ERROR: TexCache: the image name '" + colonName + "' in ",
         "long.txt is longer than 255 characters: the missing texture is shown for it"},
        {"ManyIcons", "maps/many.map", kMany, "ERROR: TexCache: out of texture handles for ':icons:thing",
         "many.txt: the missing texture is shown for it"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        gameType = c.type;
        ASSERT_TRUE(Start({run.Native(c.map).c_str()}));
        ASSERT_EQ(Frame()->ChildFrames().size(), 1u);
        COrvexDoc* doc = Frame()->ChildFrames().front()->GetDocument();
        int entities = 0, missing = 0;
        for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            if (auto* e = dynamic_cast<CEntity*>(o); e && e->GetEntDef() && e->GetEntDef()->GetIcon()) {
                ++entities;
                EXPECT_GE(e->GetIconImage(), 0) << e->GetEntDef()->GetClassNameA();
                missing += e->GetIconImage() == MAX_CACHED_TEXTURES;
            }
        EXPECT_EQ(entities, c.entities);
        EXPECT_GT(missing, 0) << "no entity shows the missing texture from the record kept for it";
        const std::string console = Frame()->Console()->Edit().toPlainText().toStdString();
        const size_t at = console.find(c.line);
        ASSERT_NE(at, std::string::npos) << console.substr(console.size() > 4000 ? console.size() - 4000 : 0);
        const std::string line = console.substr(at, console.find('\n', at) - at);
        EXPECT_NE(line.find(c.end), std::string::npos) << line;
        Stop();
    }
}

// An entity's icon keeps its shape: a 32 x 64 icon is 32 across and 64 up
// the screen in the 2D views at their scale and twice as high as wide in
// the perspective view; an icon name of 255 characters, the most the
// texture cache takes, loads its image the same.
TEST_F(AppViewTest, ATallIconIsDrawnTallInTheTopFrontAndPerspectiveViews)
{
    const std::string longName = "/icons/" + std::string(244, 't') + ".tga";
    ASSERT_EQ(longName.size(), 255u);
    const struct {
        const char* type;
        std::string icon;
    } cases[] = {{"TallIcon", "/icons/tall.tga"}, {"LongIconName", longName}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        run.Write(c.icon.substr(1), SolidTGA(32, 64, 0, 255, 0));
        run.Write(std::string("base/") + c.type + ".txt",
                  std::string(c.type) + " Quake\n@worldspawn : \"World\" { }\nmarker { $att icon \"" + c.icon +
                      "\" = \"32 64\" }\n");
        run.Write("maps/marker.map", "{\n\"classname\" \"worldspawn\"\n}\n{\n\"classname\" \"marker\"\n"
                                     "\"origin\" \"0 0 0\"\n}\n");
        gameType = c.type;
        ASSERT_TRUE(Start({run.Native("maps/marker.map").c_str()}));
        CChildFrame* child = Frame()->ActiveChildFrame();
        ASSERT_NE(child, nullptr);
        auto* marker = dynamic_cast<CEntity*>(child->GetDocument()->GetObjectList()->head);
        ASSERT_NE(marker, nullptr);
        EXPECT_GE(marker->GetIconImage(), 0);
        EXPECT_NE(marker->GetIconImage(), MAX_CACHED_TEXTURES) << "the missing texture instead of the icon";
        for (int pane : {0, 1, 3}) {
            CMapView* view = child->GetMapView(pane);
            SCOPED_TRACE(view->GetViewTypeString());
            const QImage image = qobject_cast<QOpenGLWidget*>(view->GetWidget())->grabFramebuffer();
            const QRect icon =
                Extent(image, [](QRgb p) { return qGreen(p) > 160 && qRed(p) < 90 && qBlue(p) < 90; });
            ASSERT_FALSE(icon.isEmpty()) << "the icon is not drawn";
            if (CMapView::Is2DKind(view->GetViewType())) {
                EXPECT_NEAR(icon.width(), 32.0f * view->m_fScale, 2.0f);
                EXPECT_NEAR(icon.height(), 64.0f * view->m_fScale, 2.0f);
            } else {
                EXPECT_GT(icon.width(), 4);
                EXPECT_NEAR(float(icon.height()) / float(icon.width()), 2.0f, 0.25f);
            }
        }
        Stop();
    }
}

// However the files of base were made, and so whatever order the folder
// gives them in, the game types come in their files' name order.
TEST_F(AppViewTest, TheGameTypesComeInTheirFilesNameOrderInTheEditMenu)
{
    const std::pair<std::string, std::string> quake = {"quake.txt", "Quake Quake\n@worldspawn : \"World\" { }\n"},
                                              quake2 = {"quake2.txt", "Quake2 Quake2\n@worldspawn : \"World\" { }\n"},
                                              quake3 = {"quake3.txt", "Quake3 Quake3\n@worldspawn : \"World\" { }\n"};
    const std::vector<std::pair<std::string, std::string>> orders[] = {
        {quake, quake2, quake3}, {quake3, quake2, quake}, {quake2, quake, quake3}, {quake3, quake, quake2}};
    for (const auto& files : orders) {
        SCOPED_TRACE("made first: " + files.front().first);
        WriteGameTypes(files);
        ASSERT_TRUE(Start({}));
        EXPECT_EQ(ConfigureItems(),
                  (std::vector<std::string>{"Configure Quake...", "Configure Quake2...", "Configure Quake3..."}));
        Stop();
    }
}

// A game-type file that holds only a newline, or only a comment, is passed
// over with a console line, as an empty one is; the editor starts with the
// other game types.
TEST_F(AppViewTest, AGameTypeFileOfOnlyANewlineOrACommentIsPassedOverWithAConsoleLine)
{
    WriteGameTypes({{"blank.txt", "\n"},
                    {"note.txt", "// game types of my own go here\n"},
                    {"quake.txt", "Quake Quake\n@worldspawn : \"World\" { }\n"}});
    ASSERT_TRUE(Start({}));
    ASSERT_NE(Frame(), nullptr);
    EXPECT_EQ(ConfigureItems(), std::vector<std::string>{"Configure Quake..."});
    const std::string console = Frame()->Console()->Edit().toPlainText().toStdString();
    for (const char* name : {"blank.txt", "note.txt"})
        EXPECT_NE(console.find(std::string(":base:") + name + " holds only blanks and comments, no game type read"),
                  std::string::npos)
            << console;
}

// Presses the dialog's button once it shows, and says what the dialog was.
void AnswerBuildOptions(QDialogButtonBox::StandardButton button, std::string* title)
{
    WhenModalShows([=](QDialog* dialog) {
        *title = dialog->windowTitle().toStdString();
        auto* buttons = dialog->findChild<QDialogButtonBox*>();
        ASSERT_NE(buttons, nullptr);
        QTest::mouseClick(buttons->button(button), Qt::LeftButton);
    });
}

TEST_F(AppViewTest, F7OnAMapOpenedFromTheGamesMapsFolderAsksForBuildOptionsAndLeavesTheMapAlone)
{
    // A QBsp that can run: a compile that cannot asks nothing.
    run.Write("plugins.ini", "[Quake]\nGameDir = \"" + run.Native("quake") + "\"\nQBsp_path = \"" + FakeToolPath() +
                                 "\"\n");
    const std::string map = run.Native("quake/id1/maps/dm1.map");
    run.Write("quake/id1/maps/dm1.map", "// by hand\n" + BoxMap(kHalf));
    const std::string original = "// by hand\n" + BoxMap(kHalf);
    ASSERT_TRUE(Start({map.c_str()}));
    ASSERT_NE(Frame()->ActiveChildFrame(), nullptr);

    // Cancel in the build options starts nothing.
    std::string title;
    AnswerBuildOptions(QDialogButtonBox::Cancel, &title);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35027));  // Compile Map (F7)
    EXPECT_EQ(title, "Build Options");
    EXPECT_TRUE(prompts.Shown().empty());

    // OK, then Cancel to the question about the map it came from.
    title.clear();
    AnswerBuildOptions(QDialogButtonBox::Ok, &title);
    prompts.ExpectBox(IDCANCEL);
    ASSERT_TRUE(CCommandRouter::Instance().Execute(35027));
    EXPECT_EQ(title, "Build Options");
    ASSERT_EQ(prompts.Shown().size(), 1u);
    EXPECT_EQ(prompts.Shown()[0].rfind("Compile|" + map + " is the map this document was imported from.", 0), 0u)
        << prompts.Shown()[0];
    Settle();
    EXPECT_EQ(Frame()->ActiveChildFrame()->GetDocument()->GetLiveCompileCount(), 0);
    std::ifstream in(map, std::ios::binary);
    const std::string now((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(now, original);
}

// In track-animation mode a click selects instead of dragging, and the
// small cross at an unselected brush's centre selects its brush as it does
// outside the mode; the brush is then carried along the track, goes back
// when the mode ends and is saved where it belongs.
TEST_F(AppViewTest, InTheTrackModeAClickOnABrushsCentreCrossSelectsTheBrushWhichTheTrackCarries)
{
    run.Write("maps/box.map", BoxMap(kHalf));
    ASSERT_TRUE(Start({run.Native("maps/box.map").c_str()}));
    CChildFrame* child = Frame()->ChildFrames().front();
    COrvexDoc* doc = child->GetDocument();
    CMapView* top = child->GetMapView(1);
    ASSERT_EQ(top->GetViewType(), CMapView::kTop);
    auto* track = new CSplineTrack;
    track->AddSegment(vec3(0, 500, 0), vec3(100, 500, 0), vec3(200, 500, 0), vec3(300, 500, 0), 2000);
    track->RecalcSegmentTimes();
    doc->AssignUID(track);
    doc->AddObjectToMap(track);
    track->ShowAnimation(doc, track->GetSegments()->head);
    CTrackAnimDialog* window = Frame()->TrackAnimDialog();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(doc->IsInTrackAnimationMode());
    CMapObject* brush = doc->GetObjectList()->head;
    ASSERT_NE(brush, nullptr);
    ASSERT_EQ(brush->GetClass(), CMapObject::kClassBrush);
    const int uid = brush->GetUID();

    float x = 0, y = 0;
    top->MapXYToWinXY(0.0f, 0.0f, &x, &y);
    const QPoint cross(int(x + 0.5f), int(y + 0.5f));
    QTest::mouseMove(top->GetWidget(), cross);
    QTest::mouseClick(top->GetWidget(), Qt::LeftButton, Qt::NoModifier, cross);
    Settle();
    ASSERT_TRUE(brush->IsSelected()) << "the centre cross selects its brush in the mode";
    EXPECT_TRUE(doc->IsInTrackAnimationMode());

    static_cast<QSlider*>(window->Control(CTrackAnimDialog::kSlider))->triggerAction(QSlider::SliderToMaximum);
    vec3 mins, maxs;
    brush->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_NEAR((mins.x + maxs.x) / 2, 300.0f, 1e-2f);
    EXPECT_NEAR((mins.y + maxs.y) / 2, 500.0f, 1e-2f);

    window->close();
    ASSERT_FALSE(doc->IsInTrackAnimationMode());
    brush->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_NEAR(mins.x, -kHalf, 1e-3f);
    EXPECT_NEAR(maxs.y, kHalf, 1e-3f);
    ASSERT_TRUE(Frame()->SaveDocument(child, false));
    Stop();
    ASSERT_TRUE(Start({run.Native("maps/box.ovx").c_str()}));
    CMapObject* again = Frame()->ChildFrames().front()->GetDocument()->ObjectForUID(uid);
    ASSERT_NE(again, nullptr);
    again->GetWorldMinsMaxs(&mins, &maxs);
    EXPECT_NEAR(mins.x, -kHalf, 1e-3f);
    EXPECT_NEAR(maxs.y, kHalf, 1e-3f);
}

}  // namespace
