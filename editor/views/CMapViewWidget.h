#pragma once
// The Qt window of a map view: an OpenGL widget on the renderer's one surface
// format, its context shared with the application context. It hands paints,
// sizes and context changes to its CMapView and serves as its host.
#include <QOpenGLWidget>

#include "editor/views/IMapViewHost.h"

class CMapView;

class CMapViewWidget final : public QOpenGLWidget, public IMapViewHost {
public:
    // The widget owns the view from here on (see CMapView).
    CMapViewWidget(CMapView* view, QWidget* parent);
    ~CMapViewWidget() override;

    CMapView* GetView() const { return m_pView; }
    // Called by the view while it is being deleted.
    void ForgetView() { m_pView = nullptr; }

    void GetClientSize(int* width, int* height) override;
    void RepaintNow() override;
    bool MakeCurrent() override;
    void DoneCurrent() override;
    void SetCursorPos(int x, int y) override;
    void ShowArrowCursor() override;
    void ReleaseCapture() override;

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;

private:
    CMapView* m_pView;
};
