#pragma once
// What map objects need of the map view that hands them a draw or a mouse
// event: its kind, its display toggles, the axes its icons face, its
// document, and the view's mouse services (dragging the selection, popup
// menus, mouse capture). The map view installs an implementation; with none
// installed a view is an unknown 2D view of the active document that shows
// icons, and the mouse services do nothing.
#include "foundation/Math.h"

class CMapView;
class COrvexDoc;
class CObjectMenu;

class IMapViewServices {
public:
    virtual ~IMapViewServices() = default;
    // View-kind bit (1 perspective, 2 front, ... 128 texture).
    virtual int GetViewKind(CMapView* view) = 0;
    // The view's "Icons" toggle.
    virtual bool GetShowIcons(CMapView* view) = 0;
    // The rotated Y and Z axes of the camera orientation (perspective view)
    // or of the view's 2D axis orientation.
    virtual void GetFacingAxes(CMapView* view, vec3* y, vec3* z) = 0;
    virtual COrvexDoc* GetDocument(CMapView* view) = 0;
    // Sys_BeginDragSel, Sys_DragSel and Sys_DisplayObjectMenu of the view.
    virtual void BeginDragSel(CMapView* view, int x, int y, int flags) = 0;
    virtual bool DragSel(CMapView* view, int x, int y, int flags) = 0;
    virtual void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu) = 0;
    virtual void ReleaseMouseCapture(CMapView* view) = 0;
};

// Installs the services (null removes them); returns the previous ones.
IMapViewServices* MapView_SetServices(IMapViewServices* services);
// The installed services, or the stand-in described above.
IMapViewServices* MapView_Services();
