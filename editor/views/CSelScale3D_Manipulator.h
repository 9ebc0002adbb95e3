#pragma once
// The perspective view's scale arrows on the six sides of the selection's
// handle box: dragging one moves that side of the selection along the arrow
// while the opposite side stays. One drag is one undo step.
#include "editor/views/CVec3D_Manipulator.h"

class CSelScale3D_Manipulator : public CVec3D_Manipulator {
public:
    CSelScale3D_Manipulator() = default;
    ~CSelScale3D_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnDrag(CMapView* view, int flags, vec3* delta) override;

    bool m_bDragStarted = false;
};
