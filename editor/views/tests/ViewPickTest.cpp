// Picking: the hit rules and order of the selection-buffer passes, and the
// processor's picking checked against them on a table of scenes.
#include <GL/gl.h>

#include <gtest/gtest.h>

#include <random>

#include "editor/render/CGLContextScope.h"
#include "editor/render/RPick.h"
#include "editor/views/tests/ViewTestSupport.h"

namespace {

class ViewPickTest : public ViewGLTest {
protected:
    void TearDown() override
    {
        r_pickOnProcessor = true;
        while (CManipulator* h = m_doc.GetManipulatorList()->head) {
            m_doc.DetachManipulator(h);
            delete h;
        }
        ViewGLTest::TearDown();
    }
    std::vector<CPickObject*> Pick(CMapView* view, int x, int y, int w, int h, int flags, bool processor)
    {
        r_pickOnProcessor = processor;
        CPickObject** list = nullptr;
        int count = -1;
        R_PickObjectList(view, x, y, w, h, &list, &count, flags);
        std::vector<CPickObject*> out(list, list + count);
        EXPECT_EQ(list == nullptr, count == 0);
        R_DeletePickObjectList(list);
        r_pickOnProcessor = true;
        return out;
    }
    // Both ways; they must agree. Returns the selection buffer's hits.
    std::vector<CPickObject*> PickBoth(CMapView* view, int x, int y, int w, int h, int flags)
    {
        const std::vector<CPickObject*> gl = Pick(view, x, y, w, h, flags, false);
        const std::vector<CPickObject*> cpu = Pick(view, x, y, w, h, flags, true);
        EXPECT_EQ(cpu, gl) << "at " << x << ", " << y << " flags " << flags << " kind " << view->GetViewType();
        return gl;
    }
    std::unique_ptr<CMapView> CloseCamera()
    {
        auto view = MakeView(CMapView::kPerspective);
        view->m_vCamera = vec3(0, -300, 0);
        return view;
    }
    std::unique_ptr<CMapView> TopView()
    {
        auto view = MakeView(CMapView::kTop);
        view->SetScale(1);
        view->CalcSize();
        return view;
    }
    static CPickObject* Face(ViewBox* b, int face) { return &b->m_faces[face]; }
    enum { kPosX, kNegX, kPosY, kNegY, kPosZ, kNegZ };
};

TEST_F(ViewPickTest, ThreeDHitsComeNearestFirstWithBackFacesCulled)
{
    auto view = CloseCamera();
    ViewBox* near = AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), false);
    ViewBox* far = AddBox(vec3(-100, 100, -100), vec3(100, 200, 100), false);
    EXPECT_EQ(PickBoth(view.get(), 80, 60, 10, 10, 2),
              (std::vector<CPickObject*>{Face(near, kNegY), Face(far, kNegY)}));
    // The selected one alone with flags 7; unselected objects never come.
    m_doc.AddObjectToSelection(far);
    EXPECT_EQ(PickBoth(view.get(), 80, 60, 10, 10, 7), (std::vector<CPickObject*>{Face(far, kNegY)}));
    // Handles only with flags 1.
    EXPECT_TRUE(PickBoth(view.get(), 80, 60, 10, 10, 1).empty());
    CPickObject* first = nullptr;
    r_pickOnProcessor = true;
    first = R_PickObject(view.get(), 80, 60, 10, 10, 3);
    EXPECT_EQ(first, Face(near, kNegY));
}

TEST_F(ViewPickTest, EmptySpaceGivesNoArrayAndACollapsedViewPicksNothing)
{
    auto view = CloseCamera();
    AddBox(vec3(-64, -64, -64), vec3(64, 64, 64), false);
    for (bool processor : {false, true}) {
        EXPECT_TRUE(Pick(view.get(), 5, 5, 4, 4, 3, processor).empty());
        m_host.height = 0;
        view->CalcSize();
        EXPECT_TRUE(Pick(view.get(), 80, 60, 10, 10, 3, processor).empty());
        m_host.height = kHeight;
        view->CalcSize();
    }
}

