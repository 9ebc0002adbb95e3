#pragma once
// One of the three axis arrows of the 3D view that move every selected
// vertex handle along its axis; the game makes them while vertices are
// edited and keeps their origin at the centre of the selected vertices. The
// editor's arrow handle turns the mouse travel into OnDrag steps.
#include <cstdint>

#include "editor/views/CVec3D_Manipulator.h"
#include "foundation/Math.h"

class CVertDrag3D_Manipulator : public CVec3D_Manipulator {
public:
    static constexpr float kArrowLength = 64.0f;
    static constexpr uint32_t kHoverColor = 0xff4de6f2u;
    // A snapped step this small on every axis is no step.
    static constexpr float kZeroStep = 0.00001f;

    CVertDrag3D_Manipulator(const char* label, const vec3& axis, uint32_t colour);
    ~CVertDrag3D_Manipulator() override;
    // The arrow stands on its own origin, so a copy would stand on another's.
    CVertDrag3D_Manipulator(const CVertDrag3D_Manipulator&) = delete;
    CVertDrag3D_Manipulator& operator=(const CVertDrag3D_Manipulator&) = delete;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    // One step of the drag: every selected vertex handle moves by *delta
    // (snapped when the view snaps). False when the step is zero, so the
    // travel keeps adding up.
    bool OnDrag(CMapView* view, int flags, vec3* delta) override;

    // The centre of the selected vertices (the game keeps it current); the
    // arrow's origin.
    vec3 m_origin;
    bool m_undoOpened = false;
};
