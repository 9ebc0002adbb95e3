// The brushes' crosses and the selection's scale boxes in the 2D views:
// picked on the processor with the hits, order and depths of the selection
// buffer, and the crosses drawn together with the pixels of drawing them one
// by one.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/render/CGLContextScope.h"
#include "editor/render/RGL.h"
#include "editor/render/RPick.h"
#include "editor/render/RViewDraw.h"
#include "editor/render/tests/EglContext.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/tests/ViewTestSupport.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushHandle_Manipulator.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"

namespace {

int Dominant(const vec3& axis)
{
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(axis[i]) > std::fabs(axis[k]))
            k = i;
    return k;
}

constexpr int kWidth = 160, kHeight = 120;

// Random boxes, a quarter selected, one cross under the mouse, one brush at
// the selection centre (its cross drawn off it), in every 2D kind.
class BrushCrossGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!m_context.IsValid() || !m_context.MakeCurrent())
            GTEST_SKIP() << "no offscreen GL context";
        ASSERT_FALSE(R_glStartup());
        // The selection's corner and edge boxes stand in the views too.
        m_previousFactory = CSelectionHandleFactory::Install();
        std::mt19937 rng(4321);
        std::uniform_real_distribution<float> pos(-150, 150), size(8, 40);
        for (int i = 0; i < 40; ++i) {
            const vec3 lo(pos(rng), pos(rng), pos(rng));
            CQBrush* b = AddBox(m_doc.get(), lo, lo + vec3(size(rng), size(rng), size(rng)));
            if (i % 4 == 0)
                m_doc->AddObjectToSelection(b);
            m_brushes.push_back(b);
        }
        // Under the mouse: an unselected brush well inside every view.
        for (size_t i = 1; i < m_brushes.size(); ++i) {
            const vec3& o = m_brushes[i]->m_origin;
            if (i % 4 && std::fabs(o.x) < 80 && std::fabs(o.y) < 80 && std::fabs(o.z) < 80) {
                m_brushes[i]->m_pickHandle->m_hover = true;
                break;
            }
        }
        m_doc->UpdateSelectionInterface();
    }
    void TearDown() override
    {
        r_viewBatching = true;
        r_pickOnProcessor = true;
        m_doc->ClearSelection();
        m_doc->UpdateSelectionInterface();
        sysSelectionHandleFactory = m_previousFactory;
        m_context.DoneCurrent();
    }
    std::unique_ptr<CMapView> MakeView(int kind)
    {
        auto view = std::make_unique<CMapView>(m_doc.get(), kind, m_host);
        view->SetScale(0.5f);
        view->CalcSize();
        m_views.viewType = kind;
        m_views.horizontal = view->Left();
        m_views.vertical = view->Up();
        m_views.inverseScale = view->m_fInvScale;
        return view;
    }
    std::vector<uint32_t> Draw(CMapView* view)
    {
        m_context.MakeCurrent();
        view->OnDraw();
        std::vector<uint32_t> frame(size_t(kWidth * kHeight));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        return frame;
    }
    bool IsScaleBox(CPickObject* p) const { return dynamic_cast<CSelScale_Manipulator*>(p) != nullptr; }
    bool IsCross(CPickObject* p) const
    {
        for (CQBrush* b : m_brushes)
            if (p == b->m_pickHandle)
                return true;
        return false;
    }

    EglContext m_context{kWidth, kHeight};
    FakeViewHost m_host{kWidth, kHeight, &m_context};
    QuakeDocFixture m_fixture{0};
    std::unique_ptr<COrvexDoc> m_doc = m_fixture.NewDoc();
    FakeBrushViews m_views{m_doc.get()};
    std::vector<CQBrush*> m_brushes;
    ISelectionHandleFactory* m_previousFactory = nullptr;
};

TEST_F(BrushCrossGL, ProcessorPicksOfCrossesAgreeWithTheSelectionBuffer)
{
    std::mt19937 rng(99);
    std::uniform_int_distribution<int> px(0, kWidth - 1), py(0, kHeight - 1), pw(1, 12);
    for (int kind : {int(CMapView::kTop), int(CMapView::kFront), int(CMapView::kLeft), int(CMapView::kBottom)}) {
        auto view = MakeView(kind);
        // Random rectangles, then a pixel at each cross's crossing, where
        // only its lines' middles pass.
        std::vector<std::array<int, 5>> picks;
        for (int k = 0; k < 150; ++k)
            picks.push_back({px(rng), py(rng), pw(rng), pw(rng), k % 3 == 0 ? 1 : (k % 3 == 1 ? 3 : 7)});
        for (CQBrush* b : m_brushes) {
            float x, y;
            view->MapXYToWinXY(b->m_origin[Dominant(view->Left())], b->m_origin[Dominant(view->Up())], &x, &y);
            picks.push_back({int(std::lround(x)), int(std::lround(y)), 1, 1, 1});
        }
        int crossHits = 0, boxHits = 0;
        for (const auto& [x, y, w, h, flags] : picks) {
            m_context.MakeCurrent();
            const std::vector<RPickHit> cpu = R_PickHitsOnProcessor(view.get(), x, y, w, h, flags);
            std::vector<RPickHit> gl;
            {
                CGLContextScope scope(m_context, view->m_GLState);
                gl = R_PickHitsWithSelectionBuffer(view.get(), x, y, w, h, flags);
            }
            ASSERT_EQ(cpu.size(), gl.size()) << "kind " << kind << " at " << x << ", " << y << " flags " << flags;
            for (size_t i = 0; i < cpu.size(); ++i) {
                EXPECT_EQ(cpu[i].object, gl[i].object) << "kind " << kind << " hit " << i;
                EXPECT_NEAR(double(cpu[i].minDepth), double(gl[i].minDepth), 4294967296.0 * 1e-5);
                crossHits += IsCross(gl[i].object);
                boxHits += IsScaleBox(gl[i].object);
            }
        }
        EXPECT_GT(crossHits, 30) << "kind " << kind;
        EXPECT_GT(boxHits, 0) << "kind " << kind;
    }
}

TEST_F(BrushCrossGL, CrossesDrawnTogetherGiveThePixelsOfDrawingThemOneByOne)
{
    for (int kind : {int(CMapView::kTop), int(CMapView::kFront)}) {
        auto view = MakeView(kind);
        r_viewBatching = false;
        const std::vector<uint32_t> reference = Draw(view.get());
        r_viewBatching = true;
        const std::vector<uint32_t> batched = Draw(view.get());
        int differ = 0;
        for (size_t i = 0; i < reference.size(); ++i)
            differ += reference[i] != batched[i];
        EXPECT_EQ(differ, 0) << "kind " << kind;
        // The three colours are there: green, red when selected, blue under the mouse.
        int green = 0, red = 0, blue = 0;
        for (uint32_t p : batched) {
            green += Rgb(p) == 0x10ff20u;
            red += Rgb(p) == 0x0000ffu;
            blue += Rgb(p) == 0xff0000u;
        }
        EXPECT_GT(green, 0) << "kind " << kind;
        EXPECT_GT(red, 0) << "kind " << kind;
        EXPECT_GT(blue, 0) << "kind " << kind;
    }
}

}  // namespace
