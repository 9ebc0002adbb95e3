#include "editor/views/CMapViewWidget.h"

#include <QCursor>
#include <QGuiApplication>
#include <QOpenGLContext>
#include <QResizeEvent>
#include <QScreen>

#include <xcb/xcb.h>

#include <cstdlib>

#include "editor/render/RGLContext.h"
#include "editor/views/CMapView.h"

CMapViewWidget::CMapViewWidget(CMapView* view, QWidget* parent) : QOpenGLWidget(parent), m_pView(view)
{
    setFormat(R_glSurfaceFormat());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
    WatchWindowSystemMouse();
}

CMapViewWidget::~CMapViewWidget()
{
    // The context goes in the base class's destructor, after this class is
    // gone: its signal must not reach this object any more.
    QObject::disconnect(m_contextLost);
    if (CMapView* view = m_pView) {
        m_pView = nullptr;
        makeCurrent();
        view->m_bPainting = true;  // current here: its GL objects are freed in this context
        view->OnContextLost();
        view->m_bPainting = false;
        doneCurrent();
        view->DetachHost();
        delete view;
    }
}

void CMapViewWidget::GetClientSize(int* width, int* height)
{
    const qreal dpr = devicePixelRatioF();
    *width = int(this->width() * dpr);
    *height = int(this->height() * dpr);
}

void CMapViewWidget::RepaintNow() { repaint(); }

bool CMapViewWidget::MakeCurrent()
{
    if (!context())
        return false;
    makeCurrent();
    return QOpenGLContext::currentContext() == context();
}

void CMapViewWidget::DoneCurrent() { doneCurrent(); }

void CMapViewWidget::SetCursorPos(int x, int y)
{
    if (!PointerWarps()) {
        StartRelativeMotion(x, y);
        return;
    }
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (m_bWarped && m_bLandingKnown && m_bLastFromServer && c) {
        // Put back by what the view took of the travel it read, relative to
        // wherever the pointer is by now: what it moved since the read (while
        // the view drew, or in moves still queued) stays travel to come.
        const QPoint back = QPoint(x, y) - m_lastViewPoint;
        if (!back.isNull()) {
            xcb_warp_pointer(c, XCB_NONE, XCB_NONE, 0, 0, 0, 0, int16_t(back.x()), int16_t(back.y()));
            xcb_flush(c);
        }
        m_warpLandingDevice += QPoint(x, y) - m_warpBase;
        m_warpBase = QPoint(x, y);
        m_lastViewPoint = m_warpBase;
        CatchUpLater();
        return;
    }
    // The pointer is put on a whole logical point, the one nearest the
    // view's point, and lands on a device pixel of the window system's
    // rounding; until the cursor shows again the view is told its point plus
    // the pointer's travel from where it landed (see ViewPoint).
    const qreal dpr = devicePixelRatioF();
    const QPoint global = mapToGlobal(QPoint(qRound(x / dpr), qRound(y / dpr)));
    QCursor::setPos(global);
    m_bWarped = true;
    SetWarped();
    m_warpBase = QPoint(x, y);
    m_lastViewPoint = m_warpBase;
    // Asked after the move: where the move left the pointer.
    m_bLandingKnown = ServerPointer(&m_warpLandingDevice);
    m_bLastFromServer = m_bLandingKnown;
    const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
    m_warpLanding = QPointF((global - origin) * dpr) / dpr + QPointF(origin);
    if (m_bLandingKnown)
        CatchUpLater();
}

void CMapViewWidget::CatchUpLater()
{
    if (m_bCatchUpQueued)
        return;
    m_bCatchUpQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bCatchUpQueued = false;
            QPoint device;
            if (!m_pView || !m_bWarped || !m_bLandingKnown || !ServerPointer(&device))
                return;
            const QPoint at = m_warpBase + (device - m_warpLandingDevice);
            if (at == m_lastViewPoint)
                return;
            m_lastViewPoint = at;
            m_bLastFromServer = true;
            m_pView->OnMouseMove(m_nLastFlags, at.x(), at.y());
        },
        Qt::QueuedConnection);
}

bool CMapViewWidget::ServerPointer(QPoint* device) const
{
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    // On the application's own connection, so the answer comes after every
    // request made before it (the moves of the pointer among them).
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    xcb_query_pointer_reply_t* reply = xcb_query_pointer_reply(c, xcb_query_pointer(c, root), nullptr);
    if (!reply)
        return false;
    *device = QPoint(reply->root_x, reply->root_y);
    std::free(reply);
    return true;
}

void CMapViewWidget::ShowArrowCursor() { setCursor(Qt::ArrowCursor); }

void CMapViewWidget::ReleaseCapture()
{
    if (mouseGrabber() == this)
        releaseMouse();
}

void CMapViewWidget::initializeGL()
{
    // Called again whenever Qt makes a new context (a new parent, a new
    // screen): whatever the view knew of the old one no longer holds.
    if (!m_pView)
        return;
    m_pView->OnContextCreated();
    QObject::disconnect(m_contextLost);
    m_contextLost = QObject::connect(context(), &QOpenGLContext::aboutToBeDestroyed, this, [this] {
        if (!m_pView)
            return;
        makeCurrent();
        m_pView->m_bPainting = true;
        m_pView->OnContextLost();
        m_pView->m_bPainting = false;
        doneCurrent();
    });
}

void CMapViewWidget::paintGL()
{
    m_bPainted = true;
    if (m_pView)
        m_pView->OnDraw();
}

void CMapViewWidget::resizeGL(int, int)
{
    if (m_pView)
        m_pView->OnSize();
}

void CMapViewWidget::RenewFramebufferLater()
{
    if (m_bRenewQueued)
        return;
    m_bRenewQueued = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_bRenewQueued = false;
            const QSize now = size();
            if (!isVisible() || !isValid() || now.isEmpty())
                return;
            resize(now.width() + 1, now.height());
            resize(now);
        },
        Qt::QueuedConnection);
}

void CMapViewWidget::showEvent(QShowEvent* event)
{
    QOpenGLWidget::showEvent(event);
    // Shown again (its frame's tab came back, or the tab in front closed):
    // the window goes on composing this widget from what it held before the
    // widget was hidden, which shows black however often the view repaints,
    // until a change of size gives the widget a new framebuffer. One such
    // change, and back, once the show has been carried out.
    if (m_bHiddenAfterPaint)
        RenewFramebufferLater();
    m_bHiddenAfterPaint = false;
}

void CMapViewWidget::resizeEvent(QResizeEvent* event)
{
    // Squeezed to nothing (a splitter pane while another view is expanded),
    // the widget counts as hidden to the window, and coming back it stays
    // black as after a hide: the same renewal once it has a size again.
    const bool wasEmpty = event->oldSize().isEmpty() && m_bPainted;
    QOpenGLWidget::resizeEvent(event);
    if (wasEmpty && !event->size().isEmpty())
        RenewFramebufferLater();
}

void CMapViewWidget::hideEvent(QHideEvent* event)
{
    QOpenGLWidget::hideEvent(event);
    m_bHiddenAfterPaint = m_bPainted;
}
