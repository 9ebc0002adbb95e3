// Drawing on an EGL pbuffer: the colours, grid and marks the views draw, and
// the batched drawing checked pixel for pixel against the drawing of each
// mesh through its callback.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "editor/render/CViewBatches.h"
#include "editor/render/RGL.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/tests/ViewTestSupport.h"

namespace {

class ViewDrawTest : public ViewGLTest {
protected:
    void SetUp() override
    {
        ViewGLTest::SetUp();
        r_viewBatchVerify = true;
    }
    void TearDown() override
    {
        // Every mesh change of these tests comes with a new revision.
        EXPECT_EQ(m_missed, 0);
        r_viewBatching = true;
        r_viewBatchVerify = false;
        r_viewSceneCache = true;
        ViewGLTest::TearDown();
    }
    // Draws batched and keeps what the batches did.
    std::vector<uint32_t> DrawCounting(CMapView* view, CViewBatches::Stats* stats)
    {
        view->GetBatches()->TakeTotals();
        std::vector<uint32_t> f = Draw(view);
        *stats = view->GetBatches()->TakeTotals();
        m_missed += stats->missedChanges;
        return f;
    }
    int m_missed = 0;
    // The frame drawn one mesh at a time, and batched.
    std::vector<uint32_t> Reference(CMapView* view)
    {
        r_viewBatching = false;
        std::vector<uint32_t> f = Draw(view);
        r_viewBatching = true;
        return f;
    }
    static int CountColour(const std::vector<uint32_t>& frame, uint32_t rgb)
    {
        int n = 0;
        for (uint32_t p : frame)
            n += Rgb(p) == rgb;
        return n;
    }
    // A top view at scale 1 whose world lines fall on pixel centres.
    std::unique_ptr<CMapView> TopView()
    {
        auto view = MakeView(CMapView::kTop);
        view->SetScale(1);
        view->m_fCenterX = -0.5f;
        view->m_fCenterY = 0.5f;
        view->CalcSize();
        return view;
    }
    // A perspective view 300 units in front of the origin.
    std::unique_ptr<CMapView> CloseCamera()
    {
        auto view = MakeView(CMapView::kPerspective);
        view->m_vCamera = vec3(0, -300, 0);
        return view;
    }
};

bool Near(int a, int b) { return std::abs(a - b) <= 1; }

TEST_F(ViewDrawTest, OrthographicViewsDrawGreyWithTheirGridAndOutlines)
{
    auto view = TopView();
    ViewBox* box = AddBox(vec3(0, 0, 0), vec3(32, 32, 32), false);
    (void)box;
    const std::vector<uint32_t> f = Draw(view.get());
    // Window x = 80 + X, window y = 60 - Y (pixel centres at +0.5).
    const uint32_t background = Pixel(f, 70, 70);
    EXPECT_TRUE(Near(Red(background), 128) && Near(Green(background), 128) && Near(Blue(background), 128));
    const uint32_t gridLine = Pixel(f, 80 - 16, 70);
    EXPECT_TRUE(Near(Red(gridLine), 148)) << std::hex << gridLine;
    const uint32_t axisLine = Pixel(f, 80, 70);
    EXPECT_TRUE(Near(Red(axisLine), 112)) << std::hex << axisLine;
    EXPECT_EQ(Rgb(Pixel(f, 80 + 32, 60 - 8)), 0u);  // the box's +x outline, black
    EXPECT_EQ(f, Reference(view.get()));
}

// Every 2D kind: the grey background, a box's outline where the mapping puts
// it, and the batched frame equal to the one drawn mesh by mesh.
TEST_F(ViewDrawTest, EveryOrthographicKindDrawsTheBoxWhereItsMappingSays)
{
    for (int kind : {int(CMapView::kFront), int(CMapView::kBack), int(CMapView::kLeft), int(CMapView::kRight),
                     int(CMapView::kTop), int(CMapView::kBottom)}) {
        auto view = MakeView(kind);
        view->SetScale(1.5f);
        view->m_fCenterX = 3.3f;
        view->m_fCenterY = -7.1f;
        view->CalcSize();
        if (!m_doc.GetObjectList()->head) {
            AddBox(vec3(-20, -10, -5), vec3(17, 13, 21), false);
            AddBox(vec3(-2, -30, -12), vec3(9, 1, 3), true);
        }
        const std::vector<uint32_t> f = Draw(view.get());
        const uint32_t background = Pixel(f, 2, kHeight - 3);
        EXPECT_TRUE(Near(Red(background), 128)) << kind;
        // The middle of the unselected box's side that maps to the greater
        // window x: black there or in the neighbouring column.
        vec3 lo(-20, -10, -5), hi(17, 13, 21);
        const vec3& left = view->Left();
        const vec3& up = view->Up();
        auto component = [](const vec3& axis) {
            for (int i = 0; i < 3; ++i)
                if (axis[i] != 0)
                    return i;
            return 0;
        };
        const int h = component(left), v = component(up);
        float x0, x1, y0, y1;
        view->MapXYToWinXY(lo[h], (lo[v] + hi[v]) / 2, &x0, &y0);
        view->MapXYToWinXY(hi[h], (lo[v] + hi[v]) / 2, &x1, &y1);
        const int x = int(std::max(x0, x1)), y = int(y0);
        const bool black = Rgb(Pixel(f, x, y)) == 0 || Rgb(Pixel(f, x - 1, y)) == 0 || Rgb(Pixel(f, x + 1, y)) == 0;
        EXPECT_TRUE(black) << kind << " at " << x << ", " << y;
        EXPECT_GT(CountColour(f, 0x0000ff), 10) << kind;  // the selected one in red
        EXPECT_EQ(f, Reference(view.get())) << kind;
    }
}

TEST_F(ViewDrawTest, TheLeakTraceAndTheDragBoxAreDrawnOverTheScene)
{
    auto view = TopView();
    const vec3 trace[3] = {vec3(-40, 20, 0), vec3(40, 20, 0), vec3(40, -30, 0)};
    m_doc.SetLeakTrace(trace, 3);
    view->m_bDragBox = true;
    view->m_nPressX = 10, view->m_nPressY = 100;
    view->m_nLastX = 30, view->m_nLastY = 110;
    const std::vector<uint32_t> f = Draw(view.get());
    EXPECT_EQ(Rgb(Pixel(f, 80, 60 - 20)), 0xffff00u);       // cyan, along the first leg
    EXPECT_EQ(Rgb(Pixel(f, 80 + 40, 60 + 5)), 0xffff00u);   // and the second
    EXPECT_EQ(Rgb(Pixel(f, 20, 100)), 0x0000ffu);           // the red rubber band's top edge
    EXPECT_EQ(Rgb(Pixel(f, 20, 105)), Rgb(Pixel(f, 70, 70)));  // nothing inside it
    m_doc.SetLeakTrace(nullptr, 0);
}

TEST_F(ViewDrawTest, SelectedObjectsAreRedIn2DAndCarryWhiteCornerTicks)
{
    auto view = TopView();
    AddBox(vec3(0, 0, 0), vec3(32, 32, 32), true);
    const std::vector<uint32_t> f = Draw(view.get());
    EXPECT_EQ(Rgb(Pixel(f, 80 + 32, 60 - 8)), 0x0000ffu);
    // Corners of the box grown by 8: (-8, -8) at window (72, 68).
    EXPECT_EQ(Rgb(Pixel(f, 72, 68)), 0xffffffu);
    EXPECT_GT(CountColour(f, 0xffffff), 16);
    EXPECT_EQ(f, Reference(view.get()));

    // Track-animation mode draws no ticks.
    m_doc.StartTrackAnimationMode();
    EXPECT_EQ(CountColour(Draw(view.get()), 0xffffff), 0);
    m_doc.SetInTrackAnimationMode(false);
}

TEST_F(ViewDrawTest, PerspectiveViewsClearBlackAndTintTheSelectionUnlit)
{
    auto view = CloseCamera();
    view->m_bSelectedWireframe = false;
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    const std::vector<uint32_t> f = Draw(view.get());
    EXPECT_EQ(Rgb(Pixel(f, 2, 2)), 0u);
    EXPECT_EQ(Rgb(Pixel(f, 80, 60)), 0x8080ffu);  // 0xff8080ff: red 255, green and blue 128
    EXPECT_GT(CountColour(f, 0x00ffff), 0);      // yellow corner ticks
    EXPECT_EQ(f, Reference(view.get()));

    view->m_bSelectedWireframe = true;
    const std::vector<uint32_t> wire = Draw(view.get());
    EXPECT_GT(CountColour(wire, 0x0000ff), 40);  // the front face's red outline
    EXPECT_EQ(wire, Reference(view.get()));
}

TEST_F(ViewDrawTest, UnselectedObjectsAreLitAndTheirWireOverlayMatchesTooBatched)
{
    auto view = CloseCamera();
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), false);
    AddBox(vec3(-200, 100, -40), vec3(-120, 180, 40), false);
    const std::vector<uint32_t> lit = Draw(view.get());
    const uint32_t centre = Pixel(lit, 80, 60);
    EXPECT_NE(Rgb(centre), 0u);
    EXPECT_NE(Rgb(centre), 0xffffffu);  // shaded by the two lights
    EXPECT_EQ(lit, Reference(view.get()));

    view->m_bWireframe = true;
    const std::vector<uint32_t> wire = Draw(view.get());
    EXPECT_GT(CountColour(wire, 0x00ff00), 40);  // the meshes' own wire colour
    EXPECT_EQ(wire, Reference(view.get()));

    view->m_bShaded = false;
    const std::vector<uint32_t> flat = Draw(view.get());
    EXPECT_EQ(Rgb(Pixel(flat, 80, 60)), 0xffffffu);
    EXPECT_EQ(flat, Reference(view.get()));
}

