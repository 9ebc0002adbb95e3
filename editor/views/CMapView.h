#pragma once
// One map view pane: a 2D orthographic view along a world axis, the 3D
// perspective view or the texture browser. It builds on what the drawing and
// picking read of it (CRenderView: grid, zoom, centre and axes, camera,
// display toggles, the saved OpenGL state of its context), holds what the
// mouse code reads besides, and converts between window and world
// coordinates. The window itself is a host: the Qt widget made by
// the (document, kind, parent) constructor, or any IMapViewHost.
//
// Coordinates are device pixels of the client area, y downward.
#include <memory>

#include "editor/dialogs/IViewParms.h"
#include "editor/render/CRenderView.h"
#include "editor/views/IMapViewHost.h"
#include "foundation/Math.h"

class COrvexDoc;
class CPickObject;
class CShader;
class QWidget;
class CMapViewWidget;
class CViewBatches;
class CObjectMenu;
class CViewParmsMenu;
struct MapViewState;

class CMapView : public CRenderView, public IViewParms {
public:
    // The view kinds are CRenderView's (the view menu names two of them too).
    using CRenderView::kPerspective;
    using CRenderView::kTexture;

    // A view shown in its own Qt OpenGL widget, a child of parent (a plain
    // top-level window when null). Made with new: deleting the widget
    // deletes the view and deleting the view deletes the widget.
    CMapView(COrvexDoc* doc, int kind, QWidget* parent);
    // A view on a host the caller keeps alive as long as the view (tests,
    // other windows).
    CMapView(COrvexDoc* doc, int kind, IMapViewHost& host);
    ~CMapView() override;
    CMapView(const CMapView&) = delete;
    CMapView& operator=(const CMapView&) = delete;

    // The Qt widget of the first constructor; null otherwise.
    QWidget* GetWidget() const;
    IMapViewHost* GetHost() const { return m_pHost; }
    bool HasWindow() const override { return m_pHost != nullptr; }

    using CRenderView::GetGridSize;
    void SetGridSize(float size) override { m_fGridSize = size; }
    using CRenderView::GetGridSnap;
    void SetGridSnap(bool on) override { m_bGridSnap = on; }
    // Ignored for s <= 0; held to 0.0002 .. 5000.
    void SetScale(float s);
    glState_s* GetGLState() { return &m_GLState; }
    void SetViewType(int kind) override;
    using CRenderView::GetViewType;
    void SetLastViewType(int kind) { m_nLastViewType = kind; }
    int GetLastViewType() const { return m_nLastViewType; }
    void RedrawWindow();
    void CalcSize() override;
    bool SwapBuffers() override;
    bool BindGL() override;
    bool UnbindGL() override;
    void WinXYToVec3(float x, float y, vec3* out);
    void MapXYToWinXY(float a, float b, float* x, float* y) const;
    void WinXYToMapXY(float x, float y, float* a, float* b) const;
    void GetWinSelBox(int* minX, int* maxX, int* minY, int* maxY);
    void CenterCursor();
    void KillTrackPicks(CPickObject* pick);

    // Field of view (degrees) and clipping distance, held to ranges the
    // frustum can use.
    void SetFieldOfView(float degrees) override;
    void SetClipDistance(float distance) override;
    static float ClampFieldOfView(float degrees);
    static float ClampClipDistance(float distance);

    // The persisted state, as the native file stores it.
    void GetViewState(MapViewState* out) const;
    // Every field, the drag box cleared, then the kind and the last kind.
    void SetViewState(const MapViewState& state);

    // Window events from the host.
    void OnDraw();
    void OnSize();
    // The host made (or remade) the view's context: the saved state starts
    // again, and drawing data kept in the old context is dropped.
    void OnContextCreated();
    // The host's context is about to go: GL objects of the view are freed
    // while it can still be made current.
    void OnContextLost();
    // The widget is going; the view stays without a window.
    void DetachHost();

