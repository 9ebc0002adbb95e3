#include "editor/app/CConsoleEdit.h"

#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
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
    const QStringList pieces = text.split(QLatin1Char('\r'));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (i > 0) m_overwriteAt = document()->lastBlock().position();
        Write(pieces[i]);
    }
    ScrollToEnd();
}

void CConsoleEdit::Write(const QString& text)
{
    if (text.isEmpty()) return;
    QTextCursor cursor(document());
    QString rest = text;
    if (m_overwriteAt >= 0) {
        // Over the last line up to the next line break; a longer text goes on past its end.
        const qsizetype lineBreak = rest.indexOf(QLatin1Char('\n'));
        const QString over = lineBreak < 0 ? rest : rest.left(lineBreak);
        rest = lineBreak < 0 ? QString() : rest.mid(lineBreak);
        const QTextBlock last = document()->lastBlock();
        const int lineEnd = last.position() + last.length() - 1;
        const int replaced = int(std::min<qsizetype>(over.size(), std::max(0, lineEnd - m_overwriteAt)));
        cursor.setPosition(m_overwriteAt);
        cursor.setPosition(m_overwriteAt + replaced, QTextCursor::KeepAnchor);
        cursor.insertText(over);
        m_length += int(over.size()) - replaced;
        m_overwriteAt += int(over.size());
        // A line break goes on at the end, leaving the line as written.
        if (!rest.isEmpty()) m_overwriteAt = -1;
    }
    if (rest.isEmpty()) return;
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(rest);
    m_length += int(rest.size());
}

void CConsoleEdit::OnClear()
{
    clear();
    m_length = 0;
    m_overwriteAt = -1;
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

void CConsoleEdit::ScrollToEnd()
{
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}