TEST_F(ViewDrawTest, ViewLightingModeLeavesThePerspectivePaneAsItWas)
{
    auto view = CloseCamera();
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), true);
    m_doc.SetViewLightingFlag(true);
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    const std::vector<uint32_t> f = Draw(view.get());
    EXPECT_EQ(Rgb(Pixel(f, 80, 60)), 0x00ff00u);
    EXPECT_EQ(Rgb(Pixel(f, 2, 2)), 0x00ff00u);
    m_doc.SetViewLightingFlag(false);
}

TEST_F(ViewDrawTest, VisibleEntitiesMoveToTheEndOfTheirListButNotDuringAWalk)
{
    auto view = TopView();
    ViewBox* shown = AddBox(vec3(0, 0, 0), vec3(8, 8, 8), false, CMapObject::kClassEntity);
    ViewBox* hidden = AddBox(vec3(16, 0, 0), vec3(24, 8, 8), false, CMapObject::kClassEntity);
    ViewBox* brush = AddBox(vec3(32, 0, 0), vec3(40, 8, 8), false);
    hidden->SetVisible(&m_doc, false);
    auto order = [&] {
        std::vector<CMapObject*> v;
        for (CMapObject* o = m_doc.GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            v.push_back(o);
        return v;
    };
    for (bool batched : {true, false}) {
        r_viewBatching = batched;
        m_doc.AddObjectToMap(shown);  // back to the end, then to the front
        m_doc.GetObjectList()->RemoveItem(shown);
        m_doc.GetObjectList()->InsertAfter(nullptr, shown);
        ASSERT_EQ(order(), (std::vector<CMapObject*>{shown, hidden, brush}));

        struct Walk {
            ViewDrawTest* test;
            CMapView* view;
        } walk{this, view.get()};
        m_doc.WalkObjects(
            [](CMapObject*, COrvexDoc*, void* data) {
                auto* w = static_cast<Walk*>(data);
                w->test->Draw(w->view);
                return true;
            },
            &walk, true, false);
        EXPECT_EQ(order(), (std::vector<CMapObject*>{shown, hidden, brush})) << batched;

        Draw(view.get());
        EXPECT_EQ(order(), (std::vector<CMapObject*>{hidden, brush, shown})) << batched;
    }
}

TEST_F(ViewDrawTest, AOneObjectChangeRebuildsOneChunkAndDrawsWhatTheMeshesSay)
{
    auto view = TopView();
    view->SetScale(0.1f);
    view->CalcSize();
    std::vector<ViewBox*> boxes;
    for (int i = 0; i < 600; ++i) {
        const float x = float(i % 30) * 40 - 600, y = float(i / 30) * 40 - 400;
        boxes.push_back(AddBox(vec3(x, y, 0), vec3(x + 24, y + 24, 24), false));
    }
    CViewBatches* batches = view->GetBatches();
    batches->TakeTotals();
    Draw(view.get());
    CViewBatches::Stats s = batches->TakeTotals();
    EXPECT_EQ(s.objectsBatched, 600);
    EXPECT_EQ(s.chunksRebuilt, 3);
    Draw(view.get());
    s = batches->TakeTotals();
    EXPECT_EQ(s.chunksRebuilt, 0);
    EXPECT_EQ(s.objectsRebuilt, 0);

    boxes[300]->MoveBy(vec3(12, 12, 0));
    const std::vector<uint32_t> moved = Draw(view.get());
    s = batches->TakeTotals();
    EXPECT_EQ(s.chunksRebuilt, 1);
    EXPECT_EQ(s.objectsRebuilt, 1);
    EXPECT_EQ(moved, Reference(view.get()));

    // One object leaving and one joining: the chunk that lost it and the last
    // (plus, for the selection, its own list's first chunk).
    m_doc.AddObjectToSelection(boxes[10]);
    batches->TakeTotals();
    Draw(view.get());
    EXPECT_EQ(batches->TakeTotals().chunksRebuilt, 2);
    AddBox(vec3(900, 900, 0), vec3(910, 910, 10), false);
    Draw(view.get());
    EXPECT_EQ(batches->TakeTotals().chunksRebuilt, 1);
    EXPECT_EQ(Draw(view.get()), Reference(view.get()));
}

TEST_F(ViewDrawTest, ChunksOutsideTheViewAreNotDrawn)
{
    auto view = TopView();
    for (int i = 0; i < 300; ++i)
        AddBox(vec3(5000 + float(i) * 10, 5000, 0), vec3(5008 + float(i) * 10, 5008, 8), false);
    AddBox(vec3(0, 0, 0), vec3(8, 8, 8), false);
    view->GetBatches()->TakeTotals();
    Draw(view.get());
    const CViewBatches::Stats s = view->GetBatches()->TakeTotals();
    EXPECT_EQ(s.chunksCulled, 1);
    EXPECT_EQ(s.chunksDrawn, 1);
}

TEST_F(ViewDrawTest, TheStateCacheStaysTrueAroundTheBatches)
{
    auto view = CloseCamera();
    view->m_bWireframe = true;
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), false);
    AddBox(vec3(80, -64, -64), vec3(160, 64, 64), true);
    const std::vector<uint32_t> reference = Reference(view.get());
    Draw(view.get());
    m_context.MakeCurrent();
    const glState_s& s = *view->GetGLState();
    EXPECT_EQ(bool(glIsEnabled(GL_VERTEX_ARRAY)), (s.stateBits & GLS_VERTEX_ARRAY_ON) != 0);
    EXPECT_EQ(bool(glIsEnabled(GL_NORMAL_ARRAY)), (s.stateBits & GLS_NORMAL_ARRAY_ON) != 0);
    EXPECT_EQ(bool(glIsEnabled(GL_COLOR_ARRAY)), (s.stateBits & GLS_COLOR_ARRAY_ON) != 0);
    EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), (s.stateBits & GLS_DEPTHTEST_OFF) == 0);
    GLint buffer = -1;
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &buffer);
    EXPECT_EQ(buffer, 0);
    // Drawing one mesh at a time right after the batches gives the same frame.
    EXPECT_EQ(Reference(view.get()), reference);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// A drag: the unselected part of the picture is kept once the same scene
