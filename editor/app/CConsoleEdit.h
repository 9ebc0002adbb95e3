#pragma once
// The text control of a console: read-only, growing at its end, emptied
// whole when the next text would pass its text limit.
#include <QPlainTextEdit>

class CConsoleEdit : public QPlainTextEdit {
public:
    explicit CConsoleEdit(QWidget* parent = nullptr);

    // The most characters the control holds; a line break counts as one.
    void SetLimitText(int limit) { m_limit = limit; }
    int GetLimitText() const { return m_limit; }
    int TextLength() const { return m_length; }

    // Adds text at the end without an undo step and scrolls to it. A text
    // that does not fit beside what is there empties the control first, so
    // nothing of it is cut; one longer than the limit keeps its last part.
    // A '\r' returns to the start of the last line, as a terminal does:
    // what follows it writes over that line until the next line break (a
    // tool's "  1%\r  2%\r" progress stays one line).
    void AppendAtEnd(QString text);
    // Empties the text, caret at the start.
    void OnClear();

private:
    void ScrollToEnd();
    // Writes text (no '\r' in it) at the write position: over the last
    // line after a return to its start, else at the end.
    void Write(const QString& text);

    // Where the next character goes after a '\r' (in the last line); -1:
    // at the end.
    int m_overwriteAt = -1;
    int m_limit = 30000;  // the platform edit control's own default
    int m_length = 0;
};
