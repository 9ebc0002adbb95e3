// The view's own logic with no OpenGL: scale, kinds and axes, coordinate
// mappings, the state it persists, and the pure parts of its drawing.
#include "editor/views/CMapView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/OrvexMap.h"
#include "editor/render/RViewDraw.h"
#include "editor/views/tests/ViewTestSupport.h"
#include "foundation/CFile.h"

namespace {

struct KindCase {
    int kind;
    vec3 left, up, forward;
};
const KindCase kKinds[] = {
    {CMapView::kFront, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},   {CMapView::kBack, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
    {CMapView::kLeft, {0, 1, 0}, {0, 0, 1}, {1, 0, 0}},     {CMapView::kRight, {0, -1, 0}, {0, 0, 1}, {-1, 0, 0}},
    {CMapView::kTop, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},    {CMapView::kBottom, {1, 0, 0}, {0, -1, 0}, {0, 0, 1}},
};

bool Same(const vec3& a, const vec3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

TEST(MapView, ScaleIsHeldToItsRangeAndNonPositiveScalesAreIgnored)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kTop, host);
    EXPECT_EQ(view.m_fScale, 0.5f);
    EXPECT_EQ(view.m_fInvScale, 2.0f);
    view.SetScale(10000);
    EXPECT_EQ(view.m_fScale, 5000.0f);
    EXPECT_FLOAT_EQ(view.m_fInvScale, 0.0002f);
    for (float bad : {0.0f, -3.0f, std::nanf("")}) {
        view.SetScale(bad);
        EXPECT_EQ(view.m_fScale, 5000.0f);
    }
    view.SetScale(0.00001f);
    EXPECT_EQ(view.m_fScale, 0.0002f);
}

TEST(MapView, EachOrthographicKindSetsItsAxesAndNamesItself)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kPerspective, host);
    for (const KindCase& k : kKinds) {
        view.SetViewType(k.kind);
        EXPECT_TRUE(CMapView::Is2DKind(k.kind));
        EXPECT_TRUE(Same(view.m_Axes2D.m_yAxis, k.left)) << k.kind;
        EXPECT_TRUE(Same(view.m_Axes2D.m_zAxis, k.up)) << k.kind;
        EXPECT_TRUE(Same(view.m_Axes2D.m_xAxis, k.forward)) << k.kind;
        EXPECT_EQ(view.GetLastViewType(), k.kind);
    }
    EXPECT_FALSE(CMapView::Is2DKind(CMapView::kPerspective));
    EXPECT_FALSE(CMapView::Is2DKind(CMapView::kTexture));
    EXPECT_FALSE(CMapView::Is2DKind(CMapView::kPerspective | CMapView::kTexture));
    const char* names[] = {"perspective", "front", "back", "left", "right", "top", "bottom", "texture"};
    for (int i = 0; i < 8; ++i)
        EXPECT_STREQ(CMapView::ViewTypeString(1 << i), names[i]);
    EXPECT_STREQ(CMapView::ViewTypeString(3), "none");
    EXPECT_EQ(CMapView::Dominant(vec3(0.2f, -0.9f, 0.5f)), -0.9f);
}

TEST(MapView, DefaultCameraLooksAlongYWithZUp)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kPerspective, host);
    EXPECT_NEAR(view.Forward().y, 1.0f, 1e-5f);
    EXPECT_NEAR(view.Up().z, 1.0f, 1e-5f);
    EXPECT_NEAR(view.Left().x, -1.0f, 1e-5f);
    EXPECT_EQ(view.m_vCamera.y, -1024.0f);
}

