#pragma once
// The Qt window of a map view: an OpenGL widget on the renderer's one surface
// format, its context shared with the application context. It hands paints,
// sizes and context changes to its CMapView and serves as its host.
#include <QOpenGLWidget>

class QSinglePointEvent;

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
    float PixelRatio() override { return float(devicePixelRatioF()); }
    void RepaintNow() override;
    bool MakeCurrent() override;
    void DoneCurrent() override;
    void SetCursorPos(int x, int y) override;
    void ShowArrowCursor() override;
    void ReleaseCapture() override;
    // Mouse input (CMapViewWidgetInput.cpp).
    void SetCapture() override;
    void SetCursorHidden(bool hidden) override;
    void SetCursorShape(int index) override;
    void TakeFocus() override;
    // Whether the pointer can be moved by the program. Where it cannot
    // (Wayland), a drag that re-centres the cursor runs on relative motion:
    // the view sees the centre plus the pointer's travel since the re-centre.
    static bool PointerWarps();
    static void SetPointerWarps(bool warps);
    // Qt says nothing of a move that puts the pointer back where its last
    // move event was, as the pointer's travel after a re-centre often does:
    // while the pointer is warped, each pointer event of the window system
    // (and each re-centre) has the pointer read once more when the events
    // queued by then are handled.
    void CatchUpLater();

protected:
    void initializeGL() override;
    void paintGL() override;
    void resizeGL(int w, int h) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The view's point (device pixels) for the pointer of an event.
    QPoint ViewPoint(const QSinglePointEvent* event);
    QPoint ReadViewPoint(const QSinglePointEvent* event);
    // Whether an event came from the window system (through the widget's
    // window) rather than being sent to the widget by the program; watched
    // from the first widget made on.
    static void WatchWindowSystemMouse();
    static bool TakeWindowSystemEvent(const QPointF& global, QPointF* exact);
    // This widget's drag has the pointer warped from now on.
    void SetWarped();
    void StartRelativeMotion(int x, int y);
    // Where the server's pointer is, in its own (device) pixels of the
    // screen; false where the server cannot be asked (not X11).
    bool ServerPointer(QPoint* device) const;
    // Once the events queued now are handled: a change of size and back,
    // which gives the widget a new framebuffer the window composes.
    void RenewFramebufferLater();
    CMapView* m_pView;
    QMetaObject::Connection m_contextLost;
    bool m_bRelative = false;
    // Where the pointer was last put (on the screen, logical, as the window
    // system rounds it) and the view's point it stands for (device pixels).
    bool m_bWarped = false;
    QPointF m_warpLanding;
    QPoint m_warpBase;
    // Where it landed as the server tells it (device pixels of the screen).
    bool m_bLandingKnown = false;
    QPoint m_warpLandingDevice;
    // The point last given to the view, and whether it was read from the
    // server's pointer (so that a re-centre can move the pointer back by
    // exactly what the view took of its travel).
    QPoint m_lastViewPoint;
    bool m_bLastFromServer = false;
    // The flags of the last mouse event.
    int m_nLastFlags = 0;
    bool m_bCatchUpQueued = false;
    QPointF m_lastPointer;
    QPointF m_relativeAnchor;
    QPoint m_relativeBase;
    bool m_bPainted = false;
    bool m_bHiddenAfterPaint = false;
    bool m_bRenewQueued = false;
};
