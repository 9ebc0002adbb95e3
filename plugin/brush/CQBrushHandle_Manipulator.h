#pragma once
// The small cross at a brush's centre in the 2D views, by which an unselected
// brush is picked, selected, rubber-band dragged and given its popup menu.
// The brush makes it when it is added to the map or shown; the document's
// handle lists own it.
#include "editor/model/CManipulator.h"
#include "foundation/Math.h"

class CQBrush;

class CQBrushHandle_Manipulator : public CManipulator {
public:
    // Every view kind but the perspective and texture views.
    static constexpr int kViewMask = -130;
    // Half the cross, in pixels; drawn this far off the selection centre
    // when the editor's own selection handle stands there.
    static constexpr float kHalfSize = 4.0f;
    static constexpr float kCentreOffset = 16.0f;

    explicit CQBrushHandle_Manipulator(CQBrush* brush);
    ~CQBrushHandle_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    bool OnPopupMenu(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;
    // The cross's two segments, so the views pick and draw all crosses at once.
    bool GetDrawnShape(CMapView* view, DrawnShape* out) override;
    CMapObject* GetSelectTarget() override;

    // The cross as drawn: its centre and its two segments' ends.
    void CrossGeometry(CMapView* view, vec3 ends[4]) const;
    // Blue under the mouse, red when its brush is selected, else green.
    uint32_t CrossColour() const;

    CQBrush* m_brush = nullptr;
    bool m_hover = false;
    bool m_armed = false;  // a press started a selection drag on it
    bool m_moved = false;  // that drag moved the selection
};
