// The widget's mouse and keyboard events, turned into the view's handlers
// with the mouse flags, and the cursor, capture and focus the view asks for.
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QAbstractNativeEventFilter>
#include <QPointer>
#include <QScreen>
#include <QWheelEvent>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>

#include "editor/views/CMapView.h"
#include "editor/views/CMapViewWidget.h"
#include "editor/views/MouseFlags.h"

namespace {
int g_pointerWarps = -1;  // -1: not yet decided from the platform
// How far an event's point may lie from the server's pointer it rounds.
constexpr qreal kSameLogicalPoint = 0.5 + 1e-9;

int MouseFlags(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    int flags = 0;
    if (buttons & Qt::LeftButton)
        flags |= kMouseLeft;
    if (buttons & Qt::RightButton)
        flags |= kMouseRight;
    if (buttons & Qt::MiddleButton)
        flags |= kMouseMiddle;
    if (modifiers & Qt::ShiftModifier)
        flags |= kMouseShift;
    if (modifiers & Qt::ControlModifier)
        flags |= kMouseControl;
    if (modifiers & Qt::AltModifier)
        flags |= kMouseAlt;
    return flags;
}

// Mouse events from the window system reach the widget's window first and
// then the widget, at the same point of the screen; an event a program sends
// to the widget itself does not pass the window. The last one that passed a
// window and has not yet reached a view: the window's is the point in the
// window system's own pixels, the widget is given it to a logical point.
class WindowSystemMouse final : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* receiver, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
            if (receiver->isWindowType()) {
                pending = true;
                global = static_cast<QMouseEvent*>(event)->globalPosition();
            }
            break;
        default: break;
        }
        return false;
    }
    bool pending = false;
    QPointF global;
};
QPointer<WindowSystemMouse> g_windowSystemMouse;

// The widget whose drag has the pointer warped, told of every pointer event
// the window system sends, whether or not Qt passes it on.
QPointer<CMapViewWidget> g_warpedWidget;
class WindowSystemPointer final : public QAbstractNativeEventFilter {
public:
    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (!g_warpedWidget || type != "xcb_generic_event_t")
            return false;
        const uint8_t kind = static_cast<xcb_generic_event_t*>(message)->response_type & 0x7f;
        if (kind == XCB_GE_GENERIC || kind == XCB_MOTION_NOTIFY)
            g_warpedWidget->CatchUpLater();
        return false;
    }
};
WindowSystemPointer g_windowSystemPointer;

const Qt::CursorShape kCursorTable[10] = {
    Qt::ArrowCursor,   Qt::IBeamCursor,     Qt::WaitCursor,      Qt::CrossCursor, Qt::UpArrowCursor,
    Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
};
}  // namespace

void CMapViewWidget::WatchWindowSystemMouse()
{
    if (!g_windowSystemMouse && qApp) {
        g_windowSystemMouse = new WindowSystemMouse(qApp);
        qApp->installEventFilter(g_windowSystemMouse);
        qApp->installNativeEventFilter(&g_windowSystemPointer);
    }
}

void CMapViewWidget::SetWarped() { g_warpedWidget = this; }

bool CMapViewWidget::TakeWindowSystemEvent(const QPointF& global, QPointF* exact)
{
    // The widget is given the window's point rounded to a whole logical one.
    WindowSystemMouse* watch = g_windowSystemMouse;
    if (!watch || !watch->pending || std::fabs(watch->global.x() - global.x()) > kSameLogicalPoint ||
        std::fabs(watch->global.y() - global.y()) > kSameLogicalPoint)
        return false;
    watch->pending = false;
    *exact = watch->global;
    return true;
}

bool CMapViewWidget::PointerWarps()
{
    if (g_pointerWarps < 0) {
        // X programs under a Wayland session (XWayland) cannot move the
        // pointer either.
        const char* wayland = std::getenv("WAYLAND_DISPLAY");
        const bool onWayland =
            QGuiApplication::platformName().startsWith(QLatin1String("wayland")) || (wayland && *wayland);
        g_pointerWarps = onWayland ? 0 : 1;
    }
    return g_pointerWarps == 1;
}

void CMapViewWidget::SetPointerWarps(bool warps) { g_pointerWarps = warps ? 1 : 0; }

void CMapViewWidget::StartRelativeMotion(int x, int y)
{
    m_bRelative = true;
    m_relativeAnchor = m_lastPointer;
    m_relativeBase = QPoint(x, y);
}

QPoint CMapViewWidget::ViewPoint(const QSinglePointEvent* event)
{
    m_lastViewPoint = ReadViewPoint(event);
    return m_lastViewPoint;
}

