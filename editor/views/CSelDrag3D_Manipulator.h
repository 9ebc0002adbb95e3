#pragma once
// The perspective view's move arrows along the world axes at the selection
// centre. A plain drag moves the selection along the arrow (snapped to the
// view's grid when it snaps); Shift at the first movement moves copies; Ctrl
// at the press turns the selection about the arrow's direction instead, in
// 15-degree steps unless Shift is held, all about the selection's centre at
// the drag's start. One drag is one undo step.
#include "editor/views/CVec3D_Manipulator.h"
#include "foundation/dvec3.h"

class CSelDrag3D_Manipulator : public CVec3D_Manipulator {
public:
    CSelDrag3D_Manipulator() = default;
    ~CSelDrag3D_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    bool OnDrag(CMapView* view, int flags, vec3* delta) override;

    bool m_bDragStarted = false;
    bool m_bRotate = false;
    // What a rotating drag turns about, from its first step on.
    dvec3 m_vTurnCentre;

private:
    bool Rotate(COrvexDoc* doc, int flags, const vec3& delta);
    bool Move(CMapView* view, COrvexDoc* doc, int flags, const vec3& delta);
};
