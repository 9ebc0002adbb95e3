#pragma once
// What the brush's mouse handlers, handles and menu need of a map view and of
// the shell around it: the view's kind, axes, scale, grid and cursor, the
// handles under a point, the rubber-band selection, the popup menu and the
// document's brush menu. The brush code calls nothing of the views itself;
// the plug-in's root object installs the one over the SDK's map views and
// Sys_ services (CQuakeViewServices); tests install their own. With none
// installed every call is a quiet no-op, the view is a 2D top view of scale
// 1 without snapping, and the document is the active one.
#include <vector>

#include "foundation/Math.h"
#include "plugin/brush/CQBrush.h"

class CMapView;
class CObjectMenu;
class CPickObject;
class COrvexDoc;

class CBrushViewServices {
public:
    virtual ~CBrushViewServices() = default;

    // --- the view
    virtual COrvexDoc* GetDocument(CMapView* view);
    // View kind bit (1 perspective, 2 front ... 64 bottom, 128 texture).
    virtual int GetViewType(CMapView* view);
    // The view's horizontal and vertical directions in the map.
    virtual void GetViewAxes(CMapView* view, vec3* horizontal, vec3* vertical);
    virtual float GetInverseScale(CMapView* view);
    // The map point under the window point, on the view's two axes.
    virtual void WinXYToMapXY(CMapView* view, int x, int y, float* mx, float* my);
    virtual bool GetGridSnap(CMapView* view);
    virtual float GetGridSize(CMapView* view);
    virtual int GetClientHeight(CMapView* view);
    virtual void CenterCursor(CMapView* view);
    virtual void RedrawWindow(CMapView* view);
    // Null releases the capture.
    virtual void SetMouseCapture(CMapView* view);
    // Calls balance: every hide is followed by one show. view is the view
    // whose drag hides it, so that its window follows the pointer's travel.
    virtual void ShowCursor(CMapView* view, bool show);
    virtual void SetCursor(CMapView* view, int cursor);
    // Every handle under the window point, the top-most first.
    virtual std::vector<CPickObject*> PickHandles(CMapView* view, int x, int y);

    // --- the shell's rubber-band selection and menus
    virtual void BeginDragSel(CMapView* view, int x, int y, int flags);
    // True once the drag has moved the selection.
    virtual bool DragSel(CMapView* view, int x, int y, int flags);
    virtual void EndDragSel(CMapView* view, int x, int y, int flags);
    virtual void DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu);
    // The texture browser scrolls to the selected texture.
    virtual void AdjustToViewTexture();
    // The document's brush menu, built (the game's per-document data holds it).
    virtual CQBrush::CQBrushParmsMenu* GetBrushMenu(COrvexDoc* doc);

    // The installed services (never null: the quiet ones when none is set).
    static CBrushViewServices& Current();
    // Installs services and returns the previous ones (null restores the quiet ones).
    static CBrushViewServices* Install(CBrushViewServices* services);
};
