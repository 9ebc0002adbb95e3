#include "editor/views/CSelScale3D_Manipulator.h"

#include <cmath>

#include "editor/sdk/SysServices.h"
#include "editor/model/CGenericUndoRedoAction.h"
#include "editor/model/COrvexDoc.h"
#include "foundation/EditMap.h"
#include "editor/views/CMapView.h"
#include "editor/views/IViewServices.h"

namespace {
constexpr int kRedrawPerspective = 1;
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
    const double grid = view->GetGridSize();
    // The world axis the arrow points along, and which way.
    int k = 0;
    for (int i = 1; i < 3; ++i)
        if (std::fabs(m_vAxis[i]) > std::fabs(m_vAxis[k]))
            k = i;
    const double way = m_vAxis[k] > 0 ? 1.0 : -1.0;
    const double travel = double((*delta)[k]);  // along the world axis
    if (std::fabs(travel) <= 0.00001)
        return false;

    // In doubles from the exact bounds: the side the arrow points from moves
    // by the travel, onto the grid when snapping; the other side stays, the
    // scale's centre, and keeps its numbers.
    dvec3 lo, hi;
    doc->GetExactSelBounds(&lo, &hi);
    const double side = way > 0 ? hi[k] : lo[k];
    const double anchor = way > 0 ? lo[k] : hi[k];
    double moved = DecimalSum(side, travel);
    if (snap && grid > 0) {
        moved = std::floor(moved / grid + 0.5) * grid;
        // An off-grid side goes to a grid line only the way the pointer went.
        if (!((moved - side) * travel > 0))
            return false;
    }
    const double oldSize = hi[k] - lo[k];
    if (!(oldSize > 0)) {
        // A flat selection stays flat: it moves by half the travel, as the
        // scale of a side of no size about its middle would.
        if (!m_bDragStarted) {
            if (CGenericUndoRedoAction* action = doc->GenericUndoRedoFromSelection())
                action->SetTitle("Scale");
            m_bDragStarted = true;
        }
        dvec3 half(0, 0, 0);
        half[k] = (moved - side) / 2;
        doc->GetSelectedObjectList()->WalkList(Sys_Move, &half, doc);
        doc->BuildSelectionBounds();
        Sys_RedrawWindows(COrvexDoc::kRedrawEditViews);
        return true;
    }
    double size = (moved - anchor) * way;
    // A side never gets smaller than one unit (one grid cell when snapping),
    // so nothing is flattened or turned inside out.
    const double minSize = snap ? grid : 1.0;
    if (size < oldSize && size < minSize) {
        if (snap || oldSize <= minSize)
            size = oldSize;
        else
            size = minSize;
        moved = size == oldSize ? side : anchor + way * size;
    }
    dvec3 scale(1, 1, 1), centre = (lo + hi) * 0.5, newLo = lo, newHi = hi;
    scale[k] = size / oldSize;
    centre[k] = anchor;
    (way > 0 ? newHi : newLo)[k] = moved;
    View_ScaleSelectionAbout(doc, &m_bDragStarted, scale, centre, newLo, newHi);
    return true;
}
