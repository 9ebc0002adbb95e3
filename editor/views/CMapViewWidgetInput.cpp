// The widget's mouse and keyboard events, turned into the view's handlers
// with the mouse flags, and the cursor, capture and focus the view asks for.
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QWheelEvent>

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

const Qt::CursorShape kCursorTable[10] = {
    Qt::ArrowCursor,   Qt::IBeamCursor,     Qt::WaitCursor,      Qt::CrossCursor, Qt::UpArrowCursor,
    Qt::SizeAllCursor, Qt::SizeFDiagCursor, Qt::SizeBDiagCursor, Qt::SizeHorCursor, Qt::SizeVerCursor,
};
}  // namespace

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
    const QPointF pos = event->position();
    m_lastPointer = pos;
    const qreal dpr = devicePixelRatioF();
    if (m_bRelative) {
        const QPointF travel = (pos - m_relativeAnchor) * dpr;
        return m_relativeBase + QPoint(int(std::lround(travel.x())), int(std::lround(travel.y())));
    }
    if (m_bWarped) {
        // Travel from where the pointer landed, in the server's own pixels:
        // whole, so nothing is dropped at a re-centre, and a pointer that
        // has not moved reads as the view's point. Events give the pointer
        // only to the nearest logical point, which on a scaled screen is not
        // every device pixel, so the server is asked where it is; a move
        // whose point is not the server's pointer (one the program made, or
        // one the pointer has since left) is taken as it says.
        const QPoint origin = screen() ? screen()->geometry().topLeft() : QPoint();
        const auto logical = [&](const QPoint& device) {
            return (QPointF(device) - QPointF(origin)) / dpr + QPointF(origin);
        };
        const QPointF said = event->globalPosition();
        QPoint device;
        if (m_bLandingKnown && ServerPointer(&device)) {
            const QPointF at = logical(device);
            if (std::fabs(at.x() - said.x()) <= kSameLogicalPoint && std::fabs(at.y() - said.y()) <= kSameLogicalPoint)
                return m_warpBase + (device - m_warpLandingDevice);
        }
        const QPointF landing = m_bLandingKnown ? logical(m_warpLandingDevice) : m_warpLanding;
        const QPointF travel = (said - landing) * dpr;
        return m_warpBase + QPoint(int(std::lround(travel.x())), int(std::lround(travel.y())));
    }
    return QPoint(int(pos.x() * dpr), int(pos.y() * dpr));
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
    m_pView->OnMouseMove(MouseFlags(event->buttons(), event->modifiers()), p.x(), p.y());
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
