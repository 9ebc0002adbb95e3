#pragma once
// The map objects' view services over a real map view: its kind, its
// "Icons" toggle, the axes icons face, its document, and the shell's
// selection drag, object menu and capture release for it. Every view
// installs these when it is made, unless other services are installed.
// With a null view they answer as the stand-in does (an unknown 2D view of
// the active document that shows icons; the mouse services do nothing).
#include "editor/model/IMapViewServices.h"

class CMapViewServices final : public IMapViewServices {
public:
    int GetViewKind(CMapView* view) override;
    bool GetShowIcons(CMapView* view) override;
    void GetFacingAxes(CMapView* view, vec3* y, vec3* z) override;
    COrvexDoc* GetDocument(CMapView* view) override;
    void BeginDragSel(CMapView* view, int x, int y, int flags) override;
    bool DragSel(CMapView* view, int x, int y, int flags) override;
    void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu) override;
    void ReleaseMouseCapture(CMapView* view) override;

    // Installs the one instance when no services are installed.
    static void Install();
    static CMapViewServices& Instance();
};
