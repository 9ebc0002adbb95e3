/*
 * Vertex handles let the user select and drag brush vertices. In a 2D view, a mouse-down selects
 * the handles under the cursor and this handle carries them. Each mouse-move snaps the cursor,
 * puts the carried handles' two view-axis coordinates on it and shifts every other selected vertex
 * handle by the same delta. MoveVertices tries each step on a copy, refuses unsound ones, and
 * applies taken ones with texture lock and exact corners. Mouse-up releases the carried handles
 * and welds the selected brushes, which may destroy every handle, this one included.
 */
#include "plugin/brush/CQBrushVertex_Manipulator.h"

#include <GL/gl.h>

#include <algorithm>
#include <vector>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "editor/render/RDraw.h"
#include "plugin/brush/CBrushViewServices.h"
#include "plugin/brush/CQBrush.h"
#include "plugin/brush/CQBrushLinePoints.h"
#include "plugin/brush/CQBrushTextureLock.h"
#include "plugin/brush/CQBrushWeld.h"

namespace {
constexpr int kRedrawAll = COrvexDoc::kRedrawEditViews;

// Gives the index of the first non-zero component, so a view axis such as (0, 0, -1) yields 2; an
// all-zero vector yields 0.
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
    // The perspective view never drags: an unselected handle becomes selected, alone unless
    // control is held; a selected one with control goes back to the map list; a plain click on a
    // selected one does nothing.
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
    // With shift held, only the first vertex handle the pick returns is taken; otherwise every
    // vertex handle under the cursor is selected and carried.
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
    // No vertex handle was hit, so nothing is carried and no drag state is set.
    if (taken.empty())
        return;
    // Clears the m_inDrag flags of any handles carried before, so none stays marked after the new
    // array replaces them.
    ReleaseCarried();
    m_carried.reset(new CQBrushVertex_Manipulator*[taken.size()]);
    for (size_t i = 0; i < taken.size(); ++i) {
        m_carried[i] = taken[i];
        // Marked handles are skipped by the follow loop in OnMouseMove, so a carried vertex is
        // never moved twice in one step.
        taken[i]->m_inDrag = true;
    }
    m_dragCount = int(taken.size());
    m_dragging = true;
    // Resetting these means the first move is never skipped as a repeat, and the first step taken
    // opens a new undo action.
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
        // With snapping on, a move that lands on the same snapped point as the last one does no
        // work.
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
    // The delta is measured from the first carried handle. For example, if it sits at 10 on the
    // horizontal axis and the cursor snaps to 16, dx is 6, and a selected vertex at 40 goes to 46.
    // All carried handles land on the cursor point itself and keep only their third coordinate.
    const vec3& first = *m_carried[0]->m_position;
    const float dx = mx - first[h];
    const float dy = my - first[v];
    // Nothing moves: nothing is recorded or redrawn.
    if (dx == 0.0f && dy == 0.0f)
        return;
    std::vector<Step_t> steps;
    for (int i = 0; i < m_dragCount; ++i) {
        vec3 to = *m_carried[size_t(i)]->m_position;
        to[h] = mx;
        to[v] = my;
        steps.push_back({m_carried[size_t(i)], to});
    }
    // The other selected vertices follow by the same step.
    for (CManipulator* m = doc->GetSelectedManipulatorList()->head; m; m = static_cast<CManipulator*>(m->next))
        if (auto* other = dynamic_cast<CQBrushVertex_Manipulator*>(m); other && !other->m_inDrag && other->m_position) {
            vec3 to = *other->m_position;
            to[h] += dx;
            to[v] += dy;
            steps.push_back({other, to});
        }
    // m_lastX and m_lastY are already updated, so with snapping a refused step is not retried
    // until the snapped point changes.
    if (!MoveVertices(doc, steps, &m_undoOpened))
        return;
    doc->BuildSelectionBounds();
    Sys_RedrawWindows(kRedrawAll);
}

void CQBrushVertex_Manipulator::ReleaseCarried()
{
    // m_carried must hold m_dragCount valid handles whenever the count is above zero.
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
    // The carried handles are released before the weld, because the weld may remake them and their
    // flags could not be cleared afterwards.
    ReleaseCarried();
    if (doc)
        WeldSelectedBrushes(doc);
    // Nothing of this handle is touched past here.
}

// The brushes are gathered first, then each is welded with the prompt on, so the user may be asked
// once for every brush that has touching vertices.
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

