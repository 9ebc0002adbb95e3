#include "plugin/brush/CBrushViewServices.h"

#include "editor/sdk/SysServices.h"
#include "editor/model/CPickObject.h"

namespace {
CBrushViewServices s_quiet;
CBrushViewServices* s_current = nullptr;
}  // namespace

COrvexDoc* CBrushViewServices::GetDocument(CMapView*) { return Sys_GetActiveDocument(); }
int CBrushViewServices::GetViewType(CMapView*) { return CPickObject::kViewTop; }
void CBrushViewServices::GetViewAxes(CMapView*, vec3* horizontal, vec3* vertical)
{
    *horizontal = sysAxisX;
    *vertical = sysAxisY;
}
float CBrushViewServices::GetInverseScale(CMapView*) { return 1.0f; }
void CBrushViewServices::WinXYToMapXY(CMapView*, int x, int y, float* mx, float* my)
{
    *mx = float(x);
    *my = float(y);
}
bool CBrushViewServices::GetGridSnap(CMapView*) { return false; }
float CBrushViewServices::GetGridSize(CMapView*) { return 8.0f; }
int CBrushViewServices::GetClientHeight(CMapView*) { return 0; }
void CBrushViewServices::CenterCursor(CMapView*) {}
void CBrushViewServices::RedrawWindow(CMapView*) {}
void CBrushViewServices::SetMouseCapture(CMapView*) {}
void CBrushViewServices::ShowCursor(CMapView*, bool) {}
void CBrushViewServices::SetCursor(CMapView*, int) {}
std::vector<CPickObject*> CBrushViewServices::PickHandles(CMapView*, int, int) { return {}; }
void CBrushViewServices::BeginDragSel(CMapView*, int, int, int) {}
bool CBrushViewServices::DragSel(CMapView*, int, int, int) { return false; }
void CBrushViewServices::EndDragSel(CMapView*, int, int, int) {}
void CBrushViewServices::DisplayObjectMenu(CMapView*, int, int, CObjectMenu*) {}
void CBrushViewServices::AdjustToViewTexture() {}
CQBrush::CQBrushParmsMenu* CBrushViewServices::GetBrushMenu(COrvexDoc*) { return nullptr; }

CBrushViewServices& CBrushViewServices::Current() { return s_current ? *s_current : s_quiet; }

CBrushViewServices* CBrushViewServices::Install(CBrushViewServices* services)
{
    CBrushViewServices* previous = s_current;
    s_current = services;
    return previous;
}
