#pragma once
// A child frame's pane that is a real map view: the IMapPane the frame, the
// native file and the Sys_ services use, over a CMapView shown in its own
// OpenGL widget. The widget is a child of the pane's parent and owns the
// view; the pane is a child object of the widget and goes with it.
#include <QObject>

#include "editor/sdk/IMapPane.h"

class CMapView;

class CMapViewPane final : public QObject, public IMapPane {
public:
    CMapViewPane(COrvexDoc* doc, int viewKind, QWidget* parent);
    ~CMapViewPane() override;

    QWidget* Widget() override;
    CMapView* View() override { return m_view; }
    COrvexDoc* GetDocument() override;
    int GetViewKind() override;
    void SetViewKind(int kind) override;
    void GetViewState(MapViewState* out) override;
    void SetViewState(const MapViewState& state) override;
    void RedrawNow() override;
    void GetViewAxes(vec3* left, vec3* up) override;
    void SetCamera(const vec3& position, const vec3& angles) override;
    void SetViewCentre(float horizontal, float vertical) override;
    void GetViewCentre(float* horizontal, float* vertical) override;
    void SetFieldOfView(float degrees) override;
    void KillTrackPicks(CPickObject* pick) override;
    void SetTextureScroll(float position) override;
    void AdjustToViewTexture(CShader* shader) override;
    float UnitsPerPixel() override;
    bool GetGridSnap() override;
    float GetGridSize() override;
    vec3 WinXYToVec3(int x, int y) override;
    vec3 GetForward() override;
    void SetStoredCursor(int index) override;

    // Paint events the view's widget received, and the redraws the pane was
    // asked for (tests count both; the window system adds paints of its own).
    int PaintCount() const { return m_paints; }
    int RedrawRequestCount() const { return m_redrawRequests; }

    // The factory of these panes, installed at start-up.
    static IMapPaneFactory* Factory();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CMapView* m_view;
    int m_paints = 0;
    int m_redrawRequests = 0;
};
