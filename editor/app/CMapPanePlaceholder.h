#pragma once
// A pane that keeps a view's stored state and draws a plain label: what a
// child frame shows where no map view is installed, and what the frame and
// services are tested against.
#include <QWidget>

#include "editor/sdk/IMapPane.h"
#include "editor/model/OrvexMap.h"

class CMapPanePlaceholder final : public QWidget, public IMapPane {
public:
    CMapPanePlaceholder(COrvexDoc* doc, int viewKind, QWidget* parent);

    QWidget* Widget() override { return this; }
    CMapView* View() override { return nullptr; }
    COrvexDoc* GetDocument() override { return m_doc; }
    int GetViewKind() override { return m_state.viewKind; }
    void SetViewKind(int kind) override;
    void GetViewState(MapViewState* out) override { *out = m_state; }
    void SetViewState(const MapViewState& state) override;
    void RedrawNow() override { repaint(); }
    void GetViewAxes(vec3* left, vec3* up) override;
    void SetCamera(const vec3& position, const vec3& angles) override;
    void SetViewCentre(float horizontal, float vertical) override;
    void GetViewCentre(float* horizontal, float* vertical) override;
    void SetFieldOfView(float degrees) override { m_state.fov = degrees; }
    void KillTrackPicks(CPickObject*) override {}
    void SetTextureScroll(float position) override { m_state.textureScroll = position; }
    void AdjustToViewTexture(CShader*) override {}
    float UnitsPerPixel() override;
    bool GetGridSnap() override { return m_state.gridSnap; }
    float GetGridSize() override { return m_state.gridSize; }
    vec3 WinXYToVec3(int x, int y) override;
    vec3 GetForward() override;
    void SetStoredCursor(int index) override { m_cursor = index; }

    int StoredCursor() const { return m_cursor; }
    // Paint events received, for tests that count repaints.
    int PaintCount() const { return m_paints; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    COrvexDoc* m_doc;
    MapViewState m_state;
    int m_cursor = -1;
    int m_paints = 0;
};
