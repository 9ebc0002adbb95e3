#pragma once
// A one-line edit that drops typed characters of the classes its filter
// refuses. Only typed characters (keys and input-method commits) are
// filtered: pasted text goes in as it is.
#include <QLineEdit>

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

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Text an input method commits is typed text too.
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    int m_filter = 0;
};
