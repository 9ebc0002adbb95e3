#pragma once
// What the brushes ask of a map view and of the shell, answered by the
// editor's own map views (the SDK's CMapView) and Sys_ services, with each
// document's brush menu taken from the game's per-document data. The root
// object installs it for the plug-in's life.
#include "plugin/brush/CBrushViewServices.h"

class CQuakeViewServices final : public CBrushViewServices {
public:
    COrvexDoc* GetDocument(CMapView* view) override;
    int GetViewType(CMapView* view) override;
    void GetViewAxes(CMapView* view, vec3* horizontal, vec3* vertical) override;
    float GetInverseScale(CMapView* view) override;
    void WinXYToMapXY(CMapView* view, int x, int y, float* mx, float* my) override;
    bool GetGridSnap(CMapView* view) override;
    float GetGridSize(CMapView* view) override;
    int GetClientHeight(CMapView* view) override;
    void CenterCursor(CMapView* view) override;
    void RedrawWindow(CMapView* view) override;
    void SetMouseCapture(CMapView* view) override;
    void ShowCursor(CMapView* view, bool show) override;
    void SetCursor(CMapView* view, int cursor) override;
    std::vector<CPickObject*> PickHandles(CMapView* view, int x, int y) override;

    void BeginDragSel(CMapView* view, int x, int y, int flags) override;
    bool DragSel(CMapView* view, int x, int y, int flags) override;
    void EndDragSel(CMapView* view, int x, int y, int flags) override;
    void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu) override;
    void AdjustToViewTexture() override;
    // The brush menu of the document's Quake game data, filled on first use;
    // null for a document of another game.
    CQBrush::CQBrushParmsMenu* GetBrushMenu(COrvexDoc* doc) override;
};
