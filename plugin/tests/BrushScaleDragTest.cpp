// A 2D scale drag scales the selection in doubles from its exact bounds:
// the side that does not move keeps its numbers, the dragged side lands on
// the grid, a face the bound snap moves takes its snapped corners, and the
// rest are the exact scale, at every zoom of the view.
#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "editor/render/tests/EglContext.h"
#include "editor/sdk/SysGlobals.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSelScale3D_Manipulator.h"
#include "editor/views/CSelScale_Manipulator.h"
#include "editor/views/CSelectionHandleFactory.h"
#include "editor/views/MouseFlags.h"
#include "editor/views/tests/ViewTestSupport.h"
#include "plugin/quake/CQuakeMap.h"
#include "plugin/tests/FakeBrushViews.h"
#include "plugin/tests/QuakeDocFixture.h"
#include "plugin/tests/TextureFixtures.h"

namespace {
// Brush text for a box from x0 to x1 on x and from 0 to 64 on y and z, so the brushes built with
// it differ only across x, the axis the first test drags.
std::string Box(int x0, int x1)
{
    const int lo[3] = {x0, 0, 0}, hi[3] = {x1, 64, 64};
    return BoxBrushText(0, lo, hi);
}

// The x of every face line across x, brush by brush.
std::vector<std::vector<double>> XsByBrush(const std::string& text)
{
    // Brushes are told apart by runs of face lines. Each line starting with "( " belongs to the
    // current brush, and any other line, such as a brace or a key, ends it, so the next face line
    // opens a new entry.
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
        // Each face line holds three points, and only the x text of each is parsed; a text that
        // fails to parse leaves its 0.
        double at[3] = {0, 0, 0};
        for (double& v : at) {
            std::string open, x, y, z, close;
            words >> open >> x >> y >> z >> close;
            std::from_chars(x.data(), x.data() + x.size(), v);
        }
        // Only a face whose three points share one x is a plane across x, and that x is one of the
        // brush's x bounds; every other face is left out.
        if (at[0] == at[1] && at[1] == at[2])
            out.back().push_back(at[0]);
    }
    return out;
}
}  // namespace

