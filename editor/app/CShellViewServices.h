#pragma once
// The views' services in the running editor: the mouse code and the
// selection handles reach the shell's Sys_ services, the frame's active
// view and the views' own popup menus through it. CMainFrame installs it
// for its life.
#include "editor/views/IViewServices.h"

class CShellViewServices final : public IViewServices {
public:
    int Rotate(CMapObject* object, void* record, void* unused) override;
    int Scale(CMapObject* object, void* record, void* unused) override;
    void ShowCursor(CMapView* view, bool show) override;
    void SetMouseCapture(CMapView* view) override;
    void SetCursor(CMapView* view, int index) override;
    void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu) override;
    CObjectMenu* ViewMenu(CMapView* view) override;
    void CreateObjectAtCursor(CMapView* view, int x, int y) override;
    void CoordText(const char* text) override;
    bool CloneSelectionInPlace(COrvexDoc* doc) override;
    void SetActiveView(CMapView* view) override;
    void SelectObjectItem(int uid) override;
};
