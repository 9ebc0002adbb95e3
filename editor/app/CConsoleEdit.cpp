#include "editor/app/CConsoleEdit.h"

#include <QScrollBar>
#include <QTextCursor>

CConsoleEdit::CConsoleEdit(QWidget* parent) : QPlainTextEdit(parent)
{
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
}

void CConsoleEdit::AppendAtEnd(QString text)
{
    if (text.isEmpty()) return;
    if (qint64(m_length) + text.size() > m_limit) {
        OnClear();
        if (text.size() > m_limit) text = text.right(m_limit);
    }
    ScrollToEnd();
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text);
    m_length += int(text.size());
    ScrollToEnd();
}

void CConsoleEdit::OnClear()
{
    clear();
    m_length = 0;
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

void CConsoleEdit::ScrollToEnd()
{
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}
