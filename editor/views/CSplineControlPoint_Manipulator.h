#pragma once
// The handle on one control point of a spline track: a small box that a 2D
// view drags in its plane, and that, when pressed in any view, gets the
// three axis arrows of the perspective view. Tangent handles draw their
// lines to the joint and to the opposite tangent.
#include <cstdint>

#include "editor/model/CManipulator.h"
#include "editor/model/Spline.h"

class CSplineTrack;

class CSplineControlPoint_Manipulator : public CManipulator {
public:
    CSplineControlPoint_Manipulator(CSplineTrack* track, const SplineControlPointLinks& links);
    ~CSplineControlPoint_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;

    // The move rule, then the document's bounds and a redraw.
    void MovePoint(COrvexDoc* doc, const vec3& p);
    // Opens the drag's one undo step on the first real move.
    static void OpenUndo(COrvexDoc* doc, bool* opened);

    bool m_bHover = false;
    bool m_bUndoOpened = false;
    bool m_bDragging = false;
    float m_fSize = 7.0f;
    uint32_t m_nColour = 0xFFFF00FFu;
    uint32_t m_nHoverColour = 0xFF00FFFFu;
    SplineControlPointLinks m_Links;
    CSplineTrack* m_pTrack;
};
