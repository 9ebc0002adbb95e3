#include "editor/views/CSplineControlPoint_Manipulator.h"

#include <GL/gl.h>

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RDraw.h"
#include "editor/render/RPick.h"
#include "editor/views/CMapView.h"
#include "editor/views/CSplineControlPoint_Manipulator3D.h"
#include "editor/views/IViewServices.h"

namespace {
// The world axis a 2D view's rotated axis shows: x, else y, else z.
int ShownAxis(const vec3& rotated)
{
    if (rotated.x != 0.0f)
        return 0;
    if (rotated.y != 0.0f)
        return 1;
    return 2;
}
}  // namespace

CSplineControlPoint_Manipulator::CSplineControlPoint_Manipulator(CSplineTrack* track,
                                                                 const SplineControlPointLinks& links)
    : m_Links(links), m_pTrack(track)
{
    SetViewFlags(COrvexDoc::kRedrawEditViews);
}

CSplineControlPoint_Manipulator::~CSplineControlPoint_Manipulator() = default;

void CSplineControlPoint_Manipulator::OpenUndo(COrvexDoc* doc, bool* opened)
{
    if (*opened)
        return;
    *opened = true;
    if (CGenericUndoRedoAction* undo = doc->GenericUndoRedoFromSelection())
        undo->SetTitle("SplineTrack Manipulation");
}

void CSplineControlPoint_Manipulator::MovePoint(COrvexDoc* doc, const vec3& p)
{
    Spline_MoveControlPoint(m_Links, p);
    if (doc)
        doc->BuildSelectionBounds();
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

void CSplineControlPoint_Manipulator::OnMouseDown(CMapView* view, int, int, int, CPickObject*)
{
    COrvexDoc* doc = view->GetDocument();
    if (!doc)
        return;
    doc->ClearSelectedManipulators();
    doc->AddManipulatorToSelection(this);
    Spline_ClearDocManipulators(doc);
    CSplineControlPoint_Manipulator3D** slots = doc->GetSpline3DManipulators();
    for (int axis = 0; axis < 3; ++axis) {
        slots[axis] = new CSplineControlPoint_Manipulator3D(this, axis);
        doc->AddManipulatorToMap(slots[axis]);
    }
    View_Services()->SetMouseCapture(view);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
    if (view->GetViewType() != CMapView::kPerspective) {
        m_bDragging = true;
        m_bUndoOpened = false;
    }
}

void CSplineControlPoint_Manipulator::OnMouseMove(CMapView* view, int x, int y, int, CPickObject*)
{
    if (!m_bDragging || !m_Links.point)
        return;
    COrvexDoc* doc = view->GetDocument();
    const int first = ShownAxis(view->m_Axes2D.m_yAxis);
    const int second = ShownAxis(view->m_Axes2D.m_zAxis);
    float a = 0.0f, b = 0.0f;
    view->WinXYToMapXY(float(x), float(y), &a, &b);
    if (view->GetGridSnap()) {
        a = Sys_Snapf(a, view->GetGridSize());
        b = Sys_Snapf(b, view->GetGridSize());
    }
    const vec3 current = *m_Links.point;
    vec3 p = current;
    p[first] = a;
    p[second] = b;
    if (std::fabs(p.x - current.x) < 0.00001f && std::fabs(p.y - current.y) < 0.00001f &&
        std::fabs(p.z - current.z) < 0.00001f)
        return;
    if (doc)
        OpenUndo(doc, &m_bUndoOpened);
    MovePoint(doc, p);
}

void CSplineControlPoint_Manipulator::OnMouseUp(CMapView*, int, int, int, CPickObject*)
{
    m_bHover = false;
    m_bDragging = false;
    View_Services()->SetMouseCapture(nullptr);
    Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
}

void CSplineControlPoint_Manipulator::OnMouseEnter(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = true;
    view->RedrawWindow();
    View_Services()->SetCursor(view, -1);
}

void CSplineControlPoint_Manipulator::OnMouseLeave(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    view->RedrawWindow();
    View_Services()->SetCursor(view, -1);
}

void CSplineControlPoint_Manipulator::OnDraw(CMapView* view)
{
    if (!m_Links.point)
        return;
    const float size = view->GetViewType() == CMapView::kPerspective ? m_fSize : m_fSize * view->m_fInvScale;
    if (m_selected) {
        glColor4f(1.0f, 0.0f, 0.0f, 1.0f);
    } else {
        const uint32_t c = m_bHover ? m_nHoverColour : m_nColour;
        glColor4ub(GLubyte(c & 0xff), GLubyte((c >> 8) & 0xff), GLubyte((c >> 16) & 0xff), GLubyte(c >> 24));
    }
    const vec3& p = *m_Links.point;
    const vec3 half(size * 0.5f, size * 0.5f, size * 0.5f);
    R_DrawBox(p - half, p + half);
    if (!m_Links.tangent)
        return;
    // The lines are not part of the handle: a click on them picks nothing.
    glLoadName(0);
    glColor4f(0.0f, 0.0f, 1.0f, 1.0f);
    glBegin(GL_LINES);
    for (const vec3* to : {static_cast<const vec3*>(m_Links.anchor), static_cast<const vec3*>(m_Links.opposite)}) {
        if (!to)
            continue;
        glVertex3f(p.x, p.y, p.z);
        glVertex3f(to->x, to->y, to->z);
    }
    glEnd();
    glLoadName(R_PickNameFor(this));
}
