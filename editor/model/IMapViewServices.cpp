#include "editor/model/IMapViewServices.h"

#include "editor/sdk/SysServices.h"
#include "editor/model/CPickObject.h"

namespace {
class NoViewServices : public IMapViewServices {
public:
    int GetViewKind(CMapView*) override { return CPickObject::kViewTop; }
    bool GetShowIcons(CMapView*) override { return true; }
    void GetFacingAxes(CMapView*, vec3* y, vec3* z) override
    {
        *y = vec3(0.0f, 1.0f, 0.0f);
        *z = vec3(0.0f, 0.0f, 1.0f);
    }
    COrvexDoc* GetDocument(CMapView*) override { return Sys_GetActiveDocument(); }
    void BeginDragSel(CMapView*, int, int, int) override {}
    bool DragSel(CMapView*, int, int, int) override { return false; }
    void DisplayObjectMenu(CMapView*, int, int, CObjectMenu*) override {}
    void ReleaseMouseCapture(CMapView*) override {}
};

IMapViewServices* g_services = nullptr;
}  // namespace

IMapViewServices* MapView_SetServices(IMapViewServices* services)
{
    IMapViewServices* previous = g_services;
    g_services = services;
    return previous;
}

IMapViewServices* MapView_Services()
{
    static NoViewServices none;
    return g_services ? g_services : &none;
}