TEST_F(ViewPickTest, TwoDTriesTheSelectionFirstAndHitsOutlinesOnly)
{
    auto view = TopView();
    ViewBox* unselected = AddBox(vec3(-40, -40, 0), vec3(40, 40, 16), false);
    ViewBox* selected = AddBox(vec3(-40, -40, 0), vec3(0, 0, 16), true);
    // On the shared left edge (x = -40): window x = 80 - 40.
    const std::vector<CPickObject*> both = PickBoth(view.get(), 40, 70, 4, 4, 3);
    ASSERT_FALSE(both.empty());
    for (CPickObject* p : both)
        EXPECT_EQ(p->GetParent(false), selected);
    // Only the unselected box's outline there: found by the second pass.
    const std::vector<CPickObject*> right = PickBoth(view.get(), 120, 60, 4, 4, 3);
    ASSERT_FALSE(right.empty());
    for (CPickObject* p : right)
        EXPECT_EQ(p->GetParent(false), unselected);
    // Selected only: no second pass.
    EXPECT_TRUE(PickBoth(view.get(), 120, 60, 4, 4, 6).empty());
    // Inside the unselected box, away from every outline: nothing.
    EXPECT_TRUE(PickBoth(view.get(), 100, 40, 4, 4, 3).empty());
}

TEST_F(ViewPickTest, HandlesArePickedWithFlagOneAndNameZeroIsDropped)
{
    auto view = TopView();
    AddBox(vec3(-40, -40, 0), vec3(40, 40, 16), false);
    auto* handle = new ViewHandle(vec3(40, 0, 8), 3, CMapView::kTop);
    auto* elsewhere = new ViewHandle(vec3(40, 0, 8), 3, CMapView::kFront);
    m_doc.AddManipulatorToMap(handle);
    m_doc.AddManipulatorToMap(elsewhere);
    EXPECT_EQ(PickBoth(view.get(), 120, 60, 4, 4, 1), (std::vector<CPickObject*>{handle}));
    for (CPickObject* p : PickBoth(view.get(), 120, 60, 4, 4, 2))
        EXPECT_NE(p, handle);
    // A handle that draws under name 0 gives records that name nothing.
    handle->m_drawUnderNameZero = true;
    EXPECT_TRUE(PickBoth(view.get(), 120, 60, 4, 4, 1).empty());
    r_pickOnProcessor = false;
    EXPECT_EQ(R_PickObject(view.get(), 120, 60, 4, 4, 1), nullptr);
}

// A line mesh drawn three pixels wide, picked as itself.
class WideLine : public CMapObject {
public:
    WideLine(const vec3& a, const vec3& b)
    {
        m_mesh.m_kind = CRenderMesh::kLineStrips;
        m_mesh.AllocMesh(2, 1);
        m_mesh.m_positions[0] = a;
        m_mesh.m_positions[1] = b;
        m_mesh.m_indices[0] = 0;
        m_mesh.m_indices[1] = 1;
        m_mesh.m_indices[2] = CRenderMesh::kStripEnd;
        m_mesh.m_primitiveCount = 3;  // index entries of a line mesh
        m_mesh.m_lineWidth = 3;
        m_mesh.m_pickName = this;
    }
    ~WideLine() override { m_mesh.FreeMesh(); }
    void GetWorldMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3(); }
    void GetObjectMinsMaxs(vec3* mins, vec3* maxs) override { *mins = *maxs = vec3(); }
    vec3 GetObjectWorldPos() override { return vec3(); }
    int GetClass() override { return 3; }
    CMapObject* Clone() override { return nullptr; }
    int GetNumRenderMeshes(CMapView*) override { return 1; }
    CRenderMesh* GetRenderMesh(int, CMapView*) override { return &m_mesh; }
    CRenderMesh m_mesh;
};