TEST(BrushScaleDrag, TheUnmovedSideKeepsItsNumbersAtEveryZoom)
{
    // The views draw through a 160 by 120 offscreen GL context, and without one the test is
    // skipped rather than failed.
    EglContext context{160, 120};
    if (!context.IsValid() || !context.MakeCurrent())
        GTEST_SKIP() << "no offscreen GL context";
    // Each zoom gets its own fixture, document and console, so no drag starts from brushes that
    // another zoom has already scaled.
    for (float zoom : {1.0f, 1.5f, 2.0f}) {
        SCOPED_TRACE(zoom);
        QuakeDocFixture fixture(0);
        fixtures::ConsoleRecorder console;
        auto doc = fixture.NewDoc();
        // 384 to 504: 120 wide, so the factor to 136 is no binary fraction.
        // The third brush ends 1 short of the side: the bound snap takes it.
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + Box(384, 448) + Box(448, 504) + Box(448, 503) + "}\n";
        // The import must succeed before there is any object or handle to search.
        ASSERT_TRUE(CQuakeMap().Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        // Install puts in the selection-handle factory and returns the one it replaced. That one
        // is put back after the view block has closed.
        ISelectionHandleFactory* previous = CSelectionHandleFactory::Install();
        FakeViewHost host{160, 120, &context};
        FakeBrushViews views(doc.get());
        std::vector<CMapObject*> all;
        // All imported objects are gathered first and then each is selected.
        // UpdateSelectionInterface then builds the handles that the search below walks.
        for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            all.push_back(o);
        for (CMapObject* o : all)
            doc->AddObjectToSelection(o);
        doc->UpdateSelectionInterface();
        {
            // The view lives only inside this block, so it is gone before the factory is put back
            // and before the export.
            CMapView view(doc.get(), CMapView::kTop, host);
            view.SetScale(zoom);
            view.CalcSize();
            // With snap on and a grid of 8, the dragged side is expected on 520 at every zoom,
            // even where the whole-pixel pointer maps to a fraction of a unit.
            view.SetGridSize(8);
            view.SetGridSnap(true);
            CSelScale_Manipulator* side = nullptr;
            // The 2D scale box whose direction is (1, 0) is the handle on the +x side; if several
            // match, the last one found is used.
            for (CManipulator* h = doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
                if (auto* s = dynamic_cast<CSelScale_Manipulator*>(h))
                    if (s->m_vDirection.x == 1 && s->m_vDirection.y == 0)
                        side = s;
            ASSERT_NE(side, nullptr);
            // Press and release are given (0, 0). The single move goes to the window point of map
            // x 520 and y 32, which is halfway across the boxes' 0 to 64 on y.
            side->OnMouseDown(&view, 0, 0, kMouseLeft, side);
            float x = 0, y = 0;
            view.MapXYToWinXY(520, 32, &x, &y);
            // Window coordinates are rounded to whole pixels, as a real pointer gives them.
            side->OnMouseMove(&view, int(std::lround(x)), int(std::lround(y)), kMouseLeft, side);
            side->OnMouseUp(&view, 0, 0, kMouseLeft, side);
            // The selection is cleared and the interface updated while the view is still alive.
            doc->ClearSelection();
            doc->UpdateSelectionInterface();
        }
        sysSelectionHandleFactory = previous;

        CQuakeMap format;
        const std::string path = fixture.folder.Native("out.map");
        // The file written back is what gets checked, so the numbers seen are those the exporter
        // writes from the scaled brushes.
        ASSERT_TRUE(format.Export(path.c_str(), false, doc.get()));
        const auto xs = XsByBrush(QuakeDocFixture::ReadFile(path));
        // The wanted values below go brush by brush, which relies on the written order following
        // the import order.
        ASSERT_EQ(xs.size(), 3u);
        // k is 1.1333..., not a binary fraction, so only a scale kept in doubles from the exact
        // bounds lands within 1e-9.
        const double k = 136.0 / 120.0;
        // Brush 0 keeps its min of 384, and its max of 448 goes to 384 + 64k. Brushes 1 and 2
        // start at 448, which also goes to 384 + 64k, and both end on 520, brush 2 through the
        // bound snap.
        const double wantMax[3] = {384 + 64 * k, 520, 520};
        const double wantMin[3] = {384, 384 + 64 * k, 384 + 64 * k};
        for (size_t b = 0; b < 3; ++b) {
            // Sentinels lie far outside every bound, so the first x seen replaces both.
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
        // The document is detached from its views before this zoom's fixture and document go out
        // of scope.
        doc->SetViews(nullptr);
    }
}

namespace {
// A box as a map editor writes it: each face's three points are corners of
// the face, given as the text holds them ("200.1" stays "200.1").
std::string TextBox(const std::string lo[3], const std::string hi[3])
{
    // Each of the six faces is written as three points. base is the low corner with the face's own
    // axis set to its low or high text, and a and c each differ from base on one of the other two
    // axes. For example, axis 0 high gives a = (hi x, hi y, lo z), base = (hi x, lo y, lo z) and c
    // = (hi x, lo y, hi z).
    std::ostringstream out;
    out << "{\n";
    for (int axis = 0; axis < 3; ++axis)
        for (int high = 0; high < 2; ++high) {
            const int u = (axis + 1) % 3, v = (axis + 2) % 3;
            std::array<std::string, 3> base = {lo[0], lo[1], lo[2]};
            base[size_t(axis)] = high ? hi[axis] : lo[axis];
            // On a high face a takes the u axis and c takes the v axis, and a low face swaps them,
            // so opposite faces wind in opposite directions.
            std::array<std::string, 3> a = base, c = base;
            (high ? a : c)[size_t(u)] = hi[u];
            (high ? c : a)[size_t(v)] = hi[v];
            auto point = [&](const std::array<std::string, 3>& p) {
                out << "( " << p[0] << ' ' << p[1] << ' ' << p[2] << " ) ";
            };
            point(a);
            point(base);
            point(c);
            // Texture name and alignment are the same on every face; only the points vary.
            out << "metal1_1 0 0 0 1 1\n";
        }
    out << "}\n";
    return out.str();
}

// The texts of one coordinate of every face-line point, as written.
std::set<std::string> WrittenCoordinates(const std::string& text, int axis)
{
    // The set drops repeats and order, so the check is on which numbers appear, compared as
    // written text; "208" and "208.0" would count as different.
    std::set<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("( ", 0) != 0)
            continue;
        std::istringstream words(line);
        for (int p = 0; p < 3; ++p) {
            std::string open, xyz[3], close;
            // Each point sits in parentheses, and open and close take the brackets.
            words >> open >> xyz[0] >> xyz[1] >> xyz[2] >> close;
            out.insert(xyz[axis]);
        }
    }
    return out;
}
}  // namespace

TEST(BrushScaleDrag, EveryHandleWritesTheDraggedSideOnItsNumberAndKeepsTheOtherSides)
{
    EglContext context{160, 120};
    if (!context.IsValid() || !context.MakeCurrent())
        GTEST_SKIP() << "no offscreen GL context";
    // Two brushes side by side along y, as a wall and its neighbour in a
    // map, selected together; x from lowX to highX, y from 0 to 64 and 64
    // to 192, z from 0 to 128.
    using Texts = std::set<std::string>;
    // These are the texts the sides that must stay put are expected to write: the y bounds of both
    // brushes with their shared 64, and z from 0 to 128.
    const Texts kYs = {"0", "64", "192"}, kZs = {"0", "128"};
    // NaN marks an up value to be taken from the box itself. It is told apart with isnan below,
    // since NaN never compares equal.
    const float kStay = std::nanf("");
    // Each row gives the brushes' x span as text, the view, the handle to find, the grid, and the
    // pointer or travel, followed by the texts each axis must write. For example, "3D arrow from a
    // side off the grid" moves 197 by 16 and expects 208.
    struct Case {
        const char* what;
        const char* lowX;
        const char* highX;
        int view;
        vec3 handle;  // the 2D box's direction or the 3D arrow's axis
        float grid;   // with snapping on, else 0
        // 2D: where the pointer goes across and up the view (kStay: level
        // with the box); 3D: across is the travel.
        float across, up;
        Texts xs, ys, zs;
    } cases[] = {
        {"2D side box", "-256", "24", CMapView::kTop, {1, 0, 1}, 8, 120, kStay, {"-256", "120"}, kYs, kZs},
        {"2D side box, no snap", "-256", "24", CMapView::kTop, {1, 0, 1}, 0, 120, kStay, {"-256", "120"}, kYs, kZs},
        {"2D corner box dragged both ways", "-128", "200", CMapView::kTop, {1, 1, 1}, 8, 368, 288, {"-128", "368"},
         {"0", "96", "288"}, kZs},
        {"2D side box from a decimal side", "-128", "200.1", CMapView::kTop, {1, 0, 1}, 16, 208, kStay,
         {"-128", "208"}, kYs, kZs},
        {"2D side box beside a decimal side", "0.1", "64", CMapView::kTop, {1, 0, 1}, 16, 208, kStay, {"0.1", "208"},
         kYs, kZs},
        {"3D arrow +x", "-128", "192", CMapView::kPerspective, {1, 0, 0}, 16, 16, 0, {"-128", "208"}, kYs, kZs},
        {"3D arrow -x, no snap", "-128", "192", CMapView::kPerspective, {-1, 0, 0}, 0, 10, 0, {"-138", "192"}, kYs,
         kZs},
        {"3D arrow from a decimal side", "-128", "200.1", CMapView::kPerspective, {1, 0, 0}, 16, 8, 0,
         {"-128", "208"}, kYs, kZs},
        {"3D arrow beside a decimal side", "0.1", "64", CMapView::kPerspective, {1, 0, 0}, 16, 16, 0, {"0.1", "80"},
         kYs, kZs},
        {"3D arrow +y", "-256", "24", CMapView::kPerspective, {0, 1, 0}, 16, 96, 0, {"-256", "24"},
         {"0", "96", "288"}, kZs},
        {"3D arrow from a side off the grid", "-128", "197", CMapView::kPerspective, {1, 0, 0}, 16, 16, 0,
         {"-128", "208"}, kYs, kZs},
    };
    // The fixed cases are copied into a vector so that the per-view cases can be appended.
    std::vector<Case> all(std::begin(cases), std::end(cases));
    // A corner box dragged straight across, in every 2D view.
    for (int view : {CMapView::kTop, CMapView::kBottom, CMapView::kFront, CMapView::kBack})
        all.push_back({"2D corner box dragged across only", "-256", "24", view, {1, 1, 1}, 8, 120, kStay,
                       {"-256", "120"}, kYs, kZs});
    // In the left and right views the across axis is y. Dragging to 288 scales y from 0..192 to
    // 0..288, a factor of 1.5 that puts the shared 64 on 96, while x keeps -256 and 24.
    for (int view : {CMapView::kLeft, CMapView::kRight})
        all.push_back({"2D corner box dragged across only", "-256", "24", view, {1, 1, 1}, 8, 288, kStay,
                       {"-256", "24"}, {"0", "96", "288"}, kZs});
    // Each case runs on a fresh fixture and document.
    for (const Case& c : all) {
        SCOPED_TRACE(std::string(c.what) + " in view " + std::to_string(c.view));
        QuakeDocFixture fixture(0);
        fixtures::ConsoleRecorder console;
        auto doc = fixture.NewDoc();
        // The two brushes share their x span: one runs from y 0 to 64, the other from 64 to 192,
        // and both run from z 0 to 128.
        const std::string lo1[3] = {c.lowX, "0", "0"}, hi1[3] = {c.highX, "64", "128"};
        const std::string lo2[3] = {c.lowX, "64", "0"}, hi2[3] = {c.highX, "192", "128"};
        const std::string text = "{\n\"classname\" \"worldspawn\"\n" + TextBox(lo1, hi1) + TextBox(lo2, hi2) + "}\n";
        ASSERT_TRUE(CQuakeMap().Import(fixture.WriteFile("in.map", text).c_str(), doc.get()));
        ISelectionHandleFactory* previous = CSelectionHandleFactory::Install();
        FakeViewHost host{160, 120, &context};
        FakeBrushViews views(doc.get());
        std::vector<CMapObject*> objects;
        for (CMapObject* o = doc->GetObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
            objects.push_back(o);
        for (CMapObject* o : objects)
            doc->AddObjectToSelection(o);
        doc->UpdateSelectionInterface();
        // Perspective cases look for a 3D arrow by its axis, and the others look for a 2D box by
        // its direction.
        const bool perspective = c.view == CMapView::kPerspective;
        {
            CMapView view(doc.get(), c.view, host);
            view.SetScale(1);
            view.CalcSize();
            // With grid 0 the view still gets size 8, but snapping is off.
            view.SetGridSize(c.grid > 0 ? c.grid : 8);
            view.SetGridSnap(c.grid > 0);
            // Exact comparison is used, since the case tables give handle directions and axes in
            // whole components.
            auto same = [](const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
            CManipulator* found = nullptr;
            for (CManipulator* h = doc->GetManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next)) {
                if (auto* s = dynamic_cast<CSelScale_Manipulator*>(h); s && !perspective && same(s->m_vDirection, c.handle))
                    found = s;
                if (auto* s = dynamic_cast<CSelScale3D_Manipulator*>(h); s && perspective && same(s->m_vAxis, c.handle))
                    found = s;
            }
            ASSERT_NE(found, nullptr);
            // A 3D arrow gets its travel straight from OnDrag as a world delta, with no pointer
            // mapping. For "3D arrow -x, no snap" that delta is (-10, 0, 0), which moves the low
            // side from -128 to -138.
            if (perspective) {
                auto* arrow = static_cast<CSelScale3D_Manipulator*>(found);
                arrow->OnMouseDown(&view, 0, 0, kMouseLeft, arrow);
                vec3 delta = c.handle * c.across;
                EXPECT_TRUE(arrow->OnDrag(&view, 0, &delta));
                arrow->OnMouseUp(&view, 0, 0, kMouseLeft, arrow);
            } else {
                auto* box = static_cast<CSelScale_Manipulator*>(found);
                const vec3 at = box->Origin();
                // Level with the box: the pointer keeps the box's height on
                // the view's up axis.
                const vec3& up = view.Up();
                // j is the world axis the view's up vector points along, found from its first
                // non-zero component.
                const int j = up.x != 0 ? 0 : up.y != 0 ? 1 : 2;
                float x = 0, y = 0;
                // across becomes the first map coordinate. With kStay, the second is the box's own
                // coordinate on j, so the pointer keeps the box's height and only the across side
                // moves.
                view.MapXYToWinXY(c.across, std::isnan(c.up) ? at[j] : c.up, &x, &y);
                box->OnMouseDown(&view, 0, 0, kMouseLeft, box);
                box->OnMouseMove(&view, int(std::lround(x)), int(std::lround(y)), kMouseLeft, box);
                box->OnMouseUp(&view, 0, 0, kMouseLeft, box);
            }
            doc->ClearSelection();
            doc->UpdateSelectionInterface();
        }
        sysSelectionHandleFactory = previous;

        const std::string path = fixture.folder.Native("out.map");
        ASSERT_TRUE(CQuakeMap().Export(path.c_str(), false, doc.get()));
        const std::string written = QuakeDocFixture::ReadFile(path);
        // Each axis's set of written texts must match exactly. A scaled side left as a long
        // decimal fails, and so does a kept side rewritten in other digits.
        EXPECT_EQ(WrittenCoordinates(written, 0), c.xs);
        EXPECT_EQ(WrittenCoordinates(written, 1), c.ys);
        EXPECT_EQ(WrittenCoordinates(written, 2), c.zs);
        doc->SetViews(nullptr);
    }
}
