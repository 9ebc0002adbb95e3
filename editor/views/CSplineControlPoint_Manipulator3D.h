#pragma once
// One axis arrow of the selected spline control point in the perspective
// view; its origin is the control point itself, so the arrows follow it.
#include "editor/views/CVec3D_Manipulator.h"

class CSplineControlPoint_Manipulator;

class CSplineControlPoint_Manipulator3D : public CVec3D_Manipulator {
public:
    // axis 0, 1 or 2: X, Y or Z with its colour and label.
    CSplineControlPoint_Manipulator3D(CSplineControlPoint_Manipulator* owner, int axis);
    ~CSplineControlPoint_Manipulator3D() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnDrag(CMapView* view, int flags, vec3* delta) override;

    bool m_bUndoOpened = false;
    CSplineControlPoint_Manipulator* m_pOwner;
};
