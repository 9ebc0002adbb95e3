#include "editor/app/CConsoleEdit.h"

#include <QMimeData>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>

#include <algorithm>
#include <vector>
#include <QTextCursor>

namespace {
// A row that goes on the line of the row before it.
constexpr int kContinuedRow = 1;
} // namespace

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
        if (i > 0) m_overwriteAt = 0;
        Write(pieces[i]);
    }
    ScrollToEnd();
}

int CConsoleEdit::LastLinePosition(int offset) const
{
    return m_lineStart + offset / kRowChars * (kRowChars + 1) + offset % kRowChars;
}

void CConsoleEdit::Write(const QString& text)
{
    if (text.isEmpty()) return;
    QString rest = text;
    if (m_overwriteAt >= 0) {
        // Over the last line up to the next line break; a longer text goes on past its end.
        const qsizetype lineBreak = rest.indexOf(QLatin1Char('\n'));
        const QString over = lineBreak < 0 ? rest : rest.left(lineBreak);
        rest = lineBreak < 0 ? QString() : rest.mid(lineBreak);
        const int replaced = int(std::min<qsizetype>(over.size(), std::max(0, m_lineLength - m_overwriteAt)));
        // Row by row, so that only the rows written over are laid out again.
        QTextCursor cursor(document());
        for (int done = 0; done < replaced;) {
            const int at = m_overwriteAt + done;
            const int inRow = std::min(replaced - done, kRowChars - at % kRowChars);
            cursor.setPosition(LastLinePosition(at));
            cursor.setPosition(LastLinePosition(at) + inRow, QTextCursor::KeepAnchor);
            cursor.insertText(over.mid(done, inRow));
            done += inRow;
        }
        m_overwriteAt += replaced;
        if (replaced < over.size()) {
            AddAtEnd(over.mid(replaced));
            m_overwriteAt = m_lineLength;
        }
        // A line break goes on at the end, leaving the line as written.
        if (!rest.isEmpty()) m_overwriteAt = -1;
    }
    if (!rest.isEmpty()) AddAtEnd(rest);
}

void CConsoleEdit::AddAtEnd(const QString& text)
{
    // Each row is laid out whole whenever it changes: a line without a
    // break goes on in a new row once a row is full, so that a tool that
    // writes one long line costs what its length does, not its square.
    QString rows;
    rows.reserve(text.size() + text.size() / kRowChars + 1);
    std::vector<bool> continued;  // for each break written: it starts a row of the same line
    int lineLength = m_lineLength;
    qsizetype lastLineIn = -1;  // where in rows the last line starts, when a line ends in text
    for (qsizetype at = 0; at < text.size();) {
        const qsizetype lineBreak = text.indexOf(QLatin1Char('\n'), at);
        const qsizetype end = lineBreak < 0 ? text.size() : lineBreak;
        while (at < end) {
            if (lineLength > 0 && lineLength % kRowChars == 0) {
                rows += QLatin1Char('\n');
                continued.push_back(true);
            }
            const qsizetype take = std::min<qsizetype>(end - at, kRowChars - lineLength % kRowChars);
            rows += QStringView(text).mid(at, take);
            lineLength += int(take);
            at += take;
        }
        if (lineBreak >= 0) {
            rows += QLatin1Char('\n');
            continued.push_back(false);
            lineLength = 0;
            lastLineIn = rows.size();
            ++at;
        }
    }
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    const int start = cursor.position();
    QTextBlock block = cursor.block();
    cursor.insertText(rows);
    for (bool row : continued) {
        block = block.next();
        block.setUserState(row ? kContinuedRow : -1);
    }
    m_length += int(text.size());
    m_lineLength = lineLength;
    if (lastLineIn >= 0) m_lineStart = start + int(lastLineIn);
}

QString CConsoleEdit::TextBetween(int from, int to) const
{
    QString text;
    for (QTextBlock block = document()->findBlock(from); block.isValid() && block.position() <= to;
         block = block.next()) {
        if (block.position() > from && block.position() <= to && block.userState() != kContinuedRow)
            text += QLatin1Char('\n');
        const int start = std::max(from, block.position()) - block.position();
        const int end = std::min(to, block.position() + block.length() - 1) - block.position();
        if (end > start) text += block.text().mid(start, end - start);
    }
    return text;
}

QString CConsoleEdit::Text() const { return TextBetween(0, document()->characterCount() - 1); }

QMimeData* CConsoleEdit::createMimeDataFromSelection() const
{
    const QTextCursor selection = textCursor();
    auto* data = new QMimeData;
    data->setText(TextBetween(selection.selectionStart(), selection.selectionEnd()));
    return data;
}

void CConsoleEdit::OnClear()
{
    clear();
    m_length = 0;
    m_overwriteAt = -1;
    m_lineStart = 0;
    m_lineLength = 0;
    moveCursor(QTextCursor::Start);
    ensureCursorVisible();
}

void CConsoleEdit::ScrollToEnd()
{
    moveCursor(QTextCursor::End);
    ensureCursorVisible();
}
