#pragma once
// What the document needs from the four map views of its frame. The child
// frame implements it and hands it to COrvexDoc::SetViews; a document
// without views (tests, before the frame exists) skips every view step.
#include "foundation/Math.h"

class CPickObject;
class CMapView;

class IDocViews {
public:
    static constexpr int kViewCount = 4;

    virtual ~IDocViews() = default;
    // View-kind bit of view i (1 perspective ... 128 texture), 0 for none.
    virtual int GetViewKind(int index) = 0;
    // The perspective view's camera axes, a 2D view's view axes.
    virtual void GetViewAxes(int index, vec3* left, vec3* up) = 0;
    // Perspective view: places the camera (angles in degrees).
    virtual void SetCamera(int index, const vec3& position, const vec3& angles) = 0;
    // 2D view: the centre in the view's own horizontal and vertical
    // coordinates, followed by the view's size calculation.
    virtual void SetViewCentre(int index, float horizontal, float vertical) = 0;
    // Repaints view i at once.
    virtual void RedrawNow(int index) = 0;
    // Index of the active view, -1 when the frame has none.
    virtual int GetActiveView() = 0;
    // The view the mouse pointer was last over, where a paste goes (a
    // keyboard focus change does not move it); the active view while the
    // pointer has been over none.
    virtual int GetPointerView() { return GetActiveView(); }
    // Every view forgets the pick wherever it tracks it.
    virtual void KillTrackPicks(CPickObject* pick) = 0;
    // Field of view of view i in degrees (used by perspective views).
    virtual void SetFieldOfView(int index, float degrees) { (void)index, (void)degrees; }
    // The perspective view i's camera angles in degrees (its orientation's
    // offset plus the angles last set); false when it has none to give.
    virtual bool GetCameraAngles(int index, vec3* angles) { (void)index, (void)angles; return false; }
    // The map view of pane i, null when the frame has none there.
    virtual CMapView* GetMapView(int index) { (void)index; return nullptr; }
    // View i's grid, whether it snaps to it, and the map point under its
    // last mouse position (CMapView::WinXYToVec3).
    virtual float GetGridSize(int index) { (void)index; return 16.0f; }
    virtual bool GetGridSnap(int index) { (void)index; return false; }
    virtual vec3 GetMousePoint(int index) { (void)index; return vec3(); }
};
