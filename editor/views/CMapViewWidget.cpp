#include "editor/views/CMapViewWidget.h"

#include <QCursor>
#include <QOpenGLContext>
#include <QResizeEvent>

#include "editor/render/RGLContext.h"
#include "editor/views/CMapView.h"

CMapViewWidget::CMapViewWidget(CMapView* view, QWidget* parent) : QOpenGLWidget(parent), m_pView(view)
{
    setFormat(R_glSurfaceFormat());
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(1, 1);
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
    // The pointer stands only on whole logical points, which on a scaled
    // screen are not every device pixel: it goes to the one nearest the
    // view's point, and until the cursor shows again the view is told its
    // point plus the pointer's travel from there (see ViewPoint).
    const qreal dpr = devicePixelRatioF();
    const QPoint logical(qRound(x / dpr), qRound(y / dpr));
    m_bWarped = true;
    m_warpAnchor = logical;
    m_warpBase = QPoint(x, y);
    QCursor::setPos(mapToGlobal(logical));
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
