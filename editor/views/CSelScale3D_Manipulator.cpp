#include "editor/views/CSelScale3D_Manipulator.h"

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"

namespace {
constexpr int kRedrawPerspective = 1;

float Sign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }
}  // namespace

CSelScale3D_Manipulator::~CSelScale3D_Manipulator() = default;

void CSelScale3D_Manipulator::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    m_bDragStarted = false;
    CVec3D_Manipulator::OnMouseDown(view, x, y, flags, pick);
}

void CSelScale3D_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    View_Services()->ShowCursor(view, true);
    View_Services()->SetMouseCapture(nullptr);
    Sys_RedrawWindows(kRedrawPerspective);
}

bool CSelScale3D_Manipulator::OnDrag(CMapView* view, int, vec3* delta)
{
    COrvexDoc* doc = view->GetDocument();
    if (!doc || !delta)
        return false;
    const bool snap = view->GetGridSnap();
    const float grid = view->GetGridSize();
    vec3 d = *delta;
    if (snap)
        for (int i = 0; i < 3; ++i)
            d[i] = Sys_Snapf(d[i], grid);
    if (std::fabs(d.x) <= 0.00001f && std::fabs(d.y) <= 0.00001f && std::fabs(d.z) <= 0.00001f)
        return false;

    const vec3 lo = doc->GetSelMins(), hi = doc->GetSelMaxs(), centre = doc->GetSelCenter();
    const vec3 extent = hi - lo;
    // A flat side counts as one unit, so the factor stays finite.
    vec3 safe;
    for (int i = 0; i < 3; ++i)
        safe[i] = extent[i] > 0.0f ? extent[i] : 1.0f;
    const float s = Sign(m_vAxis.x * d.x + m_vAxis.y * d.y + m_vAxis.z * d.z);
    const float k = s * d.length() / (m_vAxis * safe).length();
    // A side never gets smaller than one unit (one grid cell when snapping),
    // so nothing is flattened or turned inside out.
    const float minSize = snap ? grid : 1.0f;
    vec3 f, t = d * 0.5f;
    for (int i = 0; i < 3; ++i) {
        f[i] = k * std::fabs(m_vAxis[i]) + 1.0f;
        if (f[i] >= 1.0f || extent[i] * f[i] >= minSize)
            continue;
        if (snap || extent[i] <= minSize) {
            f[i] = 1.0f;
            t[i] = 0.0f;
        } else {
            f[i] = minSize / extent[i];
            t[i] = (minSize - extent[i]) * 0.5f * Sign(m_vAxis[i]);
        }
    }

    View_ScaleSelection(doc, &m_bDragStarted, centre, f, lo, hi, t);
    return true;
}
