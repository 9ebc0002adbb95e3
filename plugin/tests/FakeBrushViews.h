#pragma once
// View services for the brush editing tests: one view whose kind, axes,
// grid, mouse-to-map mapping and handle picks the test sets, and a record of
// what the brush code asked of it. Installed while alive.
#include <string>
#include <vector>

#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"

class FakeBrushViews final : public CBrushViewServices {
public:
    explicit FakeBrushViews(COrvexDoc* doc);
    ~FakeBrushViews() override;
    FakeBrushViews(const FakeBrushViews&) = delete;
    FakeBrushViews& operator=(const FakeBrushViews&) = delete;

    COrvexDoc* GetDocument(CMapView*) override { return doc; }
    int GetViewType(CMapView*) override { return viewType; }
    void GetViewAxes(CMapView*, vec3* h, vec3* v) override
    {
        *h = horizontal;
        *v = vertical;
    }
    float GetInverseScale(CMapView*) override { return inverseScale; }
    // Window points are map points on the view's two axes.
    void WinXYToMapXY(CMapView*, int x, int y, float* mx, float* my) override
    {
        *mx = float(x) * mapPerPixel;
        *my = float(y) * mapPerPixel;
    }
    bool GetGridSnap(CMapView*) override { return snap; }
    float GetGridSize(CMapView*) override { return grid; }
    int GetClientHeight(CMapView*) override { return clientHeight; }
    void CenterCursor(CMapView*) override { ++centred; }
    void RedrawWindow(CMapView*) override { ++redraws; }
    void SetMouseCapture(CMapView* view) override { captured = view != nullptr; }
    void ShowCursor(CMapView*, bool show) override { cursorShown += show ? 1 : -1; }
    std::vector<CPickObject*> PickHandles(CMapView*, int, int) override { return picks; }
    void BeginDragSel(CMapView*, int, int, int) override { calls.push_back("BeginDragSel"); }
    bool DragSel(CMapView*, int, int, int) override
    {
        calls.push_back("DragSel");
        return dragMoves;
    }
    void EndDragSel(CMapView*, int, int, int) override { calls.push_back("EndDragSel"); }
    void DisplayObjectMenu(CMapView*, int, int, CObjectMenu*) override { calls.push_back("DisplayObjectMenu"); }
    void AdjustToViewTexture() override { calls.push_back("AdjustToViewTexture"); }
    CQBrush::CQBrushParmsMenu* GetBrushMenu(COrvexDoc*) override { return menu; }

    COrvexDoc* doc;
    int viewType = CPickObject::kViewTop;
    vec3 horizontal = sysAxisX;
    vec3 vertical = sysAxisY;
    float inverseScale = 1.0f;
    float mapPerPixel = 1.0f;
    bool snap = false;
    float grid = 8.0f;
    int clientHeight = 200;
    int centred = 0;
    int redraws = 0;
    bool captured = false;
    int cursorShown = 0;
    bool dragMoves = false;
    std::vector<CPickObject*> picks;
    std::vector<std::string> calls;
    CQBrush::CQBrushParmsMenu* menu = nullptr;

private:
    CBrushViewServices* m_previous;
};

// A box brush finished as the primitives finish one, not in any document.
CQBrush* NewBox(const vec3& mins, const vec3& maxs, int gameKind = CQBrush::kQuake, const char* texture = "base");
// A new box, given a UID and name, added to the map.
CQBrush* AddBox(COrvexDoc* doc, const vec3& mins, const vec3& maxs, int gameKind = CQBrush::kQuake);
