#include "plugin/quake/CHScrollListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <QScrollBar>
#include <algorithm>

CHScrollListBox::CHScrollListBox(QWidget* parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
}

void CHScrollListBox::updateGeometries()
{
    QListWidget::updateGeometries();
    ApplyExtent();
}

void CHScrollListBox::resizeEvent(QResizeEvent* event)
{
    // The view may put its own layout off; the range follows the new width now.
    QListWidget::resizeEvent(event);
    ApplyExtent();
}

void CHScrollListBox::ApplyExtent()
{
    const int visible = viewport()->width();
    QScrollBar* bar = horizontalScrollBar();
    bar->setPageStep(visible);
    bar->setRange(0, std::max(0, m_extent - visible));
}

int CHScrollListBox::LineWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text) + 3; }

int CHScrollListBox::AddString(const QString& text) { return InsertString(count(), text); }

int CHScrollListBox::InsertString(int index, const QString& text)
{
    if (index < 0 || index > count())
        index = count();
    insertItem(index, text);
    m_extent = std::max(m_extent, LineWidth(text));
    ApplyExtent();
    return index;
}

int CHScrollListBox::DeleteString(int index)
{
    if (index < 0 || index >= count())
        return -1;
    delete takeItem(index);
    Remeasure();
    return count();
}

void CHScrollListBox::ResetContent()
{
    clear();
    m_extent = 0;
    ApplyExtent();
}

void CHScrollListBox::Remeasure()
{
    // Long lists are measured whole after a delete: show that work is going on.
    const bool wait = count() > 1000 && qobject_cast<QApplication*>(QCoreApplication::instance());
    if (wait)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    m_extent = 0;
    for (int i = 0; i < count(); ++i)
        m_extent = std::max(m_extent, LineWidth(item(i)->text()));
    if (wait)
        QApplication::restoreOverrideCursor();
    ApplyExtent();
}
