#include "editor/views/CSplineControlPoint_Manipulator3D.h"

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSplineControlPoint_Manipulator.h"

namespace {
const uint32_t kColours[3] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u};
const char* const kLabels[3] = {"drag x", "drag y", "drag z"};
}  // namespace

CSplineControlPoint_Manipulator3D::CSplineControlPoint_Manipulator3D(CSplineControlPoint_Manipulator* owner,
                                                                     int axis)
    : m_pOwner(owner)
{
    m_fLength = 64.0f;
    m_nColour = kColours[axis];
    m_nHoverColour = 0xFF4DE6F2u;
    m_strLabel = kLabels[axis];
    m_vAxis = vec3(axis == 0 ? 1.0f : 0.0f, axis == 1 ? 1.0f : 0.0f, axis == 2 ? 1.0f : 0.0f);
    const vec3* origin = owner->m_Links.point ? owner->m_Links.point : &vec3::zero;
    m_pOriginX = m_pOriginY = m_pOriginZ = origin;
}

CSplineControlPoint_Manipulator3D::~CSplineControlPoint_Manipulator3D() = default;

void CSplineControlPoint_Manipulator3D::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    m_bUndoOpened = false;
    CVec3D_Manipulator::OnMouseDown(view, x, y, flags, pick);
}

bool CSplineControlPoint_Manipulator3D::OnDrag(CMapView* view, int, vec3* delta)
{
    vec3 d = *delta;
    if (view->GetGridSnap()) {
        const float grid = view->GetGridSize();
        d = vec3(Sys_Snapf(d.x, grid), Sys_Snapf(d.y, grid), Sys_Snapf(d.z, grid));
        if (std::fabs(d.x) < 0.0001f && std::fabs(d.y) < 0.0001f && std::fabs(d.z) < 0.0001f)
            return false;
    }
    if (!m_pOwner->m_Links.point)
        return false;
    COrvexDoc* doc = view->GetDocument();
    if (doc)
        CSplineControlPoint_Manipulator::OpenUndo(doc, &m_bUndoOpened);
    m_pOwner->MovePoint(doc, *m_pOwner->m_Links.point + d);
    return true;
}
