#include "editor/app/CStatusBarWithProgress.h"

#include <QFontMetrics>

CStatusBarWithProgress::CStatusBarWithProgress(QWidget* parent, int progressWidth)
    : QStatusBar(parent), m_progress(this), m_progressWidth(progressWidth)
{
    setSizeGripEnabled(true);
    addWidget(&m_message, 1);
    m_coords.setFixedWidth(300);
    m_coords.setText(" ");
    addPermanentWidget(&m_coords);
    // The control lies over pane 0 rather than in the layout.
    m_progress.setObjectName("progress17234");
    m_progress.setTextVisible(false);
    m_progress.setRange(0, 100);
    m_progress.setGeometry(0, 0, m_progressWidth, 10);
    m_progress.hide();
}

void CStatusBarWithProgress::SetPaneText(int pane, const QString& text)
{
    (pane == 0 ? m_message : m_coords).setText(text);
    (pane == 0 ? m_message : m_coords).update();
}

QString CStatusBarWithProgress::PaneText(int pane) const { return (pane == 0 ? m_message : m_coords).text(); }

void CStatusBarWithProgress::ShowProgress(const QString& message)
{
    SetPaneText(0, message);
    m_progress.setValue(m_progress.minimum());
    if (!m_shown) {
        m_progress.show();
        m_shown = true;
        RepositionProgress();
        repaint();
    }
}

void CStatusBarWithProgress::HideProgress()
{
    if (m_shown) {
        m_progress.hide();
        m_shown = false;
    }
}

void CStatusBarWithProgress::RepositionProgress()
{
    const QRect pane = m_message.geometry();
    const int textWidth = QFontMetrics(m_message.font()).horizontalAdvance(m_message.text());
    const int left = pane.left() + textWidth + 10;
    m_progress.setGeometry(left, pane.top() + 1, m_progressWidth, qMax(1, pane.height() - 2));
    m_progress.raise();
}

void CStatusBarWithProgress::SetRange(int lo, int hi)
{
    lo &= 0xFFFF;
    hi &= 0xFFFF;
    m_progress.setRange(lo, hi < lo ? lo : hi);
}

void CStatusBarWithProgress::SetPos(int pos) { m_progress.setValue(qBound(m_progress.minimum(), pos, m_progress.maximum())); }

void CStatusBarWithProgress::resizeEvent(QResizeEvent* event)
{
    QStatusBar::resizeEvent(event);
    if (m_shown)
        RepositionProgress();
}