    // Mouse and keyboard (CMapViewInput.cpp). flags: the mouse flags of
    // MouseFlags.h; points in client device pixels.
    void OnLButtonDown(int flags, int x, int y);
    void OnLButtonUp(int flags, int x, int y);
    void OnMButtonDown(int flags, int x, int y);
    void OnMButtonUp(int flags, int x, int y);
    void OnRButtonDown(int flags, int x, int y);
    void OnRButtonUp(int flags, int x, int y);
    void OnMouseMove(int flags, int x, int y);
    void OnMouseWheel(int flags, int delta, int x, int y);
    void OnKillFocus();
    // The pointer left the view's window: nothing in it is under the pointer.
    void OnMouseLeave();
    void OnChar(int ch, int repeat);
    // Pick box side in pixels: 10 in the perspective view, 8 in 2D views.
    int PickBoxSize() const { return m_nViewType == kPerspective ? 10 : 8; }

    CViewBatches* GetBatches() override;

    // The view's popup menu (grid, kind, toggles, field of view, clip),
    // opened by a right click in the top-left corner.
    CObjectMenu* GetViewMenu();

    // ---- IViewParms: what the view menu reads and changes ----
    int GetViewType() override { return m_nViewType; }
    void SetViewAndLastType(int kind) override;
    void Repaint() override { RedrawWindow(); }
    bool GetGridVisible() override { return m_bGridVisible; }
    void SetGridVisible(bool visible) override { m_bGridVisible = visible; }
    bool GetGridSnap() override { return m_bGridSnap; }
    float GetGridSize() override { return m_fGridSize; }
    bool GetToggle(Toggle which) override;
    void SetToggle(Toggle which, bool on) override;
    float GetFieldOfView() override { return m_fFOV; }
    float GetClipDistance() override { return m_fClipDistance; }
    int GetFrameViews(IViewParms* views[kViewCount]) override;

    // Dominant component of an axis: its largest-magnitude component.
    static float Dominant(const vec3& axis);
    // The 2D axes of a 2D kind (left, up, forward); false for other kinds.
    static bool AxesForKind(int kind, vec3* left, vec3* up, vec3* forward);

    // ---- members read directly by the mouse code, besides CRenderView's ----
    bool m_bCameraDrag = false;
    uint32_t m_nLastClickTime = 0;
    // Where the last left click was and the track segment it hit (compared
    // only, never followed: the segment may be gone).
    int m_nLastClickX = 0, m_nLastClickY = 0;
    const CPickObject* m_pLastClickSegment = nullptr;
    bool m_bHoldsContext = false;  // the view's context is made current outside painting
    bool m_bPainting = false;
    bool m_bPivotChosen = false, m_bPivotShift = false, m_bOrbit = false;
    bool m_bBoxSelect = false, m_bBoxDeselect = false, m_bBoxKeep = false;
    int m_nLastViewType = 0;
    vec3 m_vPivot;
    CPickObject* m_pCapturedPick = nullptr;
    CPickObject* m_pHoveredPick = nullptr;
    bool m_bOwnCursor = false;
    int m_nOwnCursor = 0;          // cursor table index while m_bOwnCursor
    bool m_bPaintUndoOpen = false;  // a "Paint Selection" step exists for this press

private:
    void Init(int kind);
    // Mouse helpers (CMapViewInput.cpp).
    void EndHover();
    void HoverUpdate(CPickObject* pick, int flags, int x, int y);
    void StartBox(int flags, bool repaint);
    void FinishBox();
    void PaintFromBrowser(CShader* shader);
    void CameraDrag2D(int x, int y);
    void CameraDrag3D(int flags, int x, int y);
    void TextureScrollDrag(int y);
    IMapViewHost* m_pHost;
    CMapViewWidget* m_pWidget = nullptr;
    bool m_bDeleting = false;
    std::unique_ptr<CViewBatches> m_pBatches;
    std::unique_ptr<CViewParmsMenu> m_pViewMenu;
    friend class CMapViewWidget;
};
