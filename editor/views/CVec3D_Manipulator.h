#pragma once
// An arrow handle of the perspective view along one axis. Vertical mouse
// travel from the view's centre line becomes a movement along the axis,
// which OnDrag applies; the cursor is hidden during the drag and put back on
// the centre each time a movement is applied. The selection handles, the
// game's brush handles and the spline handles derive from it.
#include <cstdint>

#include "editor/model/CManipulator.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CVec3D_Manipulator : public CManipulator {
public:
    CVec3D_Manipulator();
    CVec3D_Manipulator(const CVec3D_Manipulator&) = default;
    ~CVec3D_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    // Applies a drag of delta (travel in pixels along the axis); true asks
    // the view to put the cursor back on its centre.
    virtual bool OnDrag(CMapView* view, int flags, vec3* delta) = 0;

    vec3 Origin() const { return vec3(m_pOriginX->x, m_pOriginY->y, m_pOriginZ->z); }
    vec3 Tip() const { return Origin() + m_vAxis * m_fLength; }
    // The world axis along which the handle's axis is smallest, made
    // perpendicular to it: one side of the arrow head.
    static vec3 Perpendicular(const vec3& axis);

    float m_fLength = 0.0f;
    uint32_t m_nColour = 0;
    uint32_t m_nHoverColour = 0;
    CString m_strLabel;
    vec3 m_vAxis;
    const vec3* m_pOriginX;
    const vec3* m_pOriginY;
    const vec3* m_pOriginZ;
    bool m_bHover = false;
};
