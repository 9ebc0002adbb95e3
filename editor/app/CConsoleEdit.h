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
    void AppendAtEnd(QString text);
    // Empties the text, caret at the start.
    void OnClear();

private:
    void ScrollToEnd();

    int m_limit = 30000;  // the platform edit control's own default
    int m_length = 0;
};
