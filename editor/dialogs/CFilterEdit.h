#pragma once
// A one-line edit that refuses characters of the classes its filter names.
// A refused typed character is dropped; pasted or dropped text that holds
// one is refused whole, never taken in part (which would make "1e3" read
// "13"). Either way the edit beeps and says what it refused, so no number
// is changed into another in silence.
#include <QLineEdit>
#include <QString>

class CFilterEdit : public QLineEdit {
public:
    // Bits of the filter, each refusing one class of typed characters.
    enum : int {
        kLetters = 0x1,
        kDigits = 0x2,
        kPunctuation = 0x4,  // 33-44, 47, 58-64, 91-96
        kBackspace = 0x8,
        kMinus = 0x10,
        kSpace = 0x20,
        kPeriod = 0x40,
    };
    // Letters, punctuation and space refused: the filter for numbers.
    static constexpr int kNumberFilter = 37;

    explicit CFilterEdit(QWidget* parent = nullptr);

    void SetFilter(int bits) { m_filter = bits; }
    int GetFilter() const { return m_filter; }

    // Whether filter refuses the typed character code ch.
    static bool Refuses(int filter, int ch);
    // Whether filter refuses any character of text.
    static bool RefusesAny(int filter, const QString& text);

    // Pastes text at the cursor unless the filter refuses a character of it.
    void PasteFiltered(const QString& text);
    // What the edit last said it refused (empty: nothing yet).
    const QString& LastRefusal() const { return m_lastRefusal; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Text an input method commits is typed text too.
    void inputMethodEvent(QInputMethodEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void Refuse(const QString& what);

    int m_filter = 0;
    QString m_lastRefusal;
};