TEST(MapView, MapAndWindowCoordinatesRoundTripInEveryOrthographicKind)
{
    FakeViewHost host(300, 200);
    CMapView view(nullptr, CMapView::kTop, host);
    view.SetScale(0.75f);
    view.m_fCenterX = 40;
    view.m_fCenterY = -24;
    for (const KindCase& k : kKinds) {
        view.SetViewType(k.kind);
        view.CalcSize();
        for (const vec2 p : {vec2(0, 0), vec2(123.5f, -77.25f), vec2(-512, 1024)}) {
            float x, y, a, b;
            view.MapXYToWinXY(p.x, p.y, &x, &y);
            view.WinXYToMapXY(x, y, &a, &b);
            EXPECT_NEAR(a, p.x, 1e-3f) << k.kind;
            EXPECT_NEAR(b, p.y, 1e-3f) << k.kind;
        }
        // The visible rectangle spans the client area at the scale.
        EXPECT_FLOAT_EQ(view.m_fMaxX - view.m_fMinX, 300 / 0.75f);
        EXPECT_FLOAT_EQ(view.m_fMaxY - view.m_fMinY, 200 / 0.75f);
    }
    float x;
    view.MapXYToWinXY(1, 2, &x, nullptr);  // either output may be null
    view.WinXYToMapXY(1, 2, nullptr, nullptr);
}

TEST(MapView, WindowPointsOfATopViewTakeTheirHeightFromTheFirstSideView)
{
    COrvexDoc doc;
    ViewPanes panes;
    doc.SetViews(&panes);
    FakeViewHost host(200, 100);
    CMapView top(&doc, CMapView::kTop, host), persp(&doc, CMapView::kPerspective, host),
        front(&doc, CMapView::kFront, host), left(&doc, CMapView::kLeft, host);
    front.m_fCenterY = 96;
    left.m_fCenterY = -5;
    panes.panes[0] = &persp;
    panes.panes[1] = &top;
    panes.panes[2] = &front;
    panes.panes[3] = &left;
    top.SetScale(1);
    top.CalcSize();
    vec3 p;
    top.WinXYToVec3(100 + 10, 50 - 20, &p);
    EXPECT_FLOAT_EQ(p.x, 10);
    EXPECT_FLOAT_EQ(p.y, 20);
    EXPECT_FLOAT_EQ(p.z, 96);

    // Without views the third component stays 0; the texture view leaves out alone.
    doc.SetViews(nullptr);
    top.WinXYToVec3(100, 50, &p);
    EXPECT_EQ(p.z, 0.0f);
    CMapView tex(&doc, CMapView::kTexture, host);
    p = vec3(7, 7, 7);
    tex.WinXYToVec3(0, 0, &p);
    EXPECT_EQ(p.x, 7.0f);

    // Perspective: a point in the camera's plane, a unit per pixel.
    persp.CalcSize();
    persp.WinXYToVec3(100 - 3, 50 - 4, &p);
    EXPECT_NEAR(p.x, -3, 1e-4);
    EXPECT_NEAR(p.y, -1024, 1e-4);
    EXPECT_NEAR(p.z, 4, 1e-4);
}

TEST(MapView, SettingTheSameKindKeepsTheDocumentsTrackedPicks)
{
    COrvexDoc doc;
    ViewPanes panes;
    doc.SetViews(&panes);
    auto* handle = new ViewHandle(vec3(), 4, -1);
    doc.AddManipulatorToMap(handle);
    FakeViewHost host(200, 100);
    CMapView view(&doc, CMapView::kTop, host);
    view.SetViewType(CMapView::kTop);
    EXPECT_EQ(panes.killed, 0);
    view.SetViewType(CMapView::kFront);
    EXPECT_GT(panes.killed, 0);
    doc.SetViews(nullptr);
}

TEST(MapView, SelectionBoxInWindowCoordinatesIsOrdered)
{
    COrvexDoc doc;
    auto* box = new ViewBox(vec3(-16, 8, 0), vec3(48, 40, 64));
    doc.AddObjectToSelection(box);
    doc.BuildSelectionBounds();
    FakeViewHost host(200, 100);
    CMapView view(&doc, CMapView::kTop, host);
    view.SetScale(1);
    view.CalcSize();
    int x0 = -1, x1 = -1, y0 = -1, y1 = -1;
    view.GetWinSelBox(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, 100 - 16);
    EXPECT_EQ(x1, 100 + 48);
    EXPECT_EQ(y0, 50 - 40);
    EXPECT_EQ(y1, 50 - 8);
    CMapView persp(&doc, CMapView::kPerspective, host);
    x0 = -7;
    persp.GetWinSelBox(&x0, &x1, &y0, &y1);
    EXPECT_EQ(x0, -7);  // nothing in the perspective view
}

