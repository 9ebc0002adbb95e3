/*
 * Drives a brush's pick cross in the 2D views. A press selects the brush, or with control adds it
 * to or removes it from the selection, and starts a rubber-band drag through the view services;
 * moves feed that drag, and the release ends it. m_armed ties the later moves and the release to a
 * press that began a drag, and m_moved records whether any drag step moved the selection.
 * CrossGeometry and CrossColour serve both OnDraw and GetDrawnShape, so both paths show the same
 * cross.
 */
#include "plugin/brush/CQBrushHandle_Manipulator.h"

#include <GL/gl.h>

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/COrvexDoc.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushFace.h"
#include "plugin/brush/CQBrushParmsMenu.h"

namespace {
constexpr int kRedrawAll = COrvexDoc::kRedrawEditViews;
}  // namespace

CQBrushHandle_Manipulator::CQBrushHandle_Manipulator(CQBrush* brush) : m_brush(brush)
{
    SetViewFlags(kViewMask);
}

CQBrushHandle_Manipulator::~CQBrushHandle_Manipulator() = default;

void CQBrushHandle_Manipulator::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject*)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc || !m_brush)
        return;
    const bool control = flags & CQBrush::kFlagControl;
    m_armed = true;
    m_moved = false;
    // An unselected brush replaces the selection, with an undo step, unless control is held, in
    // which case it is added. A selected brush clicked with control is removed instead and returns
    // unarmed, so no drag begins.
    if (!m_brush->IsSelected()) {
        if (!control) {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
        }
        m_brush->Select(doc, nullptr, true);
        doc->Prop_UpdateSelection();
    } else if (control) {
        doc->MakeUndoDeselectAction();
        m_brush->Deselect(doc, nullptr, true);
        doc->UpdateSelectionInterface();
        doc->Prop_UpdateSelection();
        Sys_RedrawWindows(kRedrawAll);
        m_armed = false;
        return;
    }
    doc->UpdateSelectionInterface();
    views.BeginDragSel(view, x, y, flags);
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushHandle_Manipulator::OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject*)
{
    if (m_armed)
        m_moved = CBrushViewServices::Current().DragSel(view, x, y, flags) || m_moved;
}

void CQBrushHandle_Manipulator::OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject*)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    m_hover = false;
    if (m_armed && doc && m_brush) {
        m_armed = false;
        views.EndDragSel(view, x, y, flags);
        // A plain click that moved nothing narrows the selection to this brush alone. For example,
        // clicking one of three selected brushes leaves only it selected.
        if (!m_moved && !(flags & CQBrush::kFlagControl)) {
            doc->MakeUndoDeselectAction();
            doc->ClearSelection();
            m_brush->Select(doc, nullptr, true);
            doc->Prop_UpdateSelection();
        }
        doc->UpdateSelectionInterface();
    }
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushHandle_Manipulator::OnMouseEnter(CMapView* view, int, int, int, CPickObject*)
{
    m_hover = true;
    CBrushViewServices::Current().RedrawWindow(view);
    CBrushViewServices::Current().SetCursor(view, -1);
}

void CQBrushHandle_Manipulator::OnMouseLeave(CMapView* view, int, int, int, CPickObject*)
{
    m_hover = false;
    CBrushViewServices::Current().RedrawWindow(view);
}

bool CQBrushHandle_Manipulator::OnPopupMenu(CMapView* view, int x, int y, int, CPickObject*)
{
    if (!m_brush || !m_brush->IsSelected())
        return false;
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    CQBrush::CQBrushParmsMenu* menu = doc ? views.GetBrushMenu(doc) : nullptr;
    if (!menu)
        return false;
    menu->m_brush = m_brush;
    // The menu gets the first face, or null for a brush with no faces.
    menu->m_face = m_brush->m_faceCount > 0 ? &m_brush->m_faces[0] : nullptr;
    menu->m_view = view;
    menu->m_doc = doc;
    views.DisplayObjectMenu(view, x, y, menu);
    return true;
}

CMapObject* CQBrushHandle_Manipulator::GetSelectTarget() { return m_brush; }

void CQBrushHandle_Manipulator::CrossGeometry(CMapView* view, vec3 ends[4]) const
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    // The pixel half size is scaled to world units, so the cross keeps its screen size at any
    // zoom. Hovering doubles it.
    float half = views.GetInverseScale(view) * kHalfSize;
    if (m_hover)
        half *= 2.0f;
    const vec3 origin = m_brush ? m_brush->m_origin : vec3::zero;
    float offset = 0.0f;
    // An origin within one unit of the selection centre on every axis moves the cross down the
    // view's vertical axis by kCentreOffset. For example, an origin of (10,0,0) with a centre of
    // (10.5,0,0.8) is moved.
    if (doc) {
        const vec3& centre = doc->GetSelCenter();
        if (std::fabs(origin.x - centre.x) <= 1.0f && std::fabs(origin.y - centre.y) <= 1.0f &&
            std::fabs(origin.z - centre.z) <= 1.0f)
            offset = kCentreOffset;
    }
    vec3 h, v;
    views.GetViewAxes(view, &h, &v);
    const vec3 c = origin - v * offset;
    const vec3 r = h * half;
    const vec3 u = v * half;
    // The ends pair up as GL_LINES segments: 0–1 is one diagonal and 2–3 the other, which together
    // form an X.
    ends[0] = c + r + u;
    ends[1] = c - r - u;
    ends[2] = c + r - u;
    ends[3] = c - r + u;
}

uint32_t CQBrushHandle_Manipulator::CrossColour() const
{
    // RGBA bytes in memory order.
    if (m_hover)
        return 0xffff0000u;  // blue
    if (m_brush && m_brush->IsSelected())
        return 0xff0000ffu;  // red
    return 0xff10ff20u;      // green
}

void CQBrushHandle_Manipulator::OnDraw(CMapView* view)
{
    vec3 ends[4];
    CrossGeometry(view, ends);
    const uint32_t c = CrossColour();
    // The colour's low byte is red, its high byte alpha.
    glColor4ub(GLubyte(c), GLubyte(c >> 8), GLubyte(c >> 16), GLubyte(c >> 24));
    glBegin(GL_LINES);
    for (const vec3& e : ends)
        glVertex3f(e.x, e.y, e.z);
    glEnd();
}

bool CQBrushHandle_Manipulator::GetDrawnShape(CMapView* view, DrawnShape* out)
{
    CrossGeometry(view, out->ends);
    // Four ends make two segments.
    out->segmentCount = 2;
    out->colour = CrossColour();
    return true;
}
