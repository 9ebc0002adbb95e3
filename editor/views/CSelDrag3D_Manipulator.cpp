#include "editor/views/CSelDrag3D_Manipulator.h"

#include <algorithm>
#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrientation.h"
#include "editor/model/COrvexDoc.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"
#include "editor/views/MouseFlags.h"

namespace {
constexpr int kRedrawEditViews = -129;

void OpenSnapshot(COrvexDoc* doc, const char* title)
{
    if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
        action->SetTitle(title);
}
}  // namespace

CSelDrag3D_Manipulator::~CSelDrag3D_Manipulator() = default;

void CSelDrag3D_Manipulator::OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick)
{
    CVec3D_Manipulator::OnMouseDown(view, x, y, flags, pick);
    m_bDragStarted = false;
    m_bRotate = (flags & kMouseControl) != 0;
}

void CSelDrag3D_Manipulator::OnMouseUp(CMapView* view, int, int, int, CPickObject*)
{
    m_bHover = false;
    View_Services()->ShowCursor(view, true);
    View_Services()->SetMouseCapture(nullptr);
    // Rebuilding the handles deletes this one: nothing of it is used after.
    if (COrvexDoc* doc = view->GetDocument()) {
        // The next turn of this selection goes about the same centre.
        if (m_bRotate && m_bDragStarted)
            doc->KeepTurnCentre(m_vTurnCentre);
        doc->UpdateSelectionInterface();
    }
    Sys_RedrawWindows(kRedrawEditViews);
}

void CSelDrag3D_Manipulator::OnDraw(CMapView* view)
{
    if (COrvexDoc* doc = view->GetDocument()) {
        const vec3 d = doc->GetSelCenter() - doc->GetSelMins();
        const float along = std::fabs(m_vAxis.x * d.x + m_vAxis.y * d.y + m_vAxis.z * d.z);
        m_fLength = std::max(0.75f * along, 96.0f);
    }
    CVec3D_Manipulator::OnDraw(view);
}

bool CSelDrag3D_Manipulator::OnDrag(CMapView* view, int flags, vec3* delta)
{
    COrvexDoc* doc = view->GetDocument();
    if (!doc || !delta)
        return false;
    const bool applied = m_bRotate ? Rotate(doc, flags, *delta) : Move(view, doc, flags, *delta);
    if (!applied)
        return false;
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(kRedrawEditViews);
    return true;
}

bool CSelDrag3D_Manipulator::Rotate(COrvexDoc* doc, int flags, const vec3& delta)
{
    float angle = delta.length();
    if (!(flags & kMouseShift))
        angle = std::floor(angle / 15.0f) * 15.0f;
    if (angle == 0.0f)
        return false;
    if (!m_bDragStarted) {
        OpenSnapshot(doc, "Rotate");
        m_bDragStarted = true;
        // Every step of the drag turns about the centre the selection had
        // when it began: the centre of the turned bounds lies elsewhere on
        // the body, and steps about it would carry the selection away.
        m_vTurnCentre = doc->GetExactSelCenter();
    }
    // One turn in doubles from the angle itself, about one centre, for every
    // object: a handle along a world axis turns by exact quarter turns.
    vec3 direction = delta;
    direction.normalize();
    SysTurnRecord record{dmat3x3::Turn(dvec3(direction), double(angle)), m_vTurnCentre, doc};
    doc->GetSelectedObjectList()->WalkList(Sys_Turn, &record, nullptr);
    return true;
}

bool CSelDrag3D_Manipulator::Move(CMapView* view, COrvexDoc* doc, int flags, const vec3& delta)
{
    vec3 offset = view->GetGridSnap() ? Sys_SnapVec3(delta, view->GetGridSize()) : delta;
    if (std::fabs(offset.x) <= 0.00001f && std::fabs(offset.y) <= 0.00001f && std::fabs(offset.z) <= 0.00001f)
        return false;
    if (!m_bDragStarted) {
        // A copy that cannot be made still leaves the move undoable.
        if (!(flags & kMouseShift) || !View_Services()->CloneSelectionInPlace(doc))
            OpenSnapshot(doc, "Drag");
        m_bDragStarted = true;
    }
    doc->GetSelectedObjectList()->WalkList(Sys_Translate, &offset, doc);
    return true;
}