// The selection buffer takes a line as its centre line, whatever its width;
// so does the processor.
TEST_F(ViewPickTest, WideLinesArePickedOnTheirCentreLineBothWays)
{
    auto view = CloseCamera();
    // A vertical line through the middle of the view, 300 units ahead.
    auto* line = new WideLine(vec3(0, 0, -100), vec3(0, 0, 100));
    m_doc.AddObjectToMap(line);
    EXPECT_EQ(PickBoth(view.get(), 80, 40, 1, 1, 2), (std::vector<CPickObject*>{line}));
    EXPECT_TRUE(PickBoth(view.get(), 81, 40, 1, 1, 2).empty());  // on its drawn width only
    EXPECT_EQ(PickBoth(view.get(), 81, 40, 3, 3, 2), (std::vector<CPickObject*>{line}));
}

TEST(PickRecords, RecordsAreSortedByDepthAndBadOnesDropped)
{
    R_ResetPickNames();
    CPickObject a, b, c;
    const GLuint na = R_PickNameFor(&a), nb = R_PickNameFor(&b), nc = R_PickNameFor(&c);
    EXPECT_EQ(R_PickObjectForName(R_PickNameFor(&a)), &a);  // named again: found under both
    EXPECT_EQ(R_PickNameFor(nullptr), 0u);
    const GLuint buffer[] = {
        1, 500, 900, na,      // a
        1, 100, 200, 0,       // name 0: dropped
        1, 50, 60, 9999,      // a name no object holds: dropped
        2, 300, 400, 0, nb,   // two names deep: the innermost is the piece
        1, 0xF0000000u, 0xF0000001u, nc,
        1, 20, 30,            // runs past the end
    };
    const int words = int(sizeof buffer / sizeof buffer[0]);
    const std::vector<RPickHit> hits = R_ParseHitRecords(buffer, words, 6);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].object, &b);
    EXPECT_EQ(hits[1].object, &a);
    EXPECT_EQ(hits[2].object, &c);  // depths compare unsigned
    EXPECT_TRUE(R_ParseHitRecords(buffer, words, -1).empty());  // an overflow
    EXPECT_TRUE(R_ParseHitRecords(buffer, words, 0).empty());
    R_ResetPickNames();
    EXPECT_EQ(R_PickObjectForName(na), nullptr);
}

// Random boxes, random picks, in every kind: the processor gives the
// selection buffer's hits in their order, and their depths.
TEST_F(ViewPickTest, ProcessorPicksAgreeWithTheSelectionBufferOnRandomScenes)
{
    std::mt19937 rng(1234);
    std::uniform_real_distribution<float> pos(-300, 300), size(8, 90);
    for (int i = 0; i < 40; ++i) {
        const vec3 lo(pos(rng), pos(rng) * 0.5f + 200, pos(rng) * 0.5f);
        AddBox(lo, lo + vec3(size(rng), size(rng), size(rng)), i % 5 == 0);
    }
    std::uniform_int_distribution<int> px(0, kWidth - 1), py(0, kHeight - 1), pw(1, 12);
    for (int kind : {int(CMapView::kPerspective), int(CMapView::kTop), int(CMapView::kFront), int(CMapView::kLeft),
                     int(CMapView::kBottom)}) {
        auto view = MakeView(kind);
        view->m_vCamera = vec3(20, -400, 10);
        view->SetScale(0.3f);
        view->CalcSize();
        int hitPicks = 0;
        for (int k = 0; k < 60; ++k) {
            const int x = px(rng), y = py(rng), w = pw(rng), h = pw(rng);
            const int flags = (k % 3 == 0) ? 7 : 3;
            if (!PickBoth(view.get(), x, y, w, h, flags).empty())
                ++hitPicks;
            m_context.MakeCurrent();
            const std::vector<RPickHit> cpu = R_PickHitsOnProcessor(view.get(), x, y, w, h, flags);
            std::vector<RPickHit> gl;
            {
                CGLContextScope scope(m_context, view->m_GLState);
                gl = R_PickHitsWithSelectionBuffer(view.get(), x, y, w, h, flags);
            }
            ASSERT_EQ(cpu.size(), gl.size());
            for (size_t i = 0; i < cpu.size(); ++i)
                EXPECT_NEAR(double(cpu[i].minDepth), double(gl[i].minDepth), 4294967296.0 * 1e-5);
        }
        EXPECT_GT(hitPicks, 5) << kind;
    }
}

}  // namespace
