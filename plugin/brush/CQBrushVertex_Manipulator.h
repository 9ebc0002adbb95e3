#pragma once
// A box on one vertex of a selected brush in vertex-edit mode, which the user
// selects and drags ("Vertex Drag"). Its position points into the brush's
// vertex array, so whatever replaces that array removes and remakes the
// handles first. The document's handle lists own it.
#include <cstdint>
#include <memory>
#include <vector>

#include "editor/model/CManipulator.h"
#include "foundation/Math.h"

class CQBrush;
class COrvexDoc;

class CQBrushVertex_Manipulator : public CManipulator {
public:
    // Every view kind but the texture view.
    static constexpr int kViewMask = -129;
    static constexpr float kBoxSize = 5.0f;
    // Colour words hold red, green, blue, alpha bytes in memory order.
    static constexpr uint32_t kColor = 0xff00ff00u;
    static constexpr uint32_t kHoverColor = 0xff4de6f2u;
    // Vertices this close after a drag are welded (when the user agrees).
    static constexpr float kWeldDistance = 0.99f;

    CQBrushVertex_Manipulator(CQBrush* brush, vec3* position);
    ~CQBrushVertex_Manipulator() override;

    void OnMouseDown(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseUp(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseMove(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseEnter(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnMouseLeave(CMapView* view, int x, int y, int flags, CPickObject* pick) override;
    void OnDraw(CMapView* view) override;

    // One step of a vertex drag: each handle's vertex to its place. A face
    // the step bends is split into flat faces (CQBrush::FlattenBentFaces),
    // so the export writes the faces the views show; a step that would
    // leave some brush no convex solid is not taken (false, nothing moves).
    // The first step taken opens the "Vertex Drag" undo action (*undoOpened).
    struct Step_t {
        CQBrushVertex_Manipulator* handle;
        vec3 to;
    };
    static bool MoveVertices(COrvexDoc* doc, const std::vector<Step_t>& steps, bool* undoOpened);
    // After a drag: every selected brush of doc is welded (asking first).
    // The handles of a welded brush are remade, the caller's included.
    static void WeldSelectedBrushes(COrvexDoc* doc);

    float m_boxSize = kBoxSize;  // pixels in 2D views, units in the perspective view
    vec3* m_position = nullptr;
    uint32_t m_color = kColor;
    uint32_t m_hoverColor = kHoverColor;
    CQBrush* m_brush = nullptr;
    bool m_hover = false;
    bool m_dragging = false;
    bool m_inDrag = false;
    bool m_snappedPointKnown = false;
    bool m_undoOpened = false;
    int m_dragCount = 0;
    float m_lastX = 0.0f;
    float m_lastY = 0.0f;
    // The handles a drag started on this one carries.
    std::unique_ptr<CQBrushVertex_Manipulator*[]> m_carried;

private:
    void ReleaseCarried();
};