TEST(MapView, KillingATrackedPickReleasesTheMouseOnlyWhenOneWasCleared)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kTop, host);
    CPickObject a, b;
    view.m_pCapturedPick = &a;
    view.m_pHoveredPick = &a;
    view.KillTrackPicks(&b);
    EXPECT_EQ(host.releases, 0);
    EXPECT_EQ(host.arrows, 1);
    EXPECT_EQ(view.m_pCapturedPick, &a);
    view.KillTrackPicks(&a);
    EXPECT_EQ(host.releases, 1);
    EXPECT_EQ(view.m_pCapturedPick, nullptr);
    EXPECT_EQ(view.m_pHoveredPick, nullptr);
    view.CalcSize();
    view.CenterCursor();
    EXPECT_EQ(host.cursorX, 100);
    EXPECT_EQ(host.cursorY, 50);
}

TEST(MapView, SavedStateStartsWithTheStartWordsAndAgainOnANewContext)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kTop, host);
    EXPECT_EQ(view.GetGLState()->stateBits, uint32_t(GLS_START));
    EXPECT_EQ(view.GetGLState()->blendBits, uint32_t(GLB_START));
    view.GetGLState()->stateBits = 0x1234;
    view.GetGLState()->units[0].unitBits = 7;
    view.OnContextCreated();
    EXPECT_EQ(view.GetGLState()->stateBits, uint32_t(GLS_START));
    EXPECT_EQ(view.GetGLState()->units[0].unitBits, 0u);
    // A record made anywhere else starts from the same words.
    const glState_s fresh;
    EXPECT_EQ(fresh.stateBits, uint32_t(GLS_START));
    EXPECT_EQ(fresh.blendBits, uint32_t(GLB_START));
}

TEST(MapView, FieldOfViewAndClipDistanceAreHeldToUsableRanges)
{
    struct Case {
        float in, fov, clip;
    };
    const Case cases[] = {
        {90, 90, 90}, {0, 1, 16}, {-40, 1, 16}, {400, 179, 400}, {std::nanf(""), 90, 8000}, {1e9f, 179, 1048576},
    };
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kPerspective, host);
    for (const Case& c : cases) {
        view.SetFieldOfView(c.in);
        view.SetClipDistance(c.in);
        EXPECT_EQ(view.m_fFOV, c.fov) << c.in;
        EXPECT_EQ(view.m_fClipDistance, c.clip) << c.in;
    }
    // Values set behind the setters' back are held when saved.
    view.m_fFOV = 0;
    view.m_fClipDistance = -1;
    MapViewState s;
    view.GetViewState(&s);
    EXPECT_EQ(s.fov, 1.0f);
    EXPECT_EQ(s.clipDistance, 16.0f);
}

