#include "plugin/quake/CHScrollListBox.h"

#include <QApplication>
#include <QFontMetrics>
#include <algorithm>

CHScrollListBox::CHScrollListBox(QWidget* parent) : QListWidget(parent)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

int CHScrollListBox::LineWidth(const QString& text) const { return fontMetrics().horizontalAdvance(text) + 3; }

int CHScrollListBox::AddString(const QString& text) { return InsertString(count(), text); }

int CHScrollListBox::InsertString(int index, const QString& text)
{
    if (index < 0 || index > count())
        index = count();
    insertItem(index, text);
    m_extent = std::max(m_extent, LineWidth(text));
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
}
