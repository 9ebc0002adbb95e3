#include "editor/dialogs/CColorStatic.h"

#include <QMouseEvent>
#include <QPainter>

#include "editor/dialogs/CValueText.h"

CColorStatic::CColorStatic(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setMinimumSize(24, 24);
    m_color = palette().color(QPalette::Button);
}

void CColorStatic::SetColor(float r, float g, float b)
{
    m_r = r, m_g = g, m_b = b;
    m_color = QColor(CValueText::ByteFromUnit(r), CValueText::ByteFromUnit(g), CValueText::ByteFromUnit(b));
    m_hasColor = true;
    update();
}

void CColorStatic::paintEvent(QPaintEvent* event)
{
    {
        QPainter painter(this);
        painter.fillRect(contentsRect(), m_color);
    }
    QFrame::paintEvent(event);
}

void CColorStatic::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_onClick) {
        event->accept();
        m_onClick();
        return;
    }
    QFrame::mousePressEvent(event);
}