TEST(MapView, StateWrittenToTheNativeFileComesBackIntoAView)
{
    FakeViewHost host(200, 100);
    CMapView a(nullptr, CMapView::kPerspective, host);
    a.SetViewType(CMapView::kLeft);
    a.SetLastViewType(CMapView::kRight);
    a.SetScale(1.5f);
    a.m_fCenterX = 12;
    a.m_fCenterY = -34;
    a.SetFieldOfView(70);
    a.SetClipDistance(12000);
    a.m_vCamera = vec3(1, 2, 3);
    a.m_Camera.set_angles(vec3(0, 30, 45));
    a.m_fThumbnailSize = 256;
    a.m_fTextureScroll = 80;
    a.SetGridSnap(false);
    a.SetGridSize(32);
    a.m_bGridVisible = false;
    a.m_bWireframe = true;
    a.m_bSelectedWireframe = false;
    a.m_bShaded = false;
    a.m_bEntityNames = false;
    a.m_bDragBox = true;

    MapViewState out;
    a.GetViewState(&out);
    CMemFile file;
    MAP_WriteViewState(&file, &out);
    file.Seek(0);
    MapViewState in;
    MAP_ReadViewState(&file, &in);

    CMapView b(nullptr, CMapView::kTop, host);
    b.m_bDragBox = true;
    b.SetViewState(in);
    EXPECT_EQ(b.GetViewType(), CMapView::kLeft);
    EXPECT_EQ(b.GetLastViewType(), CMapView::kRight);
    EXPECT_EQ(b.m_fScale, 1.5f);
    EXPECT_FLOAT_EQ(b.m_fInvScale, 1 / 1.5f);
    EXPECT_EQ(b.m_fCenterX, 12.0f);
    EXPECT_EQ(b.m_fCenterY, -34.0f);
    EXPECT_EQ(b.m_fFOV, 70.0f);
    EXPECT_EQ(b.m_fClipDistance, 12000.0f);
    EXPECT_TRUE(Same(b.m_vCamera, vec3(1, 2, 3)));
    EXPECT_NEAR(b.m_Camera.m_xAxis.x, a.m_Camera.m_xAxis.x, 1e-6f);
    EXPECT_NEAR(b.m_Camera.m_zAxis.y, a.m_Camera.m_zAxis.y, 1e-6f);
    EXPECT_TRUE(Same(b.m_Axes2D.m_yAxis, vec3(0, 1, 0)));
    EXPECT_EQ(b.m_fThumbnailSize, 256.0f);
    EXPECT_EQ(b.m_fTextureScroll, 80.0f);
    EXPECT_FALSE(b.GetGridSnap());
    EXPECT_EQ(b.GetGridSize(), 32.0f);
    EXPECT_FALSE(b.m_bGridVisible);
    EXPECT_TRUE(b.m_bWireframe);
    EXPECT_FALSE(b.m_bSelectedWireframe);
    EXPECT_FALSE(b.m_bShaded);
    EXPECT_FALSE(b.m_bEntityNames);
    EXPECT_FALSE(b.m_bDragBox);  // a loaded view has no box under way

    // A damaged record cannot put the view out of its ranges.
    in.fov = -5;
    in.clipDistance = std::nanf("");
    in.scale = 0;
    in.textureScroll = -9;
    b.SetViewState(in);
    EXPECT_EQ(b.m_fFOV, 1.0f);
    EXPECT_EQ(b.m_fClipDistance, 8000.0f);
    EXPECT_EQ(b.m_fScale, 1.5f);
    EXPECT_EQ(b.m_fTextureScroll, 0.0f);
}

TEST(MapView, AViewRecordWithValuesThatAreNoNumbersIsRefusedAsOutOfRange)
{
    const float nan = std::nanf(""), inf = INFINITY;
    struct Case {
        float bad;     // written as the camera's x, the grid size and a 2D axis
        float gridIn;  // the grid size written
    };
    const Case cases[] = {{nan, nan}, {inf, inf}, {-inf, -inf}, {nan, 0.0f}, {nan, -8.0f}};
    FakeViewHost host(200, 100);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bad);
        SCOPED_TRACE(c.gridIn);
        CMapView a(nullptr, CMapView::kTop, host);
        MapViewState out;
        a.GetViewState(&out);
        out.cameraPos = vec3(c.bad, 200, -300);
        out.camera.m_matrix.m[1][1] = c.bad;
        out.camera.m_xAxis.y = c.bad;
        out.axes2D.m_yAxis.x = c.bad;
        out.gridSize = c.gridIn;
        CMemFile file;
        MAP_WriteViewState(&file, &out);
        file.Seek(0);
        MapViewState in;
        MAP_ReadViewState(&file, &in);

        CMapView b(nullptr, CMapView::kTop, host);
        b.SetViewState(in);
        EXPECT_TRUE(Same(b.m_vCamera, vec3(0, 200, -300)));
        EXPECT_TRUE(Same(b.m_Camera.m_xAxis, vec3(1, 0, 0)));  // level angles
        EXPECT_EQ(b.GetGridSize(), 16.0f);
        EXPECT_TRUE(Same(b.m_Axes2D.m_yAxis, vec3(-1, 0, 0)));
        // So a point under the cursor, and what is placed there, is a number.
        vec3 p(1, 1, 1);
        b.WinXYToVec3(30, 40, &p);
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
        const vec3 snapped = Sys_SnapVec3(vec3(5, 9, 13), b.GetGridSize());
        EXPECT_TRUE(Same(snapped, vec3(0, 16, 16)));
    }
}