// came twice, copied back while nothing of it changes, and drawn again when
// anything of it does; every frame is the one drawn mesh by mesh.
TEST_F(ViewDrawTest, TheKeptSceneGivesTheFullFrameAndGoesWithAnyChangeOfIt)
{
    struct Case {
        const char* name;
        int kind;
    };
    for (const Case& c : {Case{"perspective", CMapView::kPerspective}, Case{"top", CMapView::kTop},
                          Case{"front", CMapView::kFront}}) {
        SCOPED_TRACE(c.name);
        auto view = c.kind == CMapView::kPerspective ? CloseCamera() : TopView();
        if (c.kind != CMapView::kPerspective) {
            view->SetViewType(c.kind);
            view->CalcSize();
        }
        ViewBox* still = AddBox(vec3(-64, -40, -64), vec3(0, 40, 0), false);
        AddBox(vec3(20, 30, -30), vec3(60, 70, 30), false);
        AddBox(vec3(30, -20, 10), vec3(50, 0, 50), false, CMapObject::kClassEntity);
        ViewBox* dragged = AddBox(vec3(-20, -20, -20), vec3(20, 20, 20), true);
        m_doc.UpdateSelectionInterface();
        CViewBatches::Stats s;
        DrawCounting(view.get(), &s);
        DrawCounting(view.get(), &s);  // the same scene again: kept
        EXPECT_EQ(s.scenesRestored, 0);
        for (int move = 0; move < 3; ++move) {
            dragged->MoveBy(vec3(4, 2, 3));
            m_doc.UpdateSelectionInterface();
            const std::vector<uint32_t> f = DrawCounting(view.get(), &s);
            EXPECT_EQ(s.scenesRestored, 1) << move;
            EXPECT_EQ(f, Reference(view.get())) << move;
        }
        // An unselected object moved, the camera moved, the size changed.
        still->MoveBy(vec3(0, 0, 8));
        std::vector<uint32_t> f = DrawCounting(view.get(), &s);
        EXPECT_EQ(s.scenesRestored, 0);
        EXPECT_EQ(f, Reference(view.get()));
        f = DrawCounting(view.get(), &s);
        EXPECT_EQ(s.scenesRestored, 0);  // kept now, used from the next frame
        if (c.kind == CMapView::kPerspective)
            view->m_vCamera = view->m_vCamera + vec3(3, 0, 0);
        else
            view->m_fCenterX += 3;
        view->CalcSize();
        f = DrawCounting(view.get(), &s);
        EXPECT_EQ(s.scenesRestored, 0);
        EXPECT_EQ(f, Reference(view.get()));
        f = DrawCounting(view.get(), &s);
        f = DrawCounting(view.get(), &s);
        EXPECT_EQ(s.scenesRestored, 1);
        EXPECT_EQ(f, Reference(view.get()));
        // Off, the frame is drawn in full and is the same.
        r_viewSceneCache = false;
        EXPECT_EQ(DrawCounting(view.get(), &s), f);
        EXPECT_EQ(s.scenesRestored, 0);
        r_viewSceneCache = true;
        // The next kind draws these too, all unselected.
        m_doc.ClearSelection();
        m_doc.UpdateSelectionInterface();
    }
}