QPoint CMapViewWidget::ReadViewPoint(const QSinglePointEvent* event)
{
    const QPointF pos = event->position();
    m_lastPointer = pos;
    const qreal dpr = devicePixelRatioF();
    QPointF exact;
    const bool fromWindowSystem = TakeWindowSystemEvent(event->globalPosition(), &exact);
    m_bLastFromServer = false;
    if (m_bRelative) {
        const QPointF travel = (pos - m_relativeAnchor) * dpr;
        return m_relativeBase + QPoint(int(std::lround(travel.x())), int(std::lround(travel.y())));
    }
    const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
    const auto logical = [&](const QPoint& device) {
        return (QPointF(device) - QPointF(origin)) / dpr + QPointF(origin);
    };
    if (m_bWarped) {
        // Travel from where the pointer landed, in the server's pixels:
        // whole, and read from where the pointer is now, however many moves
        // came between and whatever side of a re-centre an event was made
        // on. A move the program sent the widget is taken as it says.
        QPoint device;
        if (fromWindowSystem && m_bLandingKnown && ServerPointer(&device)) {
            m_bLastFromServer = true;
            return m_warpBase + (device - m_warpLandingDevice);
        }
        // From its point in the widget, which keeps what a logical point
        // splits (the widget is given the screen's point rounded).
        const QPointF landing = m_bLandingKnown ? logical(m_warpLandingDevice) : m_warpLanding;
        const QPointF travel = (pos - mapFromGlobal(landing)) * dpr;
        return m_warpBase + QPoint(int(std::lround(travel.x())), int(std::lround(travel.y())));
    }
    // Where the event was, to the device pixel where the window system says
    // it: the window's pixel under the centre of the screen's.
    const QPointF at = (fromWindowSystem ? mapFromGlobal(exact) : pos) * dpr;
    return QPoint(int(std::floor(at.x() + 0.5 + 1e-6)), int(std::floor(at.y() + 0.5 + 1e-6)));
}

void CMapViewWidget::SetCapture()
{
    if (isVisible())
        grabMouse();
}

void CMapViewWidget::SetCursorHidden(bool hidden)
{
    if (hidden) {
        setCursor(Qt::BlankCursor);
        return;
    }
    m_bRelative = false;
    m_bWarped = false;
    if (g_warpedWidget == this)
        g_warpedWidget = nullptr;
    const int index = m_pView && m_pView->m_bOwnCursor ? m_pView->m_nOwnCursor : 0;
    setCursor(kCursorTable[index >= 0 && index <= 9 ? index : 0]);
}

void CMapViewWidget::SetCursorShape(int index)
{
    if (index >= 0 && index <= 9 && cursor().shape() != Qt::BlankCursor)
        setCursor(kCursorTable[index]);
}

void CMapViewWidget::TakeFocus()
{
    if (!hasFocus())
        setFocus(Qt::MouseFocusReason);
}

void CMapViewWidget::mousePressEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    const QPoint p = ViewPoint(event);
    const int flags = MouseFlags(event->buttons(), event->modifiers());
    m_nLastFlags = flags;
    switch (event->button()) {
    case Qt::LeftButton: m_pView->OnLButtonDown(flags, p.x(), p.y()); break;
    case Qt::MiddleButton: m_pView->OnMButtonDown(flags, p.x(), p.y()); break;
    case Qt::RightButton: m_pView->OnRButtonDown(flags, p.x(), p.y()); break;
    default: break;
    }
    event->accept();
}

// The view times double clicks itself: the second press is a press.
void CMapViewWidget::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void CMapViewWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    const QPoint p = ViewPoint(event);
    const int flags = MouseFlags(event->buttons(), event->modifiers());
    switch (event->button()) {
    case Qt::LeftButton: m_pView->OnLButtonUp(flags, p.x(), p.y()); break;
    case Qt::MiddleButton: m_pView->OnMButtonUp(flags, p.x(), p.y()); break;
    case Qt::RightButton: m_pView->OnRButtonUp(flags, p.x(), p.y()); break;
    default: break;
    }
    event->accept();
}

void CMapViewWidget::mouseMoveEvent(QMouseEvent* event)
{
    if (!m_pView)
        return;
    const QPoint p = ViewPoint(event);
    m_nLastFlags = MouseFlags(event->buttons(), event->modifiers());
    m_pView->OnMouseMove(m_nLastFlags, p.x(), p.y());
    event->accept();
}

void CMapViewWidget::wheelEvent(QWheelEvent* event)
{
    const int delta = event->angleDelta().y();
    if (!m_pView || delta == 0)
        return;
    const QPoint p = ViewPoint(event);
    m_pView->OnMouseWheel(MouseFlags(event->buttons(), event->modifiers()), delta, p.x(), p.y());
    event->accept();
}

void CMapViewWidget::focusOutEvent(QFocusEvent* event)
{
    QOpenGLWidget::focusOutEvent(event);
    if (m_pView)
        m_pView->OnKillFocus();
}

void CMapViewWidget::leaveEvent(QEvent* event)
{
    QOpenGLWidget::leaveEvent(event);
    if (m_pView)
        m_pView->OnMouseLeave();
}

void CMapViewWidget::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (!m_pView || text.size() != 1) {
        QOpenGLWidget::keyPressEvent(event);
        return;
    }
    m_pView->OnChar(text.at(0).unicode(), event->isAutoRepeat() ? 2 : 1);
}
