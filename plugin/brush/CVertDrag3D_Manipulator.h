#pragma once
// One of the three axis arrows of the 3D view that move every selected
// vertex handle along its axis; the game makes them while vertices are
// edited and keeps their origin at the centre of the selected vertices.
//
// The editor's 3D axis handle, which turns vertical mouse travel into a
// drag along the axis, does not exist yet: this handle carries the arrow's
// own fields and answers OnDrag, the step that handle calls, so the game
// and the tests drive it now; once it exists this class derives from it.
#include <cstdint>

#include "editor/model/CManipulator.h"
#include "foundation/CString.h"
#include "foundation/Math.h"

class CVertDrag3D_Manipulator : public CManipulator {
public:
    static constexpr float kArrowLength = 64.0f;
    static constexpr uint32_t kHoverColor = 0xff4de6f2u;
    // A snapped step this small on every axis is no step.
    static constexpr float kZeroStep = 0.00001f;

    CVertDrag3D_Manipulator(const char* label, const vec3& axis, uint32_t colour);
    ~CVertDrag3D_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    // One step of the drag: every selected vertex handle moves by delta
    // (snapped when the view snaps). False when the step is zero.
    bool OnDrag(CMapView* view, int flags, const vec3& delta);

    CString m_label;
    vec3 m_axis;
    uint32_t m_color;
    uint32_t m_hoverColor = kHoverColor;
    float m_arrowLength = kArrowLength;
    // The centre of the selected vertices (the game keeps it current).
    vec3 m_origin;
    bool m_hover = false;
    bool m_undoOpened = false;
};