// A mesh refilled in place without a new revision is drawn stale unless the
// check of every mesh's contents is on; with it on, the change is counted
// and drawn.
TEST_F(ViewDrawTest, AContentChangeWithoutARevisionIsCaughtByTheFullCheck)
{
    auto view = TopView();
    ViewBox* box = AddBox(vec3(0, 0, 0), vec3(32, 32, 32), false);
    CViewBatches::Stats s;
    DrawCounting(view.get(), &s);
    CRenderMesh* mesh = box->GetRenderMesh(0, view.get());
    for (int i = 0; i < mesh->m_vertexCount; ++i)
        mesh->m_positions[i] = mesh->m_positions[i] + vec3(8, 0, 0);
    r_viewBatchVerify = false;
    const std::vector<uint32_t> stale = DrawCounting(view.get(), &s);
    EXPECT_EQ(s.chunksRebuilt, 0);
    r_viewBatchVerify = true;
    view->GetBatches()->TakeTotals();
    const std::vector<uint32_t> f = Draw(view.get());
    EXPECT_EQ(view->GetBatches()->TakeTotals().missedChanges, 1);
    EXPECT_NE(f, stale);
    EXPECT_EQ(f, Reference(view.get()));
}

// With only the revisions to go by (the full check off), every kind of list
// change still reaches the picture: moves, an object leaving for the
// selection, one joining, one hidden, one shown again.
TEST_F(ViewDrawTest, RevisionsAloneFollowEveryChangeOfTheList)
{
    r_viewBatchVerify = false;
    for (int kind : {int(CMapView::kTop), int(CMapView::kPerspective)}) {
        SCOPED_TRACE(kind);
        auto view = kind == CMapView::kTop ? TopView() : CloseCamera();
        // The views share one context: a frame of its own first brings the
        // new view's record of the GL state in line with the context.
        Reference(view.get());
        std::vector<ViewBox*> boxes;
        for (int i = 0; i < 12; ++i) {
            const float x = float(i % 4) * 30 - 60, y = float(i / 4) * 30 - 40;
            boxes.push_back(AddBox(vec3(x, y, -10), vec3(x + 20, y + 20, 10), false));
        }
        // Plain frames between the changes let the walk settle, so that each
        // move also meets the walk at its quickest.
        const std::vector<std::function<void()>> steps = {
            [&] {},
            [&] {},
            [&] { boxes[3]->MoveBy(vec3(5, 5, 0)); },
            [&] {},
            [&] { m_doc.AddObjectToSelection(boxes[5]); },
            [&] {},
            [&] { boxes[5]->MoveBy(vec3(0, 7, 0)); },
            [&] { boxes.push_back(AddBox(vec3(70, 40, -5), vec3(80, 50, 5), false)); },
            [&] {},
            [&] { boxes[6]->MoveBy(vec3(0, -3, 0)); },
            [&] { boxes[8]->SetVisible(&m_doc, false); },
            [&] {},
            [&] { boxes[0]->MoveBy(vec3(-4, 0, 0)); },
            [&] { boxes[8]->SetVisible(&m_doc, true); },
            [&] {},
            [&] { boxes[1]->MoveBy(vec3(0, 0, 6)); },
        };
        for (size_t i = 0; i < steps.size(); ++i) {
            steps[i]();
            m_doc.BuildSelectionBounds();
            EXPECT_EQ(Draw(view.get()), Reference(view.get())) << i;
        }
        m_doc.ClearSelection();
        for (ViewBox* b : boxes)
            b->SetVisible(&m_doc, false);
    }
}

}  // namespace
