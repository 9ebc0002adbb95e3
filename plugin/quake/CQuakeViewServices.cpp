#include "plugin/quake/CQuakeViewServices.h"

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RPick.h"
#include "editor/views/CMapView.h"
#include "plugin/brush/CQBrushParmsMenu.h"
#include "plugin/quake/CQuakeGame.h"
#include "plugin/quake/CQuakeUserData.h"

// With no view every answer is the quiet one of the base.

COrvexDoc* CQuakeViewServices::GetDocument(CMapView* view)
{
    return view ? view->GetDocument() : CBrushViewServices::GetDocument(view);
}

int CQuakeViewServices::GetViewType(CMapView* view)
{
    return view ? view->GetViewType() : CBrushViewServices::GetViewType(view);
}

void CQuakeViewServices::GetViewAxes(CMapView* view, vec3* horizontal, vec3* vertical)
{
    if (!view) {
        CBrushViewServices::GetViewAxes(view, horizontal, vertical);
        return;
    }
    *horizontal = view->Left();
    *vertical = view->Up();
}

float CQuakeViewServices::GetInverseScale(CMapView* view)
{
    return view ? view->m_fInvScale : CBrushViewServices::GetInverseScale(view);
}

void CQuakeViewServices::WinXYToMapXY(CMapView* view, int x, int y, float* mx, float* my)
{
    if (view)
        view->WinXYToMapXY(float(x), float(y), mx, my);
    else
        CBrushViewServices::WinXYToMapXY(view, x, y, mx, my);
}

bool CQuakeViewServices::GetGridSnap(CMapView* view)
{
    return view ? view->GetGridSnap() : CBrushViewServices::GetGridSnap(view);
}

float CQuakeViewServices::GetGridSize(CMapView* view)
{
    return view ? view->GetGridSize() : CBrushViewServices::GetGridSize(view);
}

int CQuakeViewServices::GetClientHeight(CMapView* view) { return view ? int(view->m_fHeight) : 0; }

void CQuakeViewServices::CenterCursor(CMapView* view)
{
    if (view)
        view->CenterCursor();
}

void CQuakeViewServices::RedrawWindow(CMapView* view)
{
    if (view)
        view->RedrawWindow();
}

void CQuakeViewServices::SetMouseCapture(CMapView* view) { Sys_SetMouseCapture(view); }

void CQuakeViewServices::ShowCursor(CMapView* view, bool show)
{
    Sys_ShowCursor(show);
    // The window of a drag with a hidden cursor follows the pointer's travel.
    if (view && view->GetHost())
        view->GetHost()->SetCursorHidden(!show);
}

void CQuakeViewServices::SetCursor(CMapView* view, int cursor) { Sys_SetCursor(view, cursor); }

std::vector<CPickObject*> CQuakeViewServices::PickHandles(CMapView* view, int x, int y)
{
    std::vector<CPickObject*> hits;
    if (!view)
        return hits;
    CPickObject** list = nullptr;
    int count = 0;
    R_PickObjectList(view, x, y, 1, 1, &list, &count, R_PICK_HANDLES);
    for (int i = 0; i < count; ++i)
        if (list[i])
            hits.push_back(list[i]);
    R_DeletePickObjectList(list);
    return hits;
}

void CQuakeViewServices::BeginDragSel(CMapView* view, int x, int y, int flags) { Sys_BeginDragSel(view, x, y, flags); }

bool CQuakeViewServices::DragSel(CMapView* view, int x, int y, int flags) { return Sys_DragSel(view, x, y, flags); }

void CQuakeViewServices::EndDragSel(CMapView* view, int x, int y, int flags) { Sys_EndDragSel(view, x, y, flags); }

void CQuakeViewServices::DisplayObjectMenu(CMapView* view, int x, int y, CObjectMenu* menu)
{
    Sys_DisplayObjectMenu(view, x, y, menu);
}

void CQuakeViewServices::AdjustToViewTexture()
{
    if (COrvexDoc* doc = Sys_GetActiveDocument())
        Sys_AdjustToViewTexture(doc->SelectedShader());
}

CQBrush::CQBrushParmsMenu* CQuakeViewServices::GetBrushMenu(COrvexDoc* doc)
{
    CQuakeUserData* data = CQuakeGame::UserDataOf(doc);
    if (!data)
        return nullptr;
    data->BuildObjectMenu(doc);
    return data->GetBrushMenu();
}