TEST(MapView, RedrawRepaintsAtOnceAndAViewWithoutAreaDrawsNothing)
{
    FakeViewHost host(200, 0);
    COrvexDoc doc;
    CMapView view(&doc, CMapView::kPerspective, host);
    view.RedrawWindow();
    EXPECT_EQ(host.repaints, 1);
    view.CalcSize();
    view.OnDraw();
    EXPECT_EQ(host.makeCurrents, 0);  // a collapsed pane is never bound
    host.height = 100;
    host.width = 0;
    view.CalcSize();
    view.OnDraw();
    EXPECT_EQ(host.makeCurrents, 0);
}

// ---- pure parts of the drawing ----

TEST(ViewDrawing, OverlayNamesKindGridAndCameraOrScale)
{
    FakeViewHost host(200, 100);
    CMapView view(nullptr, CMapView::kPerspective, host);
    view.SetFieldOfView(75.5f);
    EXPECT_STREQ(R_ViewOverlayText(&view).c_str(), "perspective | grid = 16 | fov = 75.50 | clip = 8000.00");
    view.SetGridSnap(false);
    EXPECT_STREQ(R_ViewOverlayText(&view).c_str(), "perspective | grid ain't on | fov = 75.50 | clip = 8000.00");
    view.SetViewType(CMapView::kBottom);
    view.SetGridSize(8.7f);
    EXPECT_STREQ(R_ViewOverlayText(&view).c_str(), "bottom | grid ain't on | mag = 0.500x");
    view.SetGridSnap(true);
    view.SetScale(2.25f);
    EXPECT_STREQ(R_ViewOverlayText(&view).c_str(), "bottom | grid = 8 | mag = 2.250x");
}

TEST(ViewDrawing, GridNeedsTwoPixelsPerCellAndMarksTheAxesDarker)
{
    FakeViewHost host(100, 50);
    CMapView view(nullptr, CMapView::kTop, host);
    view.SetGridSize(8);
    view.SetScale(0.2f);  // 1.6 pixels a cell
    view.CalcSize();
    EXPECT_TRUE(R_GridLines(&view).empty());
    view.SetScale(0.25f);
    view.CalcSize();
    const std::vector<RGridLine> lines = R_GridLines(&view);
    ASSERT_FALSE(lines.empty());
    int vertical = 0, dark = 0;
    for (const RGridLine& l : lines) {
        vertical += l.vertical;
        EXPECT_EQ(std::fmod(l.coordinate, 8.0f), 0.0f);
        if (l.coordinate == 0.0f) {
            EXPECT_EQ(l.grey, 0.44f);
            ++dark;
        } else {
            EXPECT_EQ(l.grey, 0.58f);
        }
    }
    EXPECT_EQ(dark, 2);  // x = 0 and y = 0
    // 400 by 200 units at 8 a cell, from the cell at or below the minimum
    // (-100 starts at -104).
    EXPECT_EQ(vertical, 50);
    EXPECT_EQ(int(lines.size()) - vertical, 26);
    EXPECT_EQ(lines.front().coordinate, -200.0f);

    view.SetGridSize(0.5f);
    EXPECT_TRUE(R_GridLines(&view).empty());
    view.SetGridSize(8);
    view.m_bGridVisible = false;
    EXPECT_TRUE(R_GridLines(&view).empty());
}

// At c - (e + m) * left + (e + m) * up, componentwise.
TEST(ViewDrawing, EntityNamesSitMBeyondTheBoxAlongUpAndAgainstLeft)
{
    FakeViewHost host(100, 50);
    CMapView top(nullptr, CMapView::kTop, host);
    top.SetScale(2);
    const vec3 p = R_EntityNameAnchor(&top, vec3(-8, -8, 0), vec3(8, 8, 32));
    // Top: left is -X, up is +Y; m = 16 / scale = 8 beyond the half extent 8.
    EXPECT_FLOAT_EQ(p.x, 16);
    EXPECT_FLOAT_EQ(p.y, 16);
    CMapView persp(nullptr, CMapView::kPerspective, host);
    const vec3 q = R_EntityNameAnchor(&persp, vec3(-8, -8, 0), vec3(8, 8, 32));
    EXPECT_NEAR(q.x, 24, 1e-4);
    EXPECT_NEAR(q.z, 16 + 32, 1e-4);
}

}  // namespace
