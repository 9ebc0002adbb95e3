#include "plugin/brush/CQBrushVertex_Manipulator.h"

#include <GL/gl.h>

#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RDraw.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushLinePoints.h"
#include "plugin/brush/CQBrushWeld.h"

namespace {
constexpr int kRedrawAll = COrvexDoc::kRedrawEditViews;

int FirstNonZeroAxis(const vec3& v)
{
    for (int j = 0; j < 3; ++j)
        if (v[j] != 0.0f)
            return j;
    return 0;
}
}  // namespace

CQBrushVertex_Manipulator::CQBrushVertex_Manipulator(CQBrush* brush, vec3* position)
    : m_position(position), m_brush(brush)
{
    SetViewFlags(kViewMask);
}

CQBrushVertex_Manipulator::~CQBrushVertex_Manipulator() = default;

void CQBrushVertex_Manipulator::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject*)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc)
        return;
    const bool control = flags & CQBrush::kFlagControl;
    if (views.GetViewType(view) == kViewPerspective) {
        if (!IsSelected()) {
            if (!control)
                doc->ClearSelectedManipulators();
            doc->AddManipulatorToSelection(this);
        } else if (control) {
            doc->AddManipulatorToMap(this);
        } else {
            return;
        }
        doc->UpdateSelectionInterface();
        Sys_RedrawWindows(kRedrawAll);
        return;
    }
    views.SetMouseCapture(view);
    if (!IsSelected() && !control)
        doc->ClearSelectedManipulators();
    const std::vector<CPickObject*> hits = views.PickHandles(view, x, y);
    std::vector<CQBrushVertex_Manipulator*> taken;
    for (CPickObject* hit : hits) {
        auto* handle = dynamic_cast<CQBrushVertex_Manipulator*>(hit);
        if (!handle)
            continue;
        doc->AddManipulatorToSelection(handle);
        taken.push_back(handle);
        if (flags & CQBrush::kFlagShift)
            break;
    }
    if (taken.empty())
        return;
    ReleaseCarried();
    m_carried.reset(new CQBrushVertex_Manipulator*[taken.size()]);
    for (size_t i = 0; i < taken.size(); ++i) {
        m_carried[i] = taken[i];
        taken[i]->m_inDrag = true;
    }
    m_dragCount = int(taken.size());
    m_dragging = true;
    m_snappedPointKnown = false;
    m_undoOpened = false;
    doc->UpdateSelectionInterface();
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushVertex_Manipulator::OnMouseMove(CMapView* view, int x, int y, int, CPickObject*)
{
    if (!m_dragging || m_dragCount < 1)
        return;
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    if (!doc)
        return;
    float mx = 0.0f, my = 0.0f;
    views.WinXYToMapXY(view, x, y, &mx, &my);
    if (views.GetGridSnap(view)) {
        const float grid = views.GetGridSize(view);
        mx = Sys_Snapf(mx, grid);
        my = Sys_Snapf(my, grid);
        if (m_snappedPointKnown && mx == m_lastX && my == m_lastY)
            return;
    }
    m_lastX = mx;
    m_lastY = my;
    m_snappedPointKnown = true;
    vec3 hAxis, vAxis;
    views.GetViewAxes(view, &hAxis, &vAxis);
    const int h = FirstNonZeroAxis(hAxis);
    const int v = FirstNonZeroAxis(vAxis);
    const vec3& first = *m_carried[0]->m_position;
    const float dx = mx - first[h];
    const float dy = my - first[v];
    // Nothing moves: nothing is recorded or redrawn.
    if (dx == 0.0f && dy == 0.0f)
        return;
    if (!m_undoOpened) {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Vertex Drag");
        m_undoOpened = true;
    }
    for (int i = 0; i < m_dragCount; ++i) {
        CQBrushVertex_Manipulator* carried = m_carried[size_t(i)];
        const CQBrushLinePointsCarry points(*carried->m_brush);
        (*carried->m_position)[h] = mx;
        (*carried->m_position)[v] = my;
        carried->m_brush->UpdateGeometry();
        points.ApplyCorners(*carried->m_brush);
    }
    vec3 delta = vec3::zero;
    delta[h] = dx;
    delta[v] = dy;
    doc->GetSelectedManipulatorList()->WalkList(NudgeCallback, &delta, nullptr);
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushVertex_Manipulator::ReleaseCarried()
{
    for (int i = 0; i < m_dragCount; ++i)
        m_carried[size_t(i)]->m_inDrag = false;
    m_carried.reset();
    m_dragCount = 0;
}

void CQBrushVertex_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    CBrushViewServices& views = CBrushViewServices::Current();
    COrvexDoc* doc = views.GetDocument(view);
    m_hover = false;
    m_dragging = false;
    views.SetMouseCapture(nullptr);
    // The views let go of every handle first: the weld may delete them all.
    if (doc)
        doc->ClearAllTrackPicks();
    ReleaseCarried();
    if (doc)
        WeldSelectedBrushes(doc);
    // Nothing of this handle is touched past here.
}

void CQBrushVertex_Manipulator::WeldSelectedBrushes(COrvexDoc* doc)
{
    std::vector<CQBrush*> brushes;
    for (CMapObject* o = doc->GetSelectedObjectList()->head; o; o = static_cast<CMapObject*>(o->next))
        if (CQBrush* b = dynamic_cast<CQBrush*>(o))
            brushes.push_back(b);
    for (CQBrush* b : brushes)
        CQBrushWeld::WeldVerts(*b, doc, kWeldDistance, true);
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(kRedrawAll);
}

int CQBrushVertex_Manipulator::NudgeCallback(CManipulator* handle, void* delta, void*)
{
    auto* vertex = dynamic_cast<CQBrushVertex_Manipulator*>(handle);
    if (!vertex || vertex->m_inDrag || !delta || !vertex->m_position)
        return 0;
    const CQBrushLinePointsCarry points(*vertex->m_brush);
    *vertex->m_position += *static_cast<const vec3*>(delta);
    vertex->m_brush->UpdateGeometry();
    points.ApplyCorners(*vertex->m_brush);
    return 0;
}

void CQBrushVertex_Manipulator::OnMouseEnter(CMapView* view, int, int, int, CPickObject*)
{
    m_hover = true;
    // Back at the end of its list, so it is drawn over its neighbours.
    if (COrvexDoc* doc = CBrushViewServices::Current().GetDocument(view)) {
        if (IsSelected())
            doc->AddManipulatorToSelection(this);
        else
            doc->AddManipulatorToMap(this);
    }
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushVertex_Manipulator::OnMouseLeave(CMapView*, int, int, int, CPickObject*)
{
    m_hover = false;
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushVertex_Manipulator::OnDraw(CMapView* view)
{
    if (!m_position)
        return;
    CBrushViewServices& views = CBrushViewServices::Current();
    const float size = views.GetViewType(view) == kViewPerspective ? m_boxSize
                                                                     : m_boxSize * views.GetInverseScale(view);
    const uint32_t colour = IsSelected() ? 0xff0000ffu : (m_hover ? m_hoverColor : m_color);
    glColor4ubv(reinterpret_cast<const GLubyte*>(&colour));
    const vec3 half(size * 0.5f, size * 0.5f, size * 0.5f);
    R_DrawBox(*m_position - half, *m_position + half);
}
