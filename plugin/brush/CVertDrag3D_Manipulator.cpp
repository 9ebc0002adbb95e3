#include "plugin/brush/CVertDrag3D_Manipulator.h"

#include <GL/gl.h>

#include <cmath>

#include "editor/app/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushVertex_Manipulator.h"

CVertDrag3D_Manipulator::CVertDrag3D_Manipulator(const char* label, const vec3& axis, uint32_t colour)
    : m_label(label), m_axis(axis), m_color(colour)
{
    SetViewFlags(kViewPerspective);
}

CVertDrag3D_Manipulator::~CVertDrag3D_Manipulator() = default;

void CVertDrag3D_Manipulator::OnMouseDown(CMapView*, int, int, int, CPickObject*) { m_undoOpened = false; }

bool CVertDrag3D_Manipulator::OnDrag(CMapView* view, int, const vec3& delta)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc)
        return false;
    const vec3 d = views.GetGridSnap(view) ? Sys_SnapVec3(delta, views.GetGridSize(view)) : delta;
    // No step: nothing moves and nothing is recorded.
    if (std::fabs(d.x) <= kZeroStep && std::fabs(d.y) <= kZeroStep && std::fabs(d.z) <= kZeroStep)
        return false;
    if (!m_undoOpened) {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Vertex Drag");
        m_undoOpened = true;
    }
    for (CManipulator* h = doc->GetSelectedManipulatorList()->head; h; h = static_cast<CManipulator*>(h->next)) {
        auto* vertex = dynamic_cast<CQBrushVertex_Manipulator*>(h);
        if (!vertex || !vertex->m_position)
            continue;
        *vertex->m_position += d;
        vertex->m_brush->UpdateGeometry();
    }
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
    return true;
}

void CVertDrag3D_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    COrvexDoc* doc = CBrushViewServices::Current().GetDocument(view);
    if (!doc)
        return;
    // The views let go of every handle before the weld remakes the vertex
    // handles.
    doc->ClearAllTrackPicks();
    CQBrushVertex_Manipulator::WeldSelectedBrushes(doc);
}

void CVertDrag3D_Manipulator::OnDraw(CMapView* view)
{
    COrvexDoc* doc = CBrushViewServices::Current().GetDocument(view);
    if (!doc || !doc->GetSelectedManipulatorList()->head)
        return;
    const uint32_t colour = m_hover ? m_hoverColor : m_color;
    glColor4ubv(reinterpret_cast<const GLubyte*>(&colour));
    const vec3 tip = m_origin + m_axis * m_arrowLength;
    glBegin(GL_LINES);
    glVertex3f(m_origin.x, m_origin.y, m_origin.z);
    glVertex3f(tip.x, tip.y, tip.z);
    glEnd();
}
