#include "plugin/brush/CVertDrag3D_Manipulator.h"

#include <cmath>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushLinePoints.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"

CVertDrag3D_Manipulator::CVertDrag3D_Manipulator(const char* label, const vec3& axis, uint32_t colour)
{
    m_strLabel = label;
    m_vAxis = axis;
    m_nColour = colour;
    m_nHoverColour = kHoverColor;
    m_fLength = kArrowLength;
    m_pOriginX = m_pOriginY = m_pOriginZ = &m_origin;
}

CVertDrag3D_Manipulator::~CVertDrag3D_Manipulator() = default;

void CVertDrag3D_Manipulator::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    m_undoOpened = false;
    CVec3D_Manipulator::OnMouseDown(view, x, y, flags, pick);
}

bool CVertDrag3D_Manipulator::OnDrag(CMapView* view, int, vec3* delta)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc || !delta)
        return false;
    const vec3 d = views.GetGridSnap(view) ? Sys_SnapVec3(*delta, views.GetGridSize(view)) : *delta;
    // No step: nothing moves and nothing is recorded.
    if (std::fabs(d.x) <= kZeroStep && std::fabs(d.y) <= kZeroStep && std::fabs(d.z) <= kZeroStep)
        return false;
    std::vector<CQBrushVertex_Manipulator::Step_t> steps;
    for (CManipulator* h = doc->GetSelectedManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next))
        if (auto* vertex = dynamic_cast<CQBrushVertex_Manipulator*>(h); vertex && vertex->m_position)
            steps.push_back({vertex, *vertex->m_position + d});
    // A step that would leave a brush no convex solid is not taken; the
    // travel goes on gathering until one is.
    if (!CQBrushVertex_Manipulator::MoveVertices(doc, steps, &m_undoOpened))
        return false;
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
    return true;
}

void CVertDrag3D_Manipulator::OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    CVec3D_Manipulator::OnMouseUp(view, x, y, flags, pick);
    COrvexDoc* doc = CBrushViewServices::Current().GetDocument(view);
    if (!doc)
        return;
    // The views let go of every handle before the weld remakes the vertex
    // handles; nothing of this arrow is touched after it.
    doc->ClearAllTrackPicks();
    CQBrushVertex_Manipulator::WeldSelectedBrushes(doc);
}

void CVertDrag3D_Manipulator::OnDraw(CMapView* view)
{
    COrvexDoc* doc = CBrushViewServices::Current().GetDocument(view);
    if (doc && doc->GetSelectedManipulatorList()->head)
        CVec3D_Manipulator::OnDraw(view);
}