bool CQBrushVertex_Manipulator::MoveVertices(COrvexDoc* doc, const std::vector<Step_t>& steps, bool* undoOpened)
{
    // The brushes the step moves, each once, and their vertices before it.
    std::vector<CQBrush*> brushes;
    // Each brush is listed once, by linear search; steps with no handle, brush or position are
    // skipped here and in place alike.
    for (const Step_t& s : steps)
        if (s.handle && s.handle->m_brush && s.handle->m_position &&
            std::find(brushes.begin(), brushes.end(), s.handle->m_brush) == brushes.end())
            brushes.push_back(s.handle->m_brush);
    // These full copies serve three uses: restoring, detecting change, and as the reference shape
    // for UpdateMovedGeometry, FlattenBentFaces and JoinFlatFaces.
    std::vector<std::vector<vec3>> before;
    for (CQBrush* b : brushes)
        before.emplace_back(b->m_vertices.get(), b->m_vertices.get() + b->m_vertexCount);
    const auto place = [&] {
        for (const Step_t& s : steps)
            if (s.handle && s.handle->m_brush && s.handle->m_position)
                *s.handle->m_position = s.to;
    };
    const auto restore = [&] {
        for (size_t i = 0; i < brushes.size(); ++i)
            std::copy(before[i].begin(), before[i].end(), brushes[i]->m_vertices.get());
    };
    // Tried first, so that a step not taken changes and records nothing.
    place();
    // taken becomes true if any coordinate of any brush differs. sound needs every dry-run
    // FlattenBentFaces to pass; once one fails, the && skips the checks of later brushes.
    bool taken = false, sound = true;
    for (size_t i = 0; i < brushes.size(); ++i) {
        const CQBrush& b = *brushes[i];
        for (int v = 0; v < b.m_vertexCount; ++v)
            for (int j = 0; j < 3; ++j)
                taken = taken || b.m_vertices[size_t(v)][j] != before[i][size_t(v)][j];
        sound = sound && brushes[i]->FlattenBentFaces(before[i], false);
    }
    // The vertices are back as they were, so the undo action below is made from the selection
    // before the step.
    restore();
    if (!taken || !sound)
        return false;
    // Only the first taken step of a drag opens an action; later steps of the same drag open none.
    if (!*undoOpened) {
        if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
            action->SetTitle("Vertex Drag");
        *undoOpened = true;
    }
    std::vector<std::unique_ptr<CQBrushLinePointsCarry>> points;
    std::vector<std::unique_ptr<CQBrushTextureLock>> locks;
    // Where each corner exactly is: a corner the step leaves stays where
    // its faces' planes meet, and a face made of corners with whole numbers
    // is written in whole numbers.
    std::vector<std::vector<dvec3>> exact(brushes.size());
    for (size_t i = 0; i < brushes.size(); ++i) {
        // The carries, locks and exact corners are all taken from the brush before place() moves
        // it.
        points.push_back(std::make_unique<CQBrushLinePointsCarry>(*brushes[i]));
        locks.push_back(std::make_unique<CQBrushTextureLock>(*brushes[i]));
        brushes[i]->GetExactCorners(&exact[i]);
    }
    place();
    for (size_t i = 0; i < brushes.size(); ++i) {
        CQBrush& b = *brushes[i];
        b.UpdateMovedGeometry(before[i]);
        b.FlattenBentFaces(before[i], true);
        // A locked texture follows the corners, and every face then shows
        // what its numbers say, which is what the export writes. The lock
        // knows the faces by their places, which the split keeps and the
        // join does not.
        locks[i]->ApplyCorners(b);
        b.JoinFlatFaces(before[i]);
        // A vertex the step moved takes its float position as its exact value, while an unmoved
        // one keeps the exact value it had. The loop stops at the smaller of the two counts.
        for (int v = 0; v < b.m_vertexCount && size_t(v) < exact[i].size(); ++v) {
            const vec3& now = b.m_vertices[size_t(v)];
            const vec3& was = before[i][size_t(v)];
            if (now.x != was.x || now.y != was.y || now.z != was.z)
                exact[i][size_t(v)] = dvec3(now);
        }
        points[i]->ApplyCorners(b, &exact[i]);
    }
    return true;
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
    // In 2D views the box is scaled by the inverse view scale, so it keeps one screen size at any
    // zoom.
    const float size = views.GetViewType(view) == kViewPerspective ? m_boxSize
                                                                     : m_boxSize * views.GetInverseScale(view);
    // Selection takes precedence over hover, and hover over the normal colour.
    const uint32_t colour = IsSelected() ? 0xff0000ffu : (m_hover ? m_hoverColor : m_color);
    // The colour word's four bytes are handed to GL directly as red, green, blue and alpha.
    glColor4ubv(reinterpret_cast<const GLubyte*>(&colour));
    const vec3 half(size * 0.5f, size * 0.5f, size * 0.5f);
    R_DrawBox(*m_position - half, *m_position + half);
}
