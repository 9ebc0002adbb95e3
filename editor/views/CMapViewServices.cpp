#include "editor/views/CMapViewServices.h"

#include "editor/sdk/SysServices.h"
#include "editor/model/CPickObject.h"
#include "editor/views/CMapView.h"

int CMapViewServices::GetViewKind(CMapView* view) { return view ? view->GetViewType() : CPickObject::kViewTop; }

bool CMapViewServices::GetShowIcons(CMapView* view) { return !view || view->m_bIcons; }

void CMapViewServices::GetFacingAxes(CMapView* view, vec3* y, vec3* z)
{
    if (!view) {
        *y = vec3(0.0f, 1.0f, 0.0f);
        *z = vec3(0.0f, 0.0f, 1.0f);
        return;
    }
    // The camera's axes in the perspective view (and the browser), the 2D
    // axes otherwise: the icon lies in the screen plane either way.
    *y = view->Left();
    *z = view->Up();
}

COrvexDoc* CMapViewServices::GetDocument(CMapView* view)
{
    return view ? view->GetDocument() : Sys_GetActiveDocument();
}

void CMapViewServices::BeginDragSel(CMapView* view, int x, int y, int flags)
{
    if (view)
        Sys_BeginDragSel(view, x, y, flags);
}

bool CMapViewServices::DragSel(CMapView* view, int x, int y, int flags)
{
    return view && Sys_DragSel(view, x, y, flags);
}

void CMapViewServices::DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu)
{
    if (view && menu)
        Sys_DisplayObjectMenu(view, x, y, menu);
}

void CMapViewServices::ReleaseMouseCapture(CMapView* view)
{
    // The drag's own end: the capture Sys_BeginDragSel took goes.
    if (view)
        Sys_EndDragSel(view, view->m_nLastX, view->m_nLastY, 0);
}

CMapViewServices& CMapViewServices::Instance()
{
    static CMapViewServices services;
    return services;
}

void CMapViewServices::Install()
{
    IMapViewServices* previous = MapView_SetServices(&Instance());
    // Services someone else installed (a test's, say) stay in place.
    if (previous && previous != &Instance())
        MapView_SetServices(previous);
}
