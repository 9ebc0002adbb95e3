// A 2D scale drag scales the selection in doubles from its exact bounds:
// the side that does not move keeps its numbers, the dragged side lands on
// the grid, a face the bound snap moves takes its snapped corners, and the
// rest are the exact scale, at every zoom of the view.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/render/tests/EglContext.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/MouseFlags.h"
#include "editor/views/tests/ViewTestSupport.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
std::string Box(int x0, int x1)
{
    const int lo[3] = {x0, 0, 0}, hi[3] = {x1, 64, 64};
    return BoxBrushText(0, lo, hi);
}

// The x of every face line across x, brush by brush.
std::vector<std::vector<double>> XsByBrush(const std::string& text)
{
    std::vector<std::vector<double>> out;
    std::istringstream in(text);
    bool inBrush = false;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("( ", 0) != 0) {
            inBrush = false;
            continue;
        }
        if (!inBrush)
            out.emplace_back();
        inBrush = true;
        std::istringstream words(line);
        double at[3] = {0, 0, 0};
        for (double& v : at) {
            std::string open, x, y, z, close;
            words >> open >> x >> y >> z >> close;
            std::from_chars(x.data(), x.data() + x.size(), v);
        }
        if (at[0] == at[1] && at[1] == at[2])
            out.back().push_back(at[0]);
    }
    return out;
}
}  // namespace

TEST(BrushScaleDrag, TheUnmovedSideKeepsItsNumbersAtEveryZoom)
{
    EglContext context{160, 120};
    if (!context.IsValid() || !context.MakeCurrent())
        GTEST_SKIP() << "no offscreen GL context";
    for (float zoom : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(zoom);
        QuakeDocFixture fixture(0);
        fixtures::ConsoleRecorder console;
        auto doc = fixture.NewDoc();
        // 384 to 504: 120 wide, so the factor to 136 is no binary fraction.
        // The third brush ends 1 short of the side: the bound snap takes it.
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + Box(384, 448) + Box(448, 504) + Box(448, 503) + "}\n";
        ASSERT_TRUE(CQuakeMap().Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        ISelectionHandleFactory* previous = CSelectionHandleFactory::Install();
        FakeViewHost host{160, 120, &context};
        FakeBrushViews views(doc.get());
        std::vector<CMapObject*> all;
        for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            all.push_back(o);
        for (CMapObject* o : all)
            doc->AddObjectToSelection(o);
        doc->UpdateSelectionInterface();
        {
            CMapView view(doc.get(), CMapView::kTop, host);
            view.SetScale(zoom);
            view.CalcSize();
            view.SetGridSize(8);
            view.SetGridSnap(true);
            CSelScale_Manipulator* side = nullptr;
            for (CManipulator* h = doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
                if (auto* s = dynamic_cast<CSelScale_Manipulator*>(h))
                    if (s->m_vDirection.x == 1 && s->m_vDirection.y == 0)
                        side = s;
            ASSERT_NE(side, nullptr);
            side->OnMouseDown(&view, 0, 0, kMouseLeft, side);
            float x = 0, y = 0;
            view.MapXYToWinXY(520, 32, &x, &y);
            side->OnMouseMove(&view, int(std::lround(x)), int(std::lround(y)), kMouseLeft, side);
            side->OnMouseUp(&view, 0, 0, kMouseLeft, side);
            doc->ClearSelection();
            doc->UpdateSelectionInterface();
        }
        sysSelectionHandleFactory = previous;

        CQuakeMap format;
        const std::string path = fixture.folder.Native("out.map");
        ASSERT_TRUE(format.Export(path.c_str(), false, doc.get()));
        const auto xs = XsByBrush(QuakeDocFixture::ReadFile(path));
        ASSERT_EQ(xs.size(), 3u);
        const double k = 136.0 / 120.0;
        const double wantMax[3] = {384 + 64 * k, 520, 520};
        const double wantMin[3] = {384, 384 + 64 * k, 384 + 64 * k};
        for (size_t b = 0; b < 3; ++b) {
            double lo = 1e9, hi = -1e9;
            for (double v : xs[b])
                lo = std::fmin(lo, v), hi = std::fmax(hi, v);
            EXPECT_NEAR(lo, wantMin[b], 1e-9) << "brush " << b;
            EXPECT_NEAR(hi, wantMax[b], 1e-9) << "brush " << b;
            // The unmoved side and the dragged one are whole numbers as they stand.
            if (b == 0)
                EXPECT_EQ(lo, 384.0);
            else
                EXPECT_EQ(hi, 520.0);
        }
        doc->SetViews(nullptr);
    }
}
