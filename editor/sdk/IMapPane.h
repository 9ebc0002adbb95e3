#pragma once
// One pane of a child frame: a map view of one kind (perspective, a 2D view
// or the texture browser) as the frame, the native file and the Sys_
// services use it. The map views implement it over CMapView; until a pane
// factory for them is installed, panes are plain placeholders.
#include "foundation/Math.h"

class CMapView;
class COrvexDoc;
class CPickObject;
class CShader;
class QWidget;
struct MapViewState;

class IMapPane {
public:
    virtual ~IMapPane() = default;

    virtual QWidget* Widget() = 0;
    // The map view this pane is; null for a pane that is no map view.
    virtual CMapView* View() = 0;
    virtual COrvexDoc* GetDocument() = 0;

    // View-kind bit (1 perspective, 2 front, 4 back, 8 left, 16 right, 32
    // top, 64 bottom, 128 texture).
    virtual int GetViewKind() = 0;
    virtual void SetViewKind(int kind) = 0;
    virtual void GetViewState(MapViewState* out) = 0;
    virtual void SetViewState(const MapViewState& state) = 0;

    // Repaints at once, before returning.
    virtual void RedrawNow() = 0;
    // The perspective view's camera axes, a 2D view's view axes.
    virtual void GetViewAxes(vec3* left, vec3* up) = 0;
    virtual void SetCamera(const vec3& position, const vec3& angles) = 0;
    // 2D view: centre in the view's horizontal and vertical map coordinates.
    virtual void SetViewCentre(float horizontal, float vertical) = 0;
    virtual void GetViewCentre(float* horizontal, float* vertical) = 0;
    virtual void SetFieldOfView(float degrees) = 0;
    virtual void KillTrackPicks(CPickObject* pick) = 0;

    // Texture browser scroll position; scrolling to show a shader.
    virtual void SetTextureScroll(float position) = 0;
    virtual void AdjustToViewTexture(CShader* shader) = 0;

    // Map units one window pixel covers (the inverse of the 2D scale).
    virtual float UnitsPerPixel() = 0;
    virtual bool GetGridSnap() = 0;
    virtual float GetGridSize() = 0;
    // The point under window point x, y: in the map plane of a 2D view, in
    // the camera plane of the perspective view.
    virtual vec3 WinXYToVec3(int x, int y) = 0;
    // The camera's forward direction (perspective view).
    virtual vec3 GetForward() = 0;
    // The cursor the view shows from its next cursor update: an index of
    // the Sys_ cursor table 1..9, or -1 for none (arrow at once).
    virtual void SetStoredCursor(int index) = 0;
};

// Makes the panes of a child frame. Installed at start-up; the default makes
// placeholders.
class IMapPaneFactory {
public:
    virtual ~IMapPaneFactory() = default;
    // A new pane of the given kind for doc, its widget a child of parent.
    virtual IMapPane* MakePane(COrvexDoc* doc, int viewKind, QWidget* parent) = 0;
};

// Installs the factory (null restores the placeholder one); answers the
// previous one. The caller keeps the factory alive while it is installed.
IMapPaneFactory* Sys_SetMapPaneFactory(IMapPaneFactory* factory);
IMapPaneFactory* Sys_GetMapPaneFactory();

// Every pane that exists, so that the services taking a CMapView* find the
// pane that is that view. Child frames register their panes for their life.
void Sys_RegisterPane(IMapPane* pane);
void Sys_UnregisterPane(IMapPane* pane);
// The pane whose View() is view; null for none (also for a null view).
IMapPane* Sys_PaneForView(CMapView* view);
