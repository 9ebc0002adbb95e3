#pragma once
// The text control of a console: read-only, growing at its end, emptied
// whole when the next text would pass its text limit.
#include <QPlainTextEdit>

class QMimeData;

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

    // The text as written: a line longer than a row goes on in the next
    // row of the control (so that taking more of it costs no more than the
    // row does), and is one line here.
    QString Text() const;
    // The most characters one row of the control holds.
    static constexpr int kRowChars = 2048;

protected:
    // A copy takes the lines as written, not their rows.
    QMimeData* createMimeDataFromSelection() const override;

private:
    void ScrollToEnd();
    // Writes text (no '\r' in it) at the write position: over the last
    // line after a return to its start, else at the end.
    void Write(const QString& text);
    // Adds text at the end of the control, its lines cut into rows.
    void AddAtEnd(const QString& text);
    // The control's position of the character at offset in the last line.
    int LastLinePosition(int offset) const;
    // The text between two positions of the control, as written.
    QString TextBetween(int from, int to) const;

    // Where the next character goes after a '\r' (an offset in the last
    // line); -1: at the end.
    int m_overwriteAt = -1;
    // Where the last line starts in the control, and how long it is.
    int m_lineStart = 0;
    int m_lineLength = 0;
    int m_limit = 30000;  // the platform edit control's own default
    int m_length = 0;
};
