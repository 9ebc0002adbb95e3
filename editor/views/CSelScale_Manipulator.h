#pragma once
// The small boxes at the selection's corners and edge midpoints in the 2D
// views. Dragging one moves that corner or edge with the mouse while the
// opposite side stays; it never crosses the opposite side. One drag is one
// undo step.
#include <cstdint>

#include "editor/model/CManipulator.h"
#include "foundation/Math.h"

class CSelScale_Manipulator : public CManipulator {
public:
    CSelScale_Manipulator();
    ~CSelScale_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    // Its box, so the views pick it on the processor.
    bool GetDrawnShape(CMapView* view, DrawnShape* out) override;

    vec3 Origin() const { return vec3(m_pOriginX->x, m_pOriginY->y, m_pOriginZ->z); }
    // The cursor table index for this handle in a view: 6 and 7 the
    // diagonals, 8 horizontal, 9 vertical; 0 when the handle has no
    // direction in the view.
    int CursorFor(const CMapView* view) const;

    bool m_bHover = false;
    bool m_bScaling = false;
    bool m_bUndoStarted = false;
    bool m_bConstantPixelSize = true;
    float m_fBoxSize = 6.0f;
    vec3 m_vDirection;
    const vec3* m_pOriginX;
    const vec3* m_pOriginY;
    const vec3* m_pOriginZ;
    uint32_t m_nColour = 0;
    uint32_t m_nHoverColour = 0;
};
